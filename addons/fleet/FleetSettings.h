#pragma once

// Where the fleet add-on finds its Prometheus server and which of its
// machines it watches: the settings file $XDG_CONFIG_HOME/vantler/fleet.conf
// (~/.config when XDG_CONFIG_HOME is unset), with lines such as
//   url = https://prometheus.example:9090
//   match = {job="node", env="prod"}
//   bearer_token_file = /etc/vantler/prometheus.token
//   username = vantler
//   password_file = /etc/vantler/prometheus.password
//   ca_file = /etc/vantler/prometheus-ca.pem
// Blank lines and lines starting with # are ignored; relative files are
// taken from the settings file's folder. Without the file the server is
// http://127.0.0.1:9090, all its machines watched.

#include <optional>
#include <string>
#include <string_view>

struct FleetSettings {
  // The server's base address, without a trailing slash.
  std::string url = "http://127.0.0.1:9090";
  // The server as messages name it: scheme, host, port and path, without a
  // user name or password the address may carry.
  std::string shownUrl = "http://127.0.0.1:9090";
  // "Authorization: Bearer <token>" when a token file is set, else empty.
  // It goes into requests only, never into a message.
  std::string authorization;
  // The label matchers every query's selectors get, such as
  // job="node",env="prod"; empty to watch every machine.
  std::string selector;
  // Basic authentication when username is set; like the token, the
  // password goes into requests only.
  std::string username;
  std::string password;
  // The certificate authorities a https server's certificate is checked
  // against; the system's when empty.
  std::string caFile;
  // Why the settings cannot be used, for one line on standard error; empty
  // when they can. Never quotes a secret.
  std::string problem;
  // Whether a settings file was found: without one, a server that is not
  // there is no news worth a line.
  bool fromFile = false;

  bool Usable() const { return problem.empty(); }
  bool operator==(const FleetSettings&) const = default;
};

// The settings file's path; empty when neither XDG_CONFIG_HOME nor HOME is
// an absolute folder.
std::string FleetSettingsPath();

// The settings from FleetSettingsPath(); the defaults when there is no file.
FleetSettings LoadFleetSettings();

// The settings in text, a settings file's contents. A relative token file is
// taken from folder, the settings file's own.
FleetSettings ParseFleetSettings(std::string_view text, const std::string& folder);

// The matchers of a label selector such as {job="node", env=~"prod|test"},
// joined by commas without blanks, for adding to a query's selectors;
// nullopt when text is anything but one selector.
std::optional<std::string> ParseLabelSelector(std::string_view text);
