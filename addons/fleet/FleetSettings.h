#pragma once

// Where the fleet add-on finds its Prometheus server: the settings file
// $XDG_CONFIG_HOME/vantler/fleet.conf (~/.config when XDG_CONFIG_HOME is
// unset), with lines such as
//   url = http://prometheus.example:9090
//   bearer_token_file = /etc/vantler/prometheus.token
// Blank lines and lines starting with # are ignored. Without the file the
// server is http://127.0.0.1:9090.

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
  // Why the settings cannot be used, for one line on standard error; empty
  // when they can. Never quotes the token.
  std::string problem;
  // Whether a settings file was found: without one, a server that is not
  // there is no news worth a line.
  bool fromFile = false;

  bool Usable() const { return problem.empty(); }
};

// The settings file's path; empty when neither XDG_CONFIG_HOME nor HOME is
// an absolute folder.
std::string FleetSettingsPath();

// The settings from FleetSettingsPath(); the defaults when there is no file.
FleetSettings LoadFleetSettings();

// The settings in text, a settings file's contents. A relative token file is
// taken from folder, the settings file's own.
FleetSettings ParseFleetSettings(std::string_view text, const std::string& folder);
