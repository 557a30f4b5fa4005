#include "AddOnLog.h"

#include <cstdio>
#include <mutex>
#include <set>

#include <dlfcn.h>

namespace {

// The leaf name of the file this code was loaded from: the kit is linked
// into each add-on, so that is the add-on's.
std::string ImageName()
{
  Dl_info info = {};
  if (dladdr(reinterpret_cast<void*>(&LogOnce), &info) == 0 || info.dli_fname == nullptr)
    return "add-on";
  const std::string path = info.dli_fname;
  return path.substr(path.rfind('/') + 1);
}

struct Said {
  std::mutex lock;
  std::set<std::string> lines;
};

} // namespace

void LogOnce(const std::string& what)
{
  static Said said;
  std::scoped_lock guard(said.lock);
  if (!said.lines.insert(what).second)
    return;
  std::fprintf(stderr, "Vantler: add-on %s: %s\n", ImageName().c_str(), what.c_str());
}
