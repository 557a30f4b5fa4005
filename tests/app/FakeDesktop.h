#pragma once

// A desktop of the test's own for links to open through: fake handlers that
// write each link they are given to a file, one per line, and mimeapps.list
// making them the defaults for their URI schemes; no other program. Make it
// before main (a namespace-scope constant), so that no thread reads the
// environment while it changes.
//
// A handler runs on after the link that started it, as a grandchild the
// launcher disowns; the desktop makes the test process their subreaper, so
// that it can wait for every handler before its folder goes.

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include <SupportDefs.h>

#include "HeadlessDisplay.h"
#include "TempFolder.h"

class FakeDesktop {
public:
  struct Handler {
    const char* program; // its file's leaf name, and its desktop entry's
    const char* name;    // the entry's Name=
    std::vector<const char*> schemes;
  };

  explicit FakeDesktop(std::initializer_list<Handler> handlers)
  {
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
      std::abort();
    namespace fs = std::filesystem;
    fs::create_directories(root / "data/applications");
    fs::create_directories(root / "config");
    fs::create_directories(root / "system");
    fs::create_directories(root / "bin");
    std::ofstream defaults(root / "config/mimeapps.list");
    defaults << "[Default Applications]\n";
    for (const Handler& handler : handlers) {
      const fs::path path = root / "bin" / handler.program;
      std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " << VisitsFile() << "\n";
      fs::permissions(path, fs::perms::owner_all);
      const std::string entry = std::string(handler.program) + ".desktop";
      std::ofstream(root / "data/applications" / entry)
          << "[Desktop Entry]\nType=Application\nName=" << handler.name
          << "\nExec=" << path.string() << " %u\n";
      for (const char* scheme : handler.schemes)
        defaults << "x-scheme-handler/" << scheme << "=" << entry << "\n";
    }
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root / "system").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
  }
  ~FakeDesktop()
  {
    WaitForHandlers();
  }
  FakeDesktop(const FakeDesktop&) = delete;
  FakeDesktop& operator=(const FakeDesktop&) = delete;

  std::filesystem::path VisitsFile() const { return root / "visits"; }

  // The links the handlers were given so far, waiting a moment for the
  // last one to arrive when count are expected.
  std::vector<std::string> Visits(size_t count = 0) const
  {
    std::vector<std::string> lines;
    WaitFor(
        [&] {
          lines.clear();
          std::ifstream in(VisitsFile());
          for (std::string line; std::getline(in, line);)
            lines.push_back(line);
          return lines.size() >= count;
        },
        count == 0 ? 0 : 5000000);
    return lines;
  }

  // Reaps every child and adopted handler, giving them 5 s in all: a test
  // calls it at its end, so that no visit of its own reaches the next one.
  static void WaitForHandlers()
  {
    for (int waited = 0; waited < 500;) {
      const pid_t pid = waitpid(-1, nullptr, WNOHANG);
      if (pid > 0)
        continue;
      if (pid < 0 && errno != EINTR)
        return; // no child left
      usleep(10000);
      ++waited;
    }
  }

  TempFolder folder; // gone after the handlers have ended
  const std::filesystem::path root = folder.Path();
};
