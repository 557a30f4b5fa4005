/*
 * Charts the room left for threads, the number of processes and the rate of process creation from
 * files under /proc. The constructor fixes the thread limit, starts the creation counter's
 * baseline and offers the three infos. GetValue then reads afresh what the asked index needs,
 * except that the process count is reused for up to a second.
 */
#include "ThreadsInfo.h"

#include <FileText.h>
#include <SystemRoot.h>
#include <TextScan.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The values are info indexes, so their order must match the list given to Offer in the
// constructor.
enum Info : int { FreeThreadsInfo, ProcessesInfo, ProcessCreationsInfo };

constexpr size_t entriesSize = 32 * 1024;
constexpr int64_t countInterval = 1'000'000'000; // nanoseconds

// The smallest of 500, 1000, 2000, 5000 and 9999 that leaves room for twice
// the processes there are now: the label above the chart has four digits.
float ProcessTop(int64_t processes)
{
  // With 300 processes, twice that is 600, which passes 500 and gives 1000.
  for (const float top : {500.0f, 1000.0f, 2000.0f, 5000.0f})
    if (2 * processes <= top)
      return top;
  return 9999;
}

// The tasks of "0.5 0.4 0.3 2/237 21541": running / existing.
std::optional<uint64_t> ThreadsInUse(std::string_view text)
{
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos)
    return std::nullopt;
  // From "2/237 21541" the cursor starts at "237 21541", and ReadNumber stops at the blank with
  // 237.
  std::string_view cursor = text.substr(slash + 1);
  return ReadNumber(cursor);
}

} // namespace

ThreadsInfo::ThreadsInfo()
  : loadavg(SystemPath("/proc/loadavg")), stat(SystemPath("/proc/stat"))
{
  const long long threadsMax = ReadNumberFile(SystemPath("/proc/sys/kernel/threads-max")).value_or(0);
  const long long pidMax = ReadNumberFile(SystemPath("/proc/sys/kernel/pid_max")).value_or(0);
  // A limit that cannot be read counts as 0 and makes the minimum 0, so the free threads then read
  // 0.
  threadLimit = std::max(0LL, std::min(threadsMax, pidMax));
  processFolder = SystemPath("/proc");
  // The folder and this buffer must be set before Offer below, whose list already calls
  // CountProcesses.
  entries = std::make_unique<char[]>(entriesSize);
  if (const std::optional<uint64_t> created = NumberAfter(stat.Read(), "processes"))
    creationRate.Start(*created);
  Offer({
    {"Free threads", "Threads", "thousand threads", static_cast<float>(threadLimit) / 1000},
    {"Processes", "Threads", "processes", ProcessTop(CountProcesses())},
    {"Process creations", "Threads", "per second", 1000},
  });
}

float ThreadsInfo::GetValue(int index)
{
  CheckIndex(index);
  switch (index) {
  case FreeThreadsInfo:
    return FreeThreads();
  case ProcessesInfo:
    return Processes();
  default:
    return ProcessCreations();
  }
}

float ThreadsInfo::FreeThreads()
{
  const std::optional<uint64_t> inUse = ThreadsInUse(loadavg.Read());
  if (!inUse)
    return 0;
  // Never below zero, even when more tasks exist than the limit read at construction. With a limit
  // of 32768 and 237 tasks, 32531 are free and the info reads 32.531.
  const auto free = std::max<int64_t>(0, threadLimit - static_cast<int64_t>(*inUse));
  return static_cast<float>(static_cast<double>(free) / 1000);
}

float ThreadsInfo::Processes()
{
  const int64_t now = MonotonicNanoseconds();
  if (countedAt == 0 || now - countedAt >= countInterval) {
    processCount = CountProcesses();
    countedAt = now;
  }
  return static_cast<float>(processCount);
}

float ThreadsInfo::ProcessCreations()
{
  const std::optional<uint64_t> created = NumberAfter(stat.Read(), "processes");
  if (!created) {
    creationRate.Forget();
    return 0;
  }
  return static_cast<float>(creationRate.Update(*created));
}

// The folders of /proc named by a number, listed with getdents64 into the
// buffer made at construction: no allocation, unlike readdir's.
int64_t ThreadsInfo::CountProcesses()
{
  const int folder = open(processFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0)
    return 0;
  int64_t count = 0;
  for (;;) {
    const long length = syscall(SYS_getdents64, folder, entries.get(), entriesSize);
    // An interrupted call is repeated; a length of 0 is the end of the listing, and any other
    // error ends it with the count so far.
    if (length < 0 && errno == EINTR)
      continue;
    if (length <= 0) {
      close(folder);
      return count;
    }
    for (long at = 0; at < length;) {
      // The kernel's records, each aligned for dirent64, which shares their layout.
      const auto* entry = reinterpret_cast<const dirent64*>(entries.get() + at);
      if (entry->d_type == DT_DIR && entry->d_name[0] >= '1' && entry->d_name[0] <= '9')
        ++count;
      // Records vary in length with their names, so each one tells where the next begins.
      at += entry->d_reclen;
    }
  }
}
