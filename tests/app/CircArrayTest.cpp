/*
 * Drives a fixed-capacity circular buffer of floats through filling, wrapping, copying, assignment
 * and bad input. The main table compares two views of the same storage: by age, where index 0 is
 * the newest sample, and by slot, where a wrapped buffer can show newer samples ahead of older
 * ones. The buffer writes trace lines to standard output, so the helpers capture and drop them
 * before the text under test is compared. Bad input ends the process with exit code 1, which the
 * death tests observe in a child process.
 */
#include <CircArray.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Builds the buffer with its trace kept out of the test's output.
CircArray Filled(int capacity, std::initializer_list<float> samples)
{
  CaptureStdout();
  CircArray buffer(capacity);
  for (float sample : samples)
    buffer.Add(sample);
  // GoogleTest allows one capture of standard output at a time, so this one has to end before the
  // caller starts its own; the returned text is dropped.
  GetCapturedStdout();
  return buffer;
}

std::vector<float> ByAge(const CircArray& buffer)
{
  std::vector<float> values;
  for (int age = 0; age < buffer.Size(); age++)
    values.push_back(buffer[age]);
  return values;
}

std::string Printed(const CircArray& buffer, void (CircArray::*print)() const)
{
  CaptureStdout();
  (buffer.*print)();
  return GetCapturedStdout();
}

// Death-test body: the failure message goes to standard output, which the
// death test cannot match, so the child sends its standard output to
// standard error first.
void WithStdoutOnStderr(void (*body)())
{
  // Text still buffered for standard output would otherwise be written after the switch, land on
  // standard error and spoil the anchored pattern.
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  body();
}

} // namespace

TEST(CircArray, ReadsByAgeAndPrintsInBothOrders)
{
  struct Case {
    const char* name;
    int capacity;
    std::initializer_list<float> added;
    std::vector<float> byAge;
    const char* print;
    const char* printDebug;
  };
  // PrintDebug shows slot order. With capacity 3, the nth sample goes to slot (n - 1) % 3, so
  // after seven samples slot 0 holds 7 while slots 1 and 2 still hold 5 and 6: by age 7 6 5, by
  // slot 7 5 6.
  const Case cases[] = {
    {"empty", 5, {}, {}, "[ ]\n", "[ ]\n"},
    {"partly filled", 5, {1, 2, 3}, {3, 2, 1}, "[ 3 2 1 ]\n", "[ 1 2 3 ]\n"},
    {"exactly full", 3, {1, 2, 3}, {3, 2, 1}, "[ 3 2 1 ]\n", "[ 1 2 3 ]\n"},
    {"one past full", 3, {1, 2, 3, 4}, {4, 3, 2}, "[ 4 3 2 ]\n", "[ 4 2 3 ]\n"},
    {"wrapped twice", 3, {1, 2, 3, 4, 5, 6, 7}, {7, 6, 5}, "[ 7 6 5 ]\n", "[ 7 5 6 ]\n"},
    {"back at slot 0", 3, {1, 2, 3, 4, 5, 6}, {6, 5, 4}, "[ 6 5 4 ]\n", "[ 4 5 6 ]\n"},
    {"capacity 1", 1, {1, 2, 3}, {3}, "[ 3 ]\n", "[ 3 ]\n"},
    {"fractions", 4, {0.5f, 1.25f, 100.0f / 3, 1e7f}, {1e7f, 100.0f / 3, 1.25f, 0.5f},
     "[ 1e+07 33.3333 1.25 0.5 ]\n", "[ 0.5 1.25 33.3333 1e+07 ]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CircArray buffer = Filled(c.capacity, c.added);
    EXPECT_EQ(buffer.Size(), static_cast<int>(c.byAge.size()));
    EXPECT_EQ(ByAge(buffer), c.byAge);
    EXPECT_EQ(Printed(buffer, &CircArray::Print), c.print);
    EXPECT_EQ(Printed(buffer, &CircArray::PrintDebug), c.printDebug);
  }
}

TEST(CircArray, UnwrittenSlotsHoldMinusOne)
{
  CircArray buffer = Filled(5, {1, 2, 3});
  EXPECT_EQ(buffer.RealValue(3), -1.0f);
  EXPECT_EQ(buffer.RealValue(4), -1.0f);
}

TEST(CircArray, WritesItsTraceLines)
{
  // The inner block destroys all three buffers before the capture is read, which is why three
  // destructor lines close the expected text. Self-assignment still writes its own line.
  CaptureStdout();
  {
    CircArray buffer(5);
    buffer.Add(1);
    CircArray copy(buffer);
    CircArray other(2);
    other = buffer;
    other = other;
  }
  EXPECT_EQ(GetCapturedStdout(),
            "CircArray::CircArray(int)\n"
            "CircArray::CircArray(CircArray)\n"
            "CircArray::CircArray(int)\n"
            "CircArray::operator=\n"
            "CircArray::operator=\n"
            "Destructing CircArray...\n"
            "Destructing CircArray...\n"
            "Destructing CircArray...\n");
}

TEST(CircArray, CopiesAreDeepAndKeepTheirRoom)
{
  CircArray source = Filled(5, {1, 2});
  CaptureStdout();
  CircArray copy(source);
  GetCapturedStdout();
  EXPECT_EQ(ByAge(copy), (std::vector<float>{2, 1}));
  // Three more samples bring the copy from 2 to its capacity of 5 without losing any; a copy sized
  // to its content would have dropped 1 and 2.
  copy.Add(3);
  copy.Add(4);
  copy.Add(5);
  EXPECT_EQ(ByAge(copy), (std::vector<float>{5, 4, 3, 2, 1}));
  copy.Add(6);
  EXPECT_EQ(ByAge(copy), (std::vector<float>{6, 5, 4, 3, 2}));
  EXPECT_EQ(ByAge(source), (std::vector<float>{2, 1}));

  // A full, wrapped source keeps its physical order in the copy.
  CircArray wrapped = Filled(3, {1, 2, 3, 4});
  CaptureStdout();
  CircArray wrappedCopy(wrapped);
  GetCapturedStdout();
  EXPECT_EQ(Printed(wrappedCopy, &CircArray::PrintDebug), "[ 4 2 3 ]\n");
  wrappedCopy.Add(5);
  EXPECT_EQ(ByAge(wrappedCopy), (std::vector<float>{5, 4, 3}));
  EXPECT_EQ(ByAge(wrapped), (std::vector<float>{4, 3, 2}));
}

TEST(CircArray, AssignmentReplacesCapacityAndContent)
{
  CircArray small = Filled(2, {9, 8});
  CircArray large = Filled(4, {1, 2, 3, 4, 5});
  CaptureStdout();
  small = large;
  GetCapturedStdout();
  EXPECT_EQ(ByAge(small), (std::vector<float>{5, 4, 3, 2}));
  // small began with room for 2. Keeping four samples after another Add shows that it took over
  // the capacity of 4, and dropping 2 shows that it took over the write position.
  small.Add(6);
  EXPECT_EQ(ByAge(small), (std::vector<float>{6, 5, 4, 3}));
  EXPECT_EQ(ByAge(large), (std::vector<float>{5, 4, 3, 2}));

  // Into a larger buffer: the extra room is gone, the source's capacity holds.
  CircArray wide = Filled(6, {7});
  CircArray narrow = Filled(2, {1, 2, 3});
  CaptureStdout();
  wide = narrow;
  GetCapturedStdout();
  wide.Add(4);
  EXPECT_EQ(ByAge(wide), (std::vector<float>{4, 3}));
}

TEST(CircArray, SelfAssignmentChangesNothing)
{
  CircArray buffer = Filled(3, {1, 2, 3, 4});
  CircArray& alias = buffer;
  CaptureStdout();
  buffer = alias;
  EXPECT_EQ(GetCapturedStdout(), "CircArray::operator=\n");
  EXPECT_EQ(Printed(buffer, &CircArray::PrintDebug), "[ 4 2 3 ]\n");
  // The slots read 4 2 3, so the oldest sample, 2, sits in slot 1 and must be the one that 5
  // replaces; a write position reset to 0 would overwrite 4 instead.
  buffer.Add(5);
  EXPECT_EQ(ByAge(buffer), (std::vector<float>{5, 4, 3}));
}

TEST(CircArrayDeathTest, BadAgeStopsWithTheMessage)
{
  struct Case {
    const char* name;
    void (*body)();
  };
  const Case cases[] = {
    {"empty", [] { (void)Filled(5, {})[0]; }},
    {"age equal to size", [] { (void)Filled(5, {1, 2, 3})[3]; }},
    {"age past a full buffer", [] { (void)Filled(3, {1, 2, 3, 4})[3]; }},
    {"negative age", [] { (void)Filled(5, {1, 2, 3})[-1]; }},
    {"negative age when full", [] { (void)Filled(3, {1, 2, 3, 4})[-1]; }},
    {"raw slot past capacity", [] { (void)Filled(3, {1}).RealValue(3); }},
    {"negative raw slot", [] { (void)Filled(3, {1}).RealValue(-1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled runs in the child after the switch, and ending its capture restores the standard
    // output it found, which by then is standard error. The anchors reject any extra text around
    // the message.
    EXPECT_EXIT(WithStdoutOnStderr(c.body), testing::ExitedWithCode(1),
                "^Not accessing the right thing in CircArray\n$");
  }
}

TEST(CircArrayDeathTest, CapacityBelowOneStopsAtConstruction)
{
  for (int capacity : {0, -1, -1600}) {
    SCOPED_TRACE(capacity);
    EXPECT_EXIT(CircArray buffer(capacity), testing::ExitedWithCode(1),
                "^CircArray: cannot hold " + std::to_string(capacity) + " samples\n$");
  }
}
