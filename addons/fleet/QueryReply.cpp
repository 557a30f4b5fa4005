#include "QueryReply.h"

#include <NameText.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>

#include "StableHash.h"

namespace {

using Json = nlohmann::json;

// The replies read here nest five deep; far deeper text is no reply, and
// would only cost memory to build.
constexpr int deepestNesting = 16;
constexpr size_t longestInstance = 128;

// Walks the text without building anything and gives up at the first value
// nested deeper than deepestNesting.
class NestingCheck : public nlohmann::json_sax<Json> {
public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return ++depth <= deepestNesting; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return --depth, true; }
  bool start_array(std::size_t) override { return ++depth <= deepestNesting; }
  bool end_array() override { return --depth, true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
  {
    return false;
  }

private:
  int depth = 0;
};

// The reply's data object, after its status said success; null when the
// reply is not one, with problem set.
const Json* SuccessData(const Json& reply, const char*& problem)
{
  if (reply.is_discarded()) {
    problem = "the reply is not JSON";
    return nullptr;
  }
  if (!reply.is_object()) {
    problem = "the reply is not an object";
    return nullptr;
  }
  const auto status = reply.find("status");
  if (status == reply.end() || !status->is_string() || status->get_ref<const std::string&>() != "success") {
    problem = "the reply does not say success";
    return nullptr;
  }
  const auto data = reply.find("data");
  if (data == reply.end() || !data->is_object()) {
    problem = "the reply holds no data";
    return nullptr;
  }
  return &*data;
}

// The whole reply as JSON, discarded when it is none or nests too deep.
Json ParseBounded(std::string_view body)
{
  NestingCheck check;
  if (!Json::sax_parse(body.begin(), body.end(), &check))
    return Json(Json::value_t::discarded);
  return Json::parse(body.begin(), body.end(), nullptr, false);
}

// The text of member key of object, when it is a string.
const std::string* StringMember(const Json& object, const char* key)
{
  if (!object.is_object())
    return nullptr;
  const auto member = object.find(key);
  if (member == object.end() || !member->is_string())
    return nullptr;
  return &member->get_ref<const std::string&>();
}

// Prometheus writes sample values as strings: "0.25", "NaN", "+Inf".
double SampleValue(const Json& pair)
{
  constexpr double none = std::numeric_limits<double>::quiet_NaN();
  if (!pair.is_array() || pair.size() != 2 || !pair[1].is_string())
    return none;
  const std::string& text = pair[1].get_ref<const std::string&>();
  double value = none;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return none;
  return value;
}

} // namespace

VectorReply ParseVectorReply(std::string_view body)
{
  VectorReply reply;
  const Json parsed = ParseBounded(body);
  const Json* data = SuccessData(parsed, reply.problem);
  if (data == nullptr)
    return reply;
  const std::string* type = StringMember(*data, "resultType");
  const auto result = data->find("result");
  if (type == nullptr || *type != "vector" || result == data->end() || !result->is_array()) {
    reply.problem = "the reply holds no instant vector";
    return reply;
  }
  for (const Json& sample : *result) {
    if (!sample.is_object())
      continue;
    const auto metric = sample.find("metric");
    const std::string* label = metric == sample.end() ? nullptr : StringMember(*metric, "instance");
    if (label == nullptr)
      continue;
    std::string name = InstanceName(*label);
    if (name.empty())
      continue;
    const auto pair = sample.find("value");
    const std::string* nodename = StringMember(*metric, "nodename");
    reply.samples.push_back(
      {std::move(name),
       pair == sample.end() ? std::numeric_limits<double>::quiet_NaN() : SampleValue(*pair),
       nodename == nullptr ? std::string() : InstanceName(*nodename)});
  }
  return reply;
}

TargetsReply ParseTargetsReply(std::string_view body)
{
  TargetsReply reply;
  const Json parsed = ParseBounded(body);
  const Json* data = SuccessData(parsed, reply.problem);
  if (data == nullptr)
    return reply;
  const auto active = data->find("activeTargets");
  if (active == data->end() || !active->is_array()) {
    reply.problem = "the reply holds no active targets";
    return reply;
  }
  for (const Json& target : *active) {
    const std::string* interval = StringMember(target, "scrapeInterval");
    const auto labels = target.is_object() ? target.find("labels") : target.end();
    const std::string* label =
      labels == target.end() ? nullptr : StringMember(*labels, "instance");
    if (interval == nullptr || label == nullptr)
      continue;
    const std::optional<int64_t> milliseconds = ParseDuration(*interval);
    std::string name = InstanceName(*label);
    if (milliseconds && !name.empty())
      reply.targets.push_back({std::move(name), *milliseconds});
  }
  return reply;
}

std::optional<int64_t> ParseDuration(std::string_view text)
{
  // The units from the largest down, each at most once and in this order,
  // as Prometheus writes them.
  struct Unit {
    std::string_view suffix;
    int64_t milliseconds;
  };
  static constexpr Unit units[] = {{"y", 365 * 86'400'000LL}, {"w", 7 * 86'400'000LL},
                                   {"d", 86'400'000}, {"h", 3'600'000}, {"m", 60'000},
                                   {"s", 1000}, {"ms", 1}};
  constexpr int64_t aDay = 86'400'000;
  int64_t total = 0;
  size_t nextUnit = 0;
  if (text.empty())
    return std::nullopt;
  while (!text.empty()) {
    int64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || count < 0 || count > aDay)
      return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    // "ms" first, so that "m" does not take its start.
    const std::string_view suffix = text.starts_with("ms") ? text.substr(0, 2) : text.substr(0, 1);
    size_t unit = nextUnit;
    while (unit < std::size(units) && units[unit].suffix != suffix)
      ++unit;
    if (unit == std::size(units))
      return std::nullopt;
    total += count * units[unit].milliseconds;
    if (total > aDay)
      return std::nullopt;
    text.remove_prefix(suffix.size());
    nextUnit = unit + 1;
  }
  if (total <= 0)
    return std::nullopt;
  return total;
}

std::string InstanceName(std::string_view label)
{
  if (label.size() <= longestInstance)
    return CleanName(label);
  // Labels that differ only after the cut must stay apart: the cut name
  // ends in a hash of the whole label.
  const std::string tail = "~" + StableHashText(label);
  return CleanName(label, longestInstance - tail.size()) + tail;
}
