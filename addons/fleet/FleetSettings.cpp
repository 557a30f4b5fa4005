/*
 * Finds, reads and checks the fleet's settings file and turns it into a server address and an
 * authorization header. LoadFleetSettings takes the path from the environment and hands the file's
 * text to ParseFleetSettings, which passes the values on to SetServer and SetToken. The first
 * error ends the parse, and its text gains context on the way out: first the line number, then the
 * file's path. Having no file is no error and gives the defaults.
 */
#include "FleetSettings.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Settings and token files are a few lines; anything far larger is not one.
constexpr size_t largestSettingsFile = 64 * 1024;
constexpr size_t largestToken = 8 * 1024;

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
// Strings from curl_url_get belong to libcurl's allocator and must go back through curl_free.
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// The whole of a small file; nullopt when it does not open or is larger
// than limit.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit)
{
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0)
    return std::nullopt;
  std::string text;
  char chunk[4096];
  ssize_t got = 0;
  // The size test ends the loop once limit is passed, so that an endless file adds at most one
  // chunk beyond it.
  while ((got = read(descriptor, chunk, sizeof chunk)) > 0 && text.size() <= limit)
    text.append(chunk, static_cast<size_t>(got));
  close(descriptor);
  // A negative count is a failed read, as for a folder, which opens but cannot be read.
  if (got < 0 || text.size() > limit)
    return std::nullopt;
  return text;
}

// The result points into the characters of text and is valid only as long as they are.
std::string_view Trim(std::string_view text)
{
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

// A part of a parsed address; empty when it has none.
std::string UrlPart(CURLU* url, CURLUPart part)
{
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK)
    return {};
  CurlText owned(text);
  return owned.get();
}

// Checks the server's address and fills url and shownUrl; false, with the
// problem set, when it is no http or https address the API can sit under.
bool SetServer(FleetSettings& settings, std::string_view address)
{
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  const std::string text(address);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    settings.problem = "the url is no address";
    return false;
  }
  const std::string scheme = UrlPart(url.get(), CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") {
    settings.problem = "the url is neither http nor https";
    return false;
  }
  if (!UrlPart(url.get(), CURLUPART_QUERY).empty()
      || !UrlPart(url.get(), CURLUPART_FRAGMENT).empty()) {
    settings.problem = "the url has a query or fragment";
    return false;
  }
  std::string path = UrlPart(url.get(), CURLUPART_PATH);
  while (!path.empty() && path.back() == '/')
    path.pop_back();
  const std::string port = UrlPart(url.get(), CURLUPART_PORT);
  // Put together without any user name or password in the address, because this form is printed in
  // messages; url keeps them.
  settings.shownUrl = scheme + "://" + UrlPart(url.get(), CURLUPART_HOST)
                      + (port.empty() ? "" : ":" + port) + path;
  settings.url = text;
  while (!settings.url.empty() && settings.url.back() == '/')
    settings.url.pop_back();
  return true;
}

// Reads the token into the authorization header; false, with the problem
// set, when there is no usable token.
bool SetToken(FleetSettings& settings, const std::string& path)
{
  const std::optional<std::string> text = ReadSmallFile(path, largestToken);
  if (!text) {
    settings.problem = "the bearer token file " + path + " cannot be read";
    return false;
  }
  const std::string_view token = Trim(*text);
  // An empty file fails here. Trim has already taken the line break at the end, so the loop
  // refuses only blanks and control characters inside the token.
  bool printable = !token.empty();
  for (const char c : token)
    printable = printable && static_cast<unsigned char>(c) > ' ' && c != '\x7f';
  // A line break would start a header of its own.
  if (!printable) {
    settings.problem = "the bearer token file " + path + " holds no token on one line";
    return false;
  }
  settings.authorization = "Authorization: Bearer " + std::string(token);
  return true;
}

} // namespace

// Empty when neither variable holds an absolute path, which LoadFleetSettings treats like a
// missing file.
std::string FleetSettingsPath()
{
  // Relative folders are to be ignored, as the XDG rules say.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/')
    return std::string(config) + "/vantler/fleet.conf";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/')
    return std::string(home) + "/.config/vantler/fleet.conf";
  return {};
}

FleetSettings LoadFleetSettings()
{
  const std::string path = FleetSettingsPath();
  // Tests only that the file exists: one that is there but cannot be read must be reported below,
  // not replaced by the defaults.
  if (path.empty() || access(path.c_str(), F_OK) != 0)
    return {};
  const std::optional<std::string> text = ReadSmallFile(path, largestSettingsFile);
  if (!text) {
    FleetSettings unreadable;
    unreadable.fromFile = true;
    unreadable.problem = path + " cannot be read";
    return unreadable;
  }
  FleetSettings settings = ParseFleetSettings(*text, path.substr(0, path.rfind('/')));
  // Set for a broken file too; FleetInfo reports a server that lists no machines only when this is
  // true.
  settings.fromFile = true;
  if (!settings.Usable())
    settings.problem = path + ": " + settings.problem;
  return settings;
}

// Relative token paths start from folder. A setting given twice keeps its last value, and text
// without settings gives the defaults.
FleetSettings ParseFleetSettings(std::string_view text, const std::string& folder)
{
  FleetSettings settings;
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    // The last line may lack a line break. Then end is npos, and end + 1 would wrap to 0 and leave
    // the loop on the same line for ever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (line.empty() || line.front() == '#')
      continue;
    // Splits at the first equals sign, so a value may contain more of them.
    const size_t equals = line.find('=');
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value =
      equals == std::string_view::npos ? std::string_view() : Trim(line.substr(equals + 1));
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    // Refusing empty values here also lets the token branch look at the first character of its
    // path.
    if (equals == std::string_view::npos || value.empty()) {
      settings.problem = where + "not a 'name = value' line";
      return settings;
    }
    if (key == "url") {
      if (!SetServer(settings, value)) {
        settings.problem = where + settings.problem;
        return settings;
      }
    } else if (key == "bearer_token_file") {
      std::string path(value);
      if (path.front() != '/')
        path = folder + "/" + path;
      if (!SetToken(settings, path)) {
        settings.problem = where + settings.problem;
        return settings;
      }
    } else {
      settings.problem = where + "unknown setting '" + std::string(key) + "'";
      return settings;
    }
  }
  return settings;
}
