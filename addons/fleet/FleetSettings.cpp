#include "FleetSettings.h"

#include <FileText.h>
#include <UserFiles.h>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

// Settings and token files are a few lines; anything far larger is not one.
constexpr size_t largestSettingsFile = 64 * 1024;
constexpr size_t largestSecret = 8 * 1024;

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
// Strings from curl_url_get belong to libcurl's allocator and must go back through curl_free.
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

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

// A file the settings name: relative to the settings' folder.
std::string SettingsPath(const std::string& folder, std::string_view value)
{
  return value.front() == '/' ? std::string(value) : folder + "/" + std::string(value);
}

// The secret alone on one line of the file at path, which messages call the
// kind file (and the secret by kind's last word: a "bearer token" file holds
// a token); nullopt, with the problem set, when there is none. Blanks inside
// it are taken where allowed: a password may hold them, a token not.
std::optional<std::string> ReadSecret(FleetSettings& settings, const std::string& path,
                                      const std::string& kind, bool blanksInside)
{
  const std::optional<std::string> text = ReadWholeFile(path, largestSecret);
  if (!text) {
    settings.problem = "the " + kind + " file " + path + " cannot be read";
    return std::nullopt;
  }
  const std::string_view secret = Trim(*text);
  bool printable = !secret.empty();
  for (const char c : secret) {
    const auto byte = static_cast<unsigned char>(c);
    printable = printable && c != '\x7f' && (byte > ' ' || (blanksInside && c == ' '));
  }
  // A line break would start a header of its own.
  if (!printable) {
    settings.problem = "the " + kind + " file " + path + " holds no "
                       + kind.substr(kind.rfind(' ') + 1) + " on one line";
    return std::nullopt;
  }
  return std::string(secret);
}

// A matcher's quoted value at the start of text, with its quotes, as the
// query language reads it: a backslash takes the next character along.
std::optional<std::string_view> QuotedValue(std::string_view text)
{
  if (text.empty() || (text.front() != '"' && text.front() != '\''))
    return std::nullopt;
  for (size_t at = 1; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < ' ' || byte == 0x7f)
      return std::nullopt;
    if (text[at] == '\\')
      ++at;
    else if (text[at] == text.front())
      return text.substr(0, at + 1);
  }
  return std::nullopt;
}

} // namespace

std::optional<std::string> ParseLabelSelector(std::string_view text)
{
  const auto skipBlanks = [&text] { text = Trim(text); };
  const auto nameChar = [](char c, bool first) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
           || (!first && c >= '0' && c <= '9');
  };
  skipBlanks();
  if (!text.starts_with('{') || !text.ends_with('}'))
    return std::nullopt;
  text = text.substr(1, text.size() - 2);
  std::string matchers;
  skipBlanks();
  while (!text.empty()) {
    size_t length = 0;
    while (length < text.size() && nameChar(text[length], length == 0))
      ++length;
    const std::string_view name = text.substr(0, length);
    // The metric's own name is the query's to choose.
    if (name.empty() || name == "__name__")
      return std::nullopt;
    text.remove_prefix(length);
    skipBlanks();
    std::string_view op;
    for (const std::string_view candidate : {"!=", "=~", "!~", "="}) {
      if (text.starts_with(candidate)) {
        op = candidate;
        break;
      }
    }
    if (op.empty())
      return std::nullopt;
    text.remove_prefix(op.size());
    skipBlanks();
    const std::optional<std::string_view> value = QuotedValue(text);
    if (!value)
      return std::nullopt;
    text.remove_prefix(value->size());
    matchers += (matchers.empty() ? "" : ",") + std::string(name) + std::string(op)
                + std::string(*value);
    skipBlanks();
    if (text.empty())
      break;
    if (!text.starts_with(','))
      return std::nullopt;
    text.remove_prefix(1);
    skipBlanks();
  }
  return matchers;
}

std::string FleetSettingsPath()
{
  const std::string folder = UserFolder("XDG_CONFIG_HOME", ".config");
  return folder.empty() ? folder : folder + "/vantler/fleet.conf";
}

FleetSettings LoadFleetSettings()
{
  const std::string path = FleetSettingsPath();
  if (path.empty() || access(path.c_str(), F_OK) != 0)
    return {};
  const std::optional<std::string> text = ReadWholeFile(path, largestSettingsFile);
  if (!text) {
    FleetSettings unreadable;
    unreadable.fromFile = true;
    unreadable.problem = path + " cannot be read";
    return unreadable;
  }
  FleetSettings settings = ParseFleetSettings(*text, path.substr(0, path.rfind('/')));
  settings.fromFile = true;
  if (!settings.Usable())
    settings.problem = path + ": " + settings.problem;
  return settings;
}

FleetSettings ParseFleetSettings(std::string_view text, const std::string& folder)
{
  FleetSettings settings;
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (line.empty() || line.front() == '#')
      continue;
    const size_t equals = line.find('=');
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value =
      equals == std::string_view::npos ? std::string_view() : Trim(line.substr(equals + 1));
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (equals == std::string_view::npos || value.empty()) {
      settings.problem = where + "not a 'name = value' line";
      return settings;
    }
    if (key == "url") {
      if (!SetServer(settings, value)) {
        settings.problem = where + settings.problem;
        return settings;
      }
    } else if (key == "match") {
      const std::optional<std::string> selector = ParseLabelSelector(value);
      if (!selector) {
        settings.problem = where + "match takes a label selector such as {job=\"node\"}";
        return settings;
      }
      settings.selector = *selector;
    } else if (key == "bearer_token_file") {
      const std::optional<std::string> token =
        ReadSecret(settings, SettingsPath(folder, value), "bearer token", false);
      if (!token) {
        settings.problem = where + settings.problem;
        return settings;
      }
      settings.authorization = "Authorization: Bearer " + *token;
    } else if (key == "password_file") {
      const std::optional<std::string> password =
        ReadSecret(settings, SettingsPath(folder, value), "password", true);
      if (!password) {
        settings.problem = where + settings.problem;
        return settings;
      }
      settings.password = *password;
    } else if (key == "ca_file") {
      const std::string path = SettingsPath(folder, value);
      // Opened once to see that it is a regular file: a FIFO would hold up
      // the request that reads it.
      const int probe = OpenForReading(path);
      if (probe < 0) {
        settings.problem = where + "the ca_file " + path + " cannot be read";
        return settings;
      }
      close(probe);
      settings.caFile = path;
    } else if (key == "username") {
      // The colon ends the name in the header.
      if (value.find_first_of(":\x7f") != std::string_view::npos
          || std::any_of(value.begin(), value.end(),
                         [](char c) { return static_cast<unsigned char>(c) < ' '; })) {
        settings.problem = where + "the username holds a colon or a control character";
        return settings;
      }
      settings.username = value;
    } else {
      settings.problem = where + "unknown setting '" + std::string(key) + "'";
      return settings;
    }
  }
  // As the server's own client settings have it: one way to sign in.
  if (!settings.authorization.empty() && !settings.username.empty())
    settings.problem = "a bearer token and a username cannot both be set";
  else if (!settings.password.empty() && settings.username.empty())
    settings.problem = "a password_file needs a username";
  return settings;
}
