/*
 * Finds the interfaces named in a /proc/net/dev text, classifies and orders them, and cuts one
 * interface's counters out of such a text. FindInterfaces takes the names from the text, then asks
 * a socket and sysfs about each one. CountersOf works on the text alone and allocates nothing,
 * which suits it to repeated readings.
 */
#include "Interfaces.h"

#include <FileText.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <tuple>

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr float unknownSpeed = 1000;
// The label above a chart has four digits: faster links show 9999 at the top.
constexpr float highestSpeed = 9999;

// The order matters: FindInterfaces sorts by these values, so physical interfaces come first and
// the loopback last. Down is filtered out before the sort.
enum class Kind { Physical, Virtual, Loopback, Down };

// The interface flags (IFF_UP, IFF_LOOPBACK, ...) as the namespace's socket
// tells them, else as sysfs does ("0x1003").
std::optional<unsigned> Flags(int socket, const std::string& name, const std::string& sysFolder)
{
  ifreq request{};
  // The name must be shorter than the field, since the copy below includes its closing NUL.
  if (socket >= 0 && name.size() < sizeof request.ifr_name) {
    std::memcpy(request.ifr_name, name.c_str(), name.size() + 1);
    // The flags field is a signed short; going through unsigned short keeps a set top bit from
    // spreading into the upper bits.
    if (ioctl(socket, SIOCGIFFLAGS, &request) == 0)
      return static_cast<unsigned short>(request.ifr_flags);
  }
  const std::optional<std::string> text = ReadSmallFile(sysFolder + "/flags");
  if (!text)
    return std::nullopt;
  try {
    // Base 16 accepts the "0x" prefix. A text without a number makes stoul throw, which counts as
    // no flags.
    return static_cast<unsigned>(std::stoul(*text, nullptr, 16));
  } catch (...) {
    return std::nullopt;
  }
}

Kind KindOf(int socket, const std::string& name, const std::string& sysFolder)
{
  const unsigned flags = Flags(socket, name, sysFolder).value_or(0);
  if ((flags & IFF_LOOPBACK) != 0 || name == "lo")
    return Kind::Loopback;
  struct stat device{};
  // Tested before IFF_UP, so a physical interface is offered even while it is down.
  if (stat((sysFolder + "/device").c_str(), &device) == 0)
    return Kind::Physical;
  return (flags & IFF_UP) != 0 ? Kind::Virtual : Kind::Down;
}

float SpeedOf(const std::string& sysFolder)
{
  const std::optional<long long> speed = ReadNumberFile(sysFolder + "/speed");
  if (!speed || *speed <= 0)
    return unknownSpeed;
  return std::min(highestSpeed, static_cast<float>(*speed));
}

// The interface names of a /proc/net/dev text: "  eth0: 123 ..." gives eth0.
std::vector<std::string> NamesOf(std::string_view netDev)
{
  std::vector<std::string> names;
  while (!netDev.empty()) {
    // A last line without a newline gives npos, which the minimum turns into the rest of the text;
    // the step below is capped likewise.
    const size_t end = std::min(netDev.find('\n'), netDev.size());
    std::string_view line = netDev.substr(0, end);
    netDev.remove_prefix(std::min(end + 1, netDev.size()));
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
      continue;
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && name.front() == ' ')
      name.remove_prefix(1);
    if (!name.empty() && name.find_first_of(" |") == std::string_view::npos)
      names.emplace_back(name);
  }
  return names;
}

} // namespace

std::vector<Interface> FindInterfaces(std::string_view netDev, const std::string& sysRoot)
{
  // May fail and give -1; Flags then goes straight to sysfs.
  const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  std::vector<std::tuple<Kind, std::string, float>> found;
  for (const std::string& name : NamesOf(netDev)) {
    const std::string sysFolder = sysRoot + "/sys/class/net/" + name;
    const Kind kind = KindOf(socket, name, sysFolder);
    if (kind != Kind::Down)
      found.emplace_back(kind, name, SpeedOf(sysFolder));
  }
  if (socket >= 0)
    close(socket);
  std::sort(found.begin(), found.end());
  std::vector<Interface> interfaces;
  for (const auto& [kind, name, speed] : found)
    interfaces.push_back({name, speed});
  return interfaces;
}

std::string_view CountersOf(std::string_view netDev, std::string_view name)
{
  for (size_t line = 0; line < netDev.size();) {
    size_t at = line;
    while (at < netDev.size() && netDev[at] == ' ')
      ++at;
    // The colon must follow at once, so that "eth1" does not match the line of "eth10". For "
    // eth0: 12 3" the result is " 12 3".
    if (netDev.compare(at, name.size(), name) == 0 && at + name.size() < netDev.size()
        && netDev[at + name.size()] == ':') {
      const size_t start = at + name.size() + 1;
      const size_t end = netDev.find('\n', start);
      return netDev.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    }
    line = netDev.find('\n', line);
    if (line == std::string_view::npos)
      break;
    ++line;
  }
  return {};
}
