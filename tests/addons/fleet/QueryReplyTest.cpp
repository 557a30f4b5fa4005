/*
 * Hands reply bodies, durations and labels straight to the parsers as strings, without a server.
 * The bodies are put together from JSON text, so they can be malformed at any level, and a reply
 * that was read is turned back into a short text that a table can compare. The reply tables draw
 * one line throughout: a faulty envelope gives a problem, while a faulty entry inside a good
 * envelope costs only that entry or its value.
 */
#include <QueryReply.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Vector(const std::string& result)
{
  return R"({"status":"success","data":{"resultType":"vector","result":[)" + result + "]}}";
}

// Both arguments are JSON text and bring their own quotes, so a case can pass 42 as the instance
// or a nested list as the value.
std::string Sample(const std::string& instance, const std::string& value)
{
  return R"({"metric":{"instance":)" + instance + R"(},"value":[1700000000.5,)" + value + "]}";
}

// What a reply gives, as text: "a=1.5 b=nan" or the problem.
std::string Outcome(const std::string& body)
{
  const VectorReply reply = ParseVectorReply(body);
  // An empty text thus means a reply that was read and held no usable sample, not a failure.
  if (reply.problem != nullptr)
    return reply.problem;
  std::string text;
  for (const InstanceSample& sample : reply.samples) {
    text += (text.empty() ? "" : " ") + sample.instance;
    text += (sample.nodename.empty() ? "" : "@" + sample.nodename) + "=";
    // std::to_string writes six decimals, and four characters are kept: 12.500000 becomes 12.5 and
    // 0.000000 becomes 0.00.
    text += std::isnan(sample.value) ? "nan" : std::to_string(sample.value).substr(0, 4);
  }
  return text;
}

} // namespace

TEST(QueryReply, GivesTheSamplesOrWhyNot)
{
  // Well-formed, but a parser that calls itself for each bracket could run out of stack on it. The
  // last case is refused as well, at 40 lists inside five levels of reply, 45 in all.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  // A bad value keeps its instance and reads nan; a bad or missing instance drops the whole
  // sample, since its value would belong to nobody. A bad nodename costs only the name.
  struct Case {
    const char* what;
    std::string body;
    std::string want;
  } cases[] = {
    {"two instances", Vector(Sample("\"a:9100\"", "\"12.5\"") + "," + Sample("\"b\"", "\"0\"")),
     "a:9100=12.5 b=0.00"},
    {"no instances", Vector(""), ""},
    {"a number where a string is due", Vector(Sample("\"a\"", "12.5")), "a=nan"},
    {"NaN and infinities", Vector(Sample("\"a\"", "\"NaN\"") + "," + Sample("\"b\"", "\"+Inf\"") + ","
                                  + Sample("\"c\"", "\"-Inf\"") + "," + Sample("\"d\"", "\"inf\"")),
     "a=nan b=nan c=nan d=nan"},
    {"a number beyond double", Vector(Sample("\"a\"", "\"1e999\"")), "a=nan"},
    // nlohmann-json takes a number beyond double for a syntax error.
    {"a huge JSON number", Vector(Sample("\"a\"", "1e999999")), "the reply is not JSON"},
    {"a value with text after it", Vector(Sample("\"a\"", "\"12abc\"")), "a=nan"},
    {"an empty value", Vector(Sample("\"a\"", "\"\"")), "a=nan"},
    {"a value pair of three", Vector(R"({"metric":{"instance":"a"},"value":[1,"2","3"]})"), "a=nan"},
    {"no value", Vector(R"({"metric":{"instance":"a"}})"), "a=nan"},
    {"an instance that is a number", Vector(Sample("42", "\"1\"")), ""},
    {"no instance label", Vector(R"({"metric":{"job":"node"},"value":[1,"2"]})"), ""},
    {"an empty instance", Vector(Sample("\"\"", "\"1\"")), ""},
    {"samples that are not objects", Vector("1, \"x\", null, []"), ""},
    {"a metric that is a list", Vector(R"({"metric":["instance","a"],"value":[1,"2"]})"), ""},
    {"host names, cleaned", Vector(R"({"metric":{"instance":"a","nodename":"web\u001b1"},"value":[1,"1"]},)"
                                   R"({"metric":{"instance":"b","nodename":7},"value":[1,"1"]})"),
     "a@web1=1.00 b=1.00"},
    {"control characters in a name", Vector(Sample("\"a\\nb\\u0000c\"", "\"1\"")), "abc=1.00"},
    {"an error reply", R"({"status":"error","errorType":"bad_data","error":"parse error"})",
     "the reply does not say success"},
    {"a status that is no string", R"({"status":true,"data":{}})", "the reply does not say success"},
    {"no data", R"({"status":"success"})", "the reply holds no data"},
    {"a matrix", R"({"status":"success","data":{"resultType":"matrix","result":[]}})",
     "the reply holds no instant vector"},
    {"a result that is an object", R"({"status":"success","data":{"resultType":"vector","result":{}}})",
     "the reply holds no instant vector"},
    {"a list", "[1,2,3]", "the reply is not an object"},
    {"nothing", "", "the reply is not JSON"},
    {"HTML", "<html>Bad gateway</html>", "the reply is not JSON"},
    {"a cut-off reply", Vector(Sample("\"a\"", "\"1\"")).substr(0, 60), "the reply is not JSON"},
    {"text after the reply", Vector("") + "{}", "the reply is not JSON"},
    {"invalid UTF-8", Vector(Sample("\"\xff\xfe\"", "\"1\"")), "the reply is not JSON"},
    {"nesting a hundred thousand deep", deep, "the reply is not JSON"},
    {"a value nested deep", Vector(Sample("\"a\"", std::string(40, '[') + std::string(40, ']'))),
     "the reply is not JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Outcome(c.body), c.want);
  }
}

TEST(QueryReply, ReadsTheScrapeIntervalOfEachTarget)
{
  // Only a and b give both an instance and a duration. The others fail in turn on an unreadable
  // duration, a number for one, no instance, labels that are no object, and an entry that is no
  // object.
  const std::string body = R"({"status":"success","data":{"activeTargets":[
    {"labels":{"instance":"a","job":"node"},"scrapeInterval":"1s"},
    {"labels":{"instance":"b"},"scrapeInterval":"1m30s"},
    {"labels":{"instance":"c"},"scrapeInterval":"soon"},
    {"labels":{"instance":"d"},"scrapeInterval":15},
    {"labels":{"job":"e"},"scrapeInterval":"1s"},
    {"labels":"f","scrapeInterval":"1s"},
    "g"],"droppedTargets":[]}})";
  const TargetsReply reply = ParseTargetsReply(body);
  ASSERT_EQ(reply.problem, nullptr);
  ASSERT_EQ(reply.targets.size(), 2u);
  EXPECT_EQ(reply.targets[0].instance, "a");
  EXPECT_EQ(reply.targets[0].milliseconds, 1000);
  EXPECT_EQ(reply.targets[1].instance, "b");
  EXPECT_EQ(reply.targets[1].milliseconds, 90'000);
  // A missing list is a problem of the whole reply, unlike a bad entry in it.
  EXPECT_STREQ(ParseTargetsReply(R"({"status":"success","data":{}})").problem,
               "the reply holds no active targets");
  EXPECT_STREQ(ParseTargetsReply("{").problem, "the reply is not JSON");
}

TEST(QueryReply, ReadsDurationsAsPrometheusWritesThem)
{
  struct Case {
    const char* text;
    // nullopt for text that is refused. Units go from large to small and come once each, so 30s1m
    // and 1s1s fail. Zero is refused too, and of the long durations here 1d passes while 2d and 1w
    // do not.
    std::optional<int64_t> want;
  } cases[] = {
    {"15s", 15'000}, {"1m", 60'000}, {"1m30s", 90'000}, {"500ms", 500}, {"1s500ms", 1500},
    {"2h", 7'200'000}, {"1d", 86'400'000}, {"0s", std::nullopt}, {"", std::nullopt},
    {"s", std::nullopt}, {"15", std::nullopt}, {"1.5s", std::nullopt}, {"-1s", std::nullopt},
    {"30s1m", std::nullopt}, {"1s1s", std::nullopt}, {"2d", std::nullopt}, {"1w", std::nullopt},
    {"99999999999999999999s", std::nullopt}, {"1x", std::nullopt}, {"10s ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseDuration(c.text), c.want);
  }
}

TEST(QueryReply, NamesAreShortPrintableAndApart)
{
  EXPECT_EQ(InstanceName("node-1:9100"), "node-1:9100");
  EXPECT_EQ(InstanceName("a\tb\x7f"), "ab");
  EXPECT_EQ(InstanceName(""), "");
  EXPECT_EQ(InstanceName(std::string(128, 'x')), std::string(128, 'x'));
  // Longer labels alike in their first 128 bytes or more: each cut to at
  // most 128 bytes, apart, and the same in every call.
  const std::string common(300, 'x');
  // The first two differ only after 300 equal bytes and the third is a part of that common start,
  // so a plain cut would give all three one name.
  const std::string labels[] = {common + "a", common + "b", std::string(129, 'x'),
                                std::string(110, 'x') + "\xc3\xa9\xc3\xa9" + common};
  std::set<std::string> names;
  for (const std::string& label : labels) {
    SCOPED_TRACE(label);
    const std::string name = InstanceName(label);
    EXPECT_LE(name.size(), 128u);
    EXPECT_EQ(name, InstanceName(label));
    names.insert(name);
    // The cut falls at a character's start: the two-byte character that
    // would be cut in two is left out whole.
    EXPECT_TRUE(name.starts_with(label.substr(0, 110)));
    // In the last label the cut would fall at byte 111, between the two bytes of the character at
    // 110, so it moves back to 110 and the ~ that follows the kept part stands there. The others
    // keep their x at 110.
    EXPECT_EQ(name[110], label[110] == 'x' ? 'x' : '~') << name;
  }
  EXPECT_EQ(names.size(), std::size(labels));
}
