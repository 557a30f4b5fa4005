// The floor that the program's processor time is measured against: a bare
// program that reads /proc/stat ten times a second, as a monitor must,
// parses each processor's times and does nothing else. Runs until it is
// ended by a signal.
//
//   stat_reader

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The sum of all numbers on the lines starting "cpu", so that the parsing
// cannot be left out.
unsigned long long ReadTimes()
{
  static char text[1 << 16];
  const int file = open("/proc/stat", O_RDONLY | O_CLOEXEC);
  if (file < 0)
    return 0;
  const ssize_t length = read(file, text, sizeof text - 1);
  close(file);
  if (length <= 0)
    return 0;
  text[length] = '\0';
  unsigned long long sum = 0;
  for (char* line = text; line != nullptr && line[0] == 'c' && line[1] == 'p' && line[2] == 'u';) {
    char* next = nullptr;
    for (char* field = line + 3; *field != '\n' && *field != '\0'; field = next) {
      sum += std::strtoull(field, &next, 10);
      if (next == field)
        break;
    }
    char* end = std::strchr(line, '\n');
    line = end != nullptr ? end + 1 : nullptr;
  }
  return sum;
}

} // namespace

int main()
{
  timespec deadline = {};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  volatile unsigned long long seen = 0;
  for (;;) {
    seen = seen + ReadTimes();
    deadline.tv_nsec += 100'000'000;
    if (deadline.tv_nsec >= 1'000'000'000) {
      deadline.tv_nsec -= 1'000'000'000;
      ++deadline.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
  }
}
