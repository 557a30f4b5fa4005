#pragma once

// What the fleet add-on takes from a Prometheus server's replies, which it
// treats as untrusted input: any text at all, up to the size the client
// caps bodies at, gives either the expected parts or a fixed reason why not,
// and never an exception or a crash.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One instance's sample in an instant-vector reply.
struct InstanceSample {
  std::string instance; // as InstanceName gives it
  double value;         // NaN where the reply gave no number that can be used
  std::string nodename; // the label nodename, cleaned alike; empty without one
};

struct VectorReply {
  std::vector<InstanceSample> samples; // in the reply's order
  const char* problem = nullptr;       // why the reply is unusable; null when it is usable
};

struct TargetInterval {
  std::string instance;
  int64_t milliseconds;
};

struct TargetsReply {
  std::vector<TargetInterval> targets; // the active targets whose interval is known
  const char* problem = nullptr;
};

// The samples of a reply to /api/v1/query whose result is an instant
// vector. Samples without an instance label are left out; a sample whose
// value is not a finite number in a string gives NaN.
VectorReply ParseVectorReply(std::string_view body);

// The scrape interval of each active target of a reply to /api/v1/targets.
TargetsReply ParseTargetsReply(std::string_view body);

// A Prometheus duration such as "15s", "1m30s" or "500ms", in milliseconds;
// nullopt unless it is one, above zero and at most a day.
std::optional<int64_t> ParseDuration(std::string_view text);

// The name an instance label is known by: the label as the add-on kit's
// CleanName gives it (no control characters, bytes that are no UTF-8
// replaced), and a label longer than 128 bytes cut at a character's start
// to its first 111 bytes at most, then "~" and a hash of the whole label,
// so that labels alike in their first bytes keep apart. Empty for an empty
// label.
std::string InstanceName(std::string_view label);
