/*
 * Exercises BMessage as a store of named, typed fields. Three typed tests run the same bodies over
 * eleven value types; each reaches its accessors through a Typed specialization, which supplies
 * the type code, two distinct values, the add, find and replace calls and a comparison. The plain
 * tests after them cover raw bytes, listing and removal, copying and printing. Each test builds
 * its own messages, so the tests need no order among themselves; the one shared object, pointees,
 * lends only its addresses.
 */
#include <Message.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// How each typed accessor family is called, with two distinct values of the
// type and an equality that works for every one of them.
template <typename T>
struct Typed;

// The primary template is declared but not defined, so a type put in FieldTypes without a
// specialization like this one fails to compile. A new specialization must offer the same names
// with the same argument order, since the typed tests call nothing else.
template <>
struct Typed<int32> {
  static constexpr type_code type = B_INT32_TYPE;
  static int32 First() { return -7; }
  // One high bit set: 1 << 30 is 1073741824 and still fits, while 1 << 31 would not fit in a
  // signed 32-bit value.
  static int32 Second() { return 1 << 30; }
  static status_t Add(BMessage& m, const char* n, int32 v) { return m.AddInt32(n, v); }
  static status_t Find(const BMessage& m, const char* n, int32 i, int32* v)
  {
    return m.FindInt32(n, i, v);
  }
  static status_t Replace(BMessage& m, const char* n, int32 i, int32 v)
  {
    return m.ReplaceInt32(n, i, v);
  }
  static bool Same(int32 a, int32 b) { return a == b; }
};

template <>
struct Typed<int64> {
  static constexpr type_code type = B_INT64_TYPE;
  // Needs more than 32 bits: cut down to its low 32 bits it would become 0 and the comparison
  // would fail. The cast makes the shift happen in 64 bits, because shifting a plain int by 40 is
  // undefined.
  static int64 First() { return -(int64(1) << 40); }
  static int64 Second() { return 5; }
  static status_t Add(BMessage& m, const char* n, int64 v) { return m.AddInt64(n, v); }
  static status_t Find(const BMessage& m, const char* n, int32 i, int64* v)
  {
    return m.FindInt64(n, i, v);
  }
  static status_t Replace(BMessage& m, const char* n, int32 i, int64 v)
  {
    return m.ReplaceInt64(n, i, v);
  }
  static bool Same(int64 a, int64 b) { return a == b; }
};

template <>
struct Typed<bool> {
  static constexpr type_code type = B_BOOL_TYPE;
  // First is true on purpose for the failed-find test: the output starts as true while the stored
  // item is false, so a stray write of either false or the stored item shows.
  static bool First() { return true; }
  static bool Second() { return false; }
  static status_t Add(BMessage& m, const char* n, bool v) { return m.AddBool(n, v); }
  static status_t Find(const BMessage& m, const char* n, int32 i, bool* v)
  {
    return m.FindBool(n, i, v);
  }
  static status_t Replace(BMessage& m, const char* n, int32 i, bool v)
  {
    return m.ReplaceBool(n, i, v);
  }
  static bool Same(bool a, bool b) { return a == b; }
};

template <>
struct Typed<float> {
  static constexpr type_code type = B_FLOAT_TYPE;
  static float First() { return 0.25f; }
  static float Second() { return -1e30f; }
  static status_t Add(BMessage& m, const char* n, float v) { return m.AddFloat(n, v); }
  static status_t Find(const BMessage& m, const char* n, int32 i, float* v)
  {
    return m.FindFloat(n, i, v);
  }
  static status_t Replace(BMessage& m, const char* n, int32 i, float v)
  {
    return m.ReplaceFloat(n, i, v);
  }
  // Exact equality is right here, because a value is only stored and read back, with no arithmetic
  // in between that could round it.
  static bool Same(float a, float b) { return a == b; }
};

template <>
struct Typed<double> {
  static constexpr type_code type = B_DOUBLE_TYPE;
  // A third has no exact binary form, so passing through a float on the way would change it. The
  // second value, 1e300, lies far outside the range of a float.
  static double First() { return 1.0 / 3; }
  static double Second() { return 1e300; }
  static status_t Add(BMessage& m, const char* n, double v) { return m.AddDouble(n, v); }
  static status_t Find(const BMessage& m, const char* n, int32 i, double* v)
  {
    return m.FindDouble(n, i, v);
  }
  static status_t Replace(BMessage& m, const char* n, int32 i, double v)
  {
    return m.ReplaceDouble(n, i, v);
  }
  static bool Same(double a, double b) { return a == b; }
};

// Only the addresses are used, as two distinct pointers that are not null; the integers themselves
// are never read.
int pointees[2];

template <>
struct Typed<void*> {
  static constexpr type_code type = B_POINTER_TYPE;
  static void* First() { return &pointees[0]; }
  static void* Second() { return &pointees[1]; }
  static status_t Add(BMessage& m, const char* n, void* v) { return m.AddPointer(n, v); }
  static status_t Find(const BMessage& m, const char* n, int32 i, void** v)
  {
    return m.FindPointer(n, i, v);
  }
  static status_t Replace(BMessage& m, const char* n, int32 i, void* v)
  {
    return m.ReplacePointer(n, i, v);
  }
  static bool Same(void* a, void* b) { return a == b; }
};

template <>
struct Typed<BPoint> {
  static constexpr type_code type = B_POINT_TYPE;
  // The two coordinates differ, one with a fraction and one negative, so swapping x and y or
  // dropping the sign or the fraction would show.
  static BPoint First() { return {1.5f, -2}; }
  static BPoint Second() { return {100, 200}; }
  static status_t Add(BMessage& m, const char* n, BPoint v) { return m.AddPoint(n, v); }
  static status_t Find(const BMessage& m, const char* n, int32 i, BPoint* v)
  {
    return m.FindPoint(n, i, v);
  }
  static status_t Replace(BMessage& m, const char* n, int32 i, BPoint v)
  {
    return m.ReplacePoint(n, i, v);
  }
  static bool Same(BPoint a, BPoint b) { return a == b; }
};

template <>
struct Typed<BRect> {
  static constexpr type_code type = B_RECT_TYPE;
  static BRect First() { return {100, 100, 800, 400}; }
  static BRect Second() { return {}; }
  static status_t Add(BMessage& m, const char* n, BRect v) { return m.AddRect(n, v); }
  static status_t Find(const BMessage& m, const char* n, int32 i, BRect* v)
  {
    return m.FindRect(n, i, v);
  }
  static status_t Replace(BMessage& m, const char* n, int32 i, BRect v)
  {
    return m.ReplaceRect(n, i, v);
  }
  static bool Same(BRect a, BRect b) { return a == b; }
};

template <>
struct Typed<BString> {
  static constexpr type_code type = B_STRING_TYPE;
  static BString First() { return "http://example.com/"; }
  static BString Second() { return ""; }
  static status_t Add(BMessage& m, const char* n, const BString& v) { return m.AddString(n, v); }
  static status_t Find(const BMessage& m, const char* n, int32 i, BString* v)
  {
    return m.FindString(n, i, v);
  }
  static status_t Replace(BMessage& m, const char* n, int32 i, const BString& v)
  {
    return m.ReplaceString(n, i, v);
  }
  static bool Same(const BString& a, const BString& b) { return a == b; }
};

template <>
struct Typed<BMessage> {
  static constexpr type_code type = B_MESSAGE_TYPE;
  static BMessage First()
  {
    BMessage m('NEST');
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so works only
    // in a void function.
    EXPECT_EQ(m.AddInt32("depth", 1), B_OK);
    return m;
  }
  static BMessage Second() { return BMessage('EMTY'); }
  // AddMessage takes a pointer, so the address is passed on to keep the same call shape as the
  // other types. The tests hand in temporaries that die at the end of the call, so the later finds
  // work only if the message keeps its own copy.
  static status_t Add(BMessage& m, const char* n, const BMessage& v) { return m.AddMessage(n, &v); }
  static status_t Find(const BMessage& m, const char* n, int32 i, BMessage* v)
  {
    return m.FindMessage(n, i, v);
  }
  static status_t Replace(BMessage& m, const char* n, int32 i, const BMessage& v)
  {
    return m.ReplaceMessage(n, i, &v);
  }
  // Compares just enough to tell the two values above apart: the code, the number of names and
  // "depth". For two 'EMTY' messages the counts are both 0, both finds fail with the same status
  // and both depths stay 0, so they are the same. It is not a general comparison: a difference in
  // the content of some other field goes unnoticed.
  static bool Same(const BMessage& a, const BMessage& b)
  {
    int32 depthA = 0, depthB = 0;
    return a.what == b.what && a.CountNames(B_ANY_TYPE) == b.CountNames(B_ANY_TYPE) &&
           a.FindInt32("depth", &depthA) == b.FindInt32("depth", &depthB) && depthA == depthB;
  }
};

entry_ref MakeRef(dev_t device, ino_t folder, const char* name)
{
  entry_ref ref;
  ref.device = device;
  ref.directory = folder;
  // Copies at most one byte less than the array holds, so a longer name is cut. For a shorter name
  // strncpy fills the rest of that range with zeros.
  std::strncpy(ref.name, name, sizeof ref.name - 1);
  return ref;
}

template <>
struct Typed<entry_ref> {
  static constexpr type_code type = B_REF_TYPE;
  static entry_ref First() { return MakeRef(8, 12, "add-ons"); }
  // Shares the device with the first ref and differs in folder and name, so the comparison has to
  // look past the device.
  static entry_ref Second() { return MakeRef(8, 13, "Vantler"); }
  static status_t Add(BMessage& m, const char* n, const entry_ref& v) { return m.AddRef(n, &v); }
  static status_t Find(const BMessage& m, const char* n, int32 i, entry_ref* v)
  {
    return m.FindRef(n, i, v);
  }
  static status_t Replace(BMessage& m, const char* n, int32 i, const entry_ref& v)
  {
    return m.ReplaceRef(n, i, &v);
  }
  static bool Same(const entry_ref& a, const entry_ref& b) { return a == b; }
};

// An empty fixture that only carries the type parameter. Every TYPED_TEST below is instantiated
// once per entry of FieldTypes, so three bodies give 33 tests.
template <typename T>
class MessageTyped : public testing::Test {};

using FieldTypes =
  testing::Types<int32, int64, bool, float, double, void*, BPoint, BRect, BString, BMessage,
                 entry_ref>;
// Must stand before the first TYPED_TEST of this suite, which looks up the type list registered
// here.
TYPED_TEST_SUITE(MessageTyped, FieldTypes);

// Adding twice under one name makes one field with two items, indexed from 0 in the order they
// were added.
TYPED_TEST(MessageTyped, ItemsComeBackInOrder)
{
  using Type = Typed<TypeParam>;
  BMessage message('TEST');
  ASSERT_EQ(Type::Add(message, "field", Type::First()), B_OK);
  ASSERT_EQ(Type::Add(message, "field", Type::Second()), B_OK);

  // Both start at 0, which is not an expected result, so the values checked below must have come
  // from GetInfo.
  type_code type = 0;
  int32 count = 0;
  ASSERT_EQ(message.GetInfo("field", &type, &count), B_OK);
  EXPECT_EQ(type, Type::type);
  EXPECT_EQ(count, 2);
  // The same variable takes both finds. As the two values differ, the second check passes only if
  // the second find really overwrites the first result.
  TypeParam value{};
  ASSERT_EQ(Type::Find(message, "field", 0, &value), B_OK);
  EXPECT_TRUE(Type::Same(value, Type::First()));
  ASSERT_EQ(Type::Find(message, "field", 1, &value), B_OK);
  EXPECT_TRUE(Type::Same(value, Type::Second()));
}

// A find that fails must not touch its output. The stored item is Second and the output starts as
// First, so for int32 the variable must still hold -7 and not 1073741824.
TYPED_TEST(MessageTyped, FailedFindLeavesTheValueAlone)
{
  using Type = Typed<TypeParam>;
  BMessage message;
  ASSERT_EQ(Type::Add(message, "field", Type::Second()), B_OK);
  // A field of another type: strings for every type but strings.
  if (Type::type == B_STRING_TYPE)
    ASSERT_EQ(message.AddInt32("other", 1), B_OK);
  else
    ASSERT_EQ(message.AddString("other", "text"), B_OK);

  // Each row has one thing wrong, so the expected status does not depend on the order in which a
  // find makes its checks. The field holds a single item, which makes 1 the first index out of
  // range.
  const struct {
    const char* what;
    const char* name;
    int32 index;
    status_t want;
  } cases[] = {
    {"missing field", "absent", 0, B_NAME_NOT_FOUND},
    {"wrong type", "other", 0, B_BAD_TYPE},
    {"past the last item", "field", 1, B_BAD_INDEX},
    {"negative index", "field", -1, B_BAD_INDEX},
    {"null name", nullptr, 0, B_BAD_VALUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set afresh for each row, so that one failing row does not spoil the next.
    TypeParam value = Type::First();
    EXPECT_EQ(Type::Find(message, c.name, c.index, &value), c.want);
    EXPECT_TRUE(Type::Same(value, Type::First()));
  }
}

// Two equal items are stored and only the second is replaced, so a replace that hit the wrong
// index or the whole field would show in item 0. The refused calls come before the reading back,
// which therefore also shows that they changed nothing.
TYPED_TEST(MessageTyped, ReplaceChangesOneItemOfTheRightType)
{
  using Type = Typed<TypeParam>;
  BMessage message;
  ASSERT_EQ(Type::Add(message, "field", Type::First()), B_OK);
  ASSERT_EQ(Type::Add(message, "field", Type::First()), B_OK);
  ASSERT_EQ(message.AddFloat("number", 1), B_OK);
  ASSERT_EQ(message.AddString("text", "t"), B_OK);
  // Picks a field whose type differs from the one under test. Strings get the float field
  // "number"; all others get "text". Float must not use "number", since that would be its own type
  // and the replace would succeed.
  const char* otherField = Type::type == B_STRING_TYPE ? "number" : "text";

  EXPECT_EQ(Type::Replace(message, "field", 1, Type::Second()), B_OK);
  // An index equal to the item count is out of range: a replace does not append.
  EXPECT_EQ(Type::Replace(message, "field", 2, Type::Second()), B_BAD_INDEX);
  EXPECT_EQ(Type::Replace(message, "absent", 0, Type::Second()), B_NAME_NOT_FOUND);
  EXPECT_EQ(Type::Replace(message, otherField, 0, Type::Second()), B_BAD_TYPE);
  // An item of another type never joins an existing field.
  EXPECT_EQ(Type::Add(message, otherField, Type::Second()), B_BAD_TYPE);

  TypeParam value{};
  ASSERT_EQ(Type::Find(message, "field", 0, &value), B_OK);
  EXPECT_TRUE(Type::Same(value, Type::First()));
  ASSERT_EQ(Type::Find(message, "field", 1, &value), B_OK);
  EXPECT_TRUE(Type::Same(value, Type::Second()));
  // The field still has its single item after both the refused replace and the refused add.
  int32 count = 0;
  type_code type;
  ASSERT_EQ(message.GetInfo(otherField, &type, &count), B_OK);
  EXPECT_EQ(count, 1);
}

// Raw data keeps the type code given by the caller, even one that is no built-in type, and a field
// is fixed-size unless the last argument of AddData says otherwise. The first item sets the size
// for all that follow.
TEST(Message, RawDataKeepsItsTypeAndFixedSize)
{
  BMessage message;
  // An array and not a pointer, so that sizeof counts the characters and the final NUL: 19 + 1 =
  // 20 bytes.
  const char url[] = "http://example.com/";
  ASSERT_EQ(message.AddData("text/plain", 'MIME', url, sizeof url), B_OK);
  // The field is fixed-size: an item of another size is refused.
  EXPECT_EQ(message.AddData("text/plain", 'MIME', "ab", 3), B_BAD_VALUE);
  // Replacing obeys the same size rule as adding: 3 bytes cannot take the place of 20.
  EXPECT_EQ(message.ReplaceData("text/plain", 'MIME', 0, "ab", 3), B_BAD_VALUE);
  // The size matches here, so the type code alone is the reason for the refusal.
  EXPECT_EQ(message.AddData("text/plain", 'TEXT', url, sizeof url), B_BAD_TYPE);

  const void* data = nullptr;
  ssize_t size = 0;
  ASSERT_EQ(message.FindData("text/plain", 'MIME', &data, &size), B_OK);
  EXPECT_EQ(size, static_cast<ssize_t>(sizeof url));
  // Compared as bytes over the full size, which takes in the final NUL as well.
  EXPECT_EQ(std::memcmp(data, url, sizeof url), 0);
  EXPECT_EQ(message.FindData("text/plain", 'TEXT', &data, &size), B_BAD_TYPE);
  // B_ANY_TYPE accepts whatever type the field has, whereas naming a wrong type just above is
  // refused.
  ASSERT_EQ(message.FindData("text/plain", B_ANY_TYPE, &data, &size), B_OK);
  bool fixedSize = false;
  type_code type = 0;
  ASSERT_EQ(message.GetInfo("text/plain", &type, &fixedSize), B_OK);
  EXPECT_EQ(type, type_code('MIME'));
  EXPECT_TRUE(fixedSize);

  // A variable-size field takes items of any size, an empty one included.
  ASSERT_EQ(message.AddData("blob", B_RAW_TYPE, "abc", 3, false), B_OK);
  // Null data is accepted only together with a size of 0; the next test shows null with a size of
  // 3 being refused.
  ASSERT_EQ(message.AddData("blob", B_RAW_TYPE, nullptr, 0, false), B_OK);
  ASSERT_EQ(message.FindData("blob", B_RAW_TYPE, 1, &data, &size), B_OK);
  EXPECT_EQ(size, 0);
}

// AddData checks the bytes against the declared type before storing them. A refused item must
// leave no trace, not even an empty field under the new name.
TEST(Message, AddDataRefusesBytesThatDoNotFitTheType)
{
  const int16 small = 3;
  // Filled character by character, so there is no NUL at the end as there would be with a string
  // literal.
  const char unterminated[3] = {'a', 'b', 'c'};
  // Types of known size need exactly that size. A string must end in its NUL, so even the shortest
  // one takes 1 byte and a size of 0 is wrong. Messages and refs are objects and are refused as
  // bytes whatever the size, and B_ANY_TYPE serves to search, not to store.
  const struct {
    const char* what;
    type_code type;
    const void* data;
    ssize_t size;
    status_t want;
  } cases[] = {
    {"int32 of two bytes", B_INT32_TYPE, &small, sizeof small, B_BAD_VALUE},
    {"rect of two bytes", B_RECT_TYPE, &small, sizeof small, B_BAD_VALUE},
    {"string without its NUL", B_STRING_TYPE, unterminated, sizeof unterminated, B_BAD_VALUE},
    {"empty string", B_STRING_TYPE, "", 0, B_BAD_VALUE},
    {"message as bytes", B_MESSAGE_TYPE, "abc", 3, B_BAD_TYPE},
    {"ref as bytes", B_REF_TYPE, "abc", 3, B_BAD_TYPE},
    {"the match-all type", B_ANY_TYPE, "abc", 3, B_BAD_TYPE},
    {"negative size", B_RAW_TYPE, "abc", -1, B_BAD_VALUE},
    {"null data", B_RAW_TYPE, nullptr, 3, B_BAD_VALUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new message for each row, so IsEmpty speaks about this row's add alone.
    BMessage message;
    EXPECT_EQ(message.AddData("field", c.type, c.data, c.size), c.want);
    EXPECT_TRUE(message.IsEmpty());
  }
  BMessage message;
  // The cast selects the overload that takes a C string.
  EXPECT_EQ(message.AddString("field", static_cast<const char*>(nullptr)), B_BAD_VALUE);
  EXPECT_EQ(message.AddInt32(nullptr, 1), B_BAD_VALUE);
  EXPECT_EQ(message.AddMessage("field", nullptr), B_BAD_VALUE);
  EXPECT_EQ(message.AddRef("field", nullptr), B_BAD_VALUE);
  EXPECT_TRUE(message.IsEmpty());

  // Object fields have no bytes to give.
  const entry_ref ref = MakeRef(1, 2, "file");
  const BMessage inner('INNR');
  ASSERT_EQ(message.AddRef("ref", &ref), B_OK);
  ASSERT_EQ(message.AddMessage("message", &inner), B_OK);
  // Starts as null and is checked again at the end: neither of the failed finds may write to it.
  const void* data = nullptr;
  ssize_t size = 0;
  // Even the match-all type does not open an object field as bytes.
  EXPECT_EQ(message.FindData("ref", B_ANY_TYPE, &data, &size), B_BAD_TYPE);
  EXPECT_EQ(message.FindData("message", B_MESSAGE_TYPE, &data, &size), B_BAD_TYPE);
  EXPECT_EQ(message.ReplaceData("ref", B_REF_TYPE, 0, "abc", 3), B_BAD_TYPE);
  EXPECT_EQ(data, nullptr);
}

TEST(Message, StringsAndBoolsReadBackSafelyFromRawBytes)
{
  BMessage message;
  // Four bytes: 'a', NUL, 'b' and the literal's own NUL. The last byte is a NUL, so the data
  // passes as a string; FindString then reads up to the first NUL and gives "a", while FindData
  // still reports all 4 bytes.
  ASSERT_EQ(message.AddData("text", B_STRING_TYPE, "a\0b", 4, false), B_OK);
  const char* text = nullptr;
  ASSERT_EQ(message.FindString("text", &text), B_OK);
  EXPECT_STREQ(text, "a");
  const void* data;
  ssize_t size;
  ASSERT_EQ(message.FindData("text", B_STRING_TYPE, &data, &size), B_OK);
  EXPECT_EQ(size, 4);

  // A bool object may only hold 0 or 1, so copying a byte of 2 straight into one would be
  // undefined. The find has to turn any byte other than zero into true.
  const uint8 two = 2;
  ASSERT_EQ(message.AddData("flag", B_BOOL_TYPE, &two, 1), B_OK);
  bool flag = false;
  ASSERT_EQ(message.FindBool("flag", &flag), B_OK);
  EXPECT_TRUE(flag);
}

// Walks one message through its life: counting, looking up by position, removing single items and
// whole names, and emptying.
TEST(Message, FieldsCanBeListedQueriedAndRemoved)
{
  BMessage message('LIST');
  ASSERT_EQ(message.AddInt32("a", 1), B_OK);
  ASSERT_EQ(message.AddString("b", "x"), B_OK);
  ASSERT_EQ(message.AddInt32("c", 2), B_OK);
  ASSERT_EQ(message.AddInt32("c", 3), B_OK);

  // Names are counted, not items: "c" holds two items but counts once, so four adds give 3 names,
  // of which "a" and "c" are int32.
  EXPECT_EQ(message.CountNames(B_ANY_TYPE), 3);
  EXPECT_EQ(message.CountNames(B_INT32_TYPE), 2);
  EXPECT_EQ(message.CountNames(B_FLOAT_TYPE), 0);
  const char* name = nullptr;
  type_code type = 0;
  int32 count = 0;
  // The index runs over the fields of the requested type only, in the order they were added. Among
  // int32 fields position 1 is "c", but among all fields it is "b", and int32 position 2 does not
  // exist.
  ASSERT_EQ(message.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), B_OK);
  EXPECT_STREQ(name, "c");
  EXPECT_EQ(count, 2);
  ASSERT_EQ(message.GetInfo(B_ANY_TYPE, 1, &name, &type), B_OK);
  EXPECT_STREQ(name, "b");
  EXPECT_EQ(type, B_STRING_TYPE);
  EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 2, &name, &type), B_BAD_INDEX);
  EXPECT_EQ(message.GetInfo("absent", &type), B_NAME_NOT_FOUND);

  // The last argument is an item index, so with two items 1 is present and 2 is not.
  EXPECT_TRUE(message.HasData("c", B_INT32_TYPE, 1));
  EXPECT_FALSE(message.HasData("c", B_INT32_TYPE, 2));
  EXPECT_FALSE(message.HasData("c", B_STRING_TYPE));
  EXPECT_TRUE(message.HasData("b"));

  // Removing the last item of a field removes the field.
  ASSERT_EQ(message.RemoveData("c", 0), B_OK);
  // Removing item 0 moves the later items down: the field goes from 2, 3 to just 3, found at index
  // 0, and index 1 is now out of range.
  int32 value = 0;
  ASSERT_EQ(message.FindInt32("c", &value), B_OK);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(message.RemoveData("c", 1), B_BAD_INDEX);
  ASSERT_EQ(message.RemoveData("c", 0), B_OK);
  EXPECT_FALSE(message.HasData("c"));
  ASSERT_EQ(message.RemoveName("a"), B_OK);
  EXPECT_EQ(message.RemoveName("a"), B_NAME_NOT_FOUND);
  EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1);

  message.MakeEmpty();
  EXPECT_TRUE(message.IsEmpty());
  // Emptying drops the fields but keeps the message code.
  EXPECT_EQ(message.what, uint32('LIST'));
  // A removed field may come back with another type.
  EXPECT_EQ(message.AddFloat("a", 1), B_OK);
}

// Changes a copy at both levels, its own field and a field of its nested message, and then checks
// that the original kept both values.
TEST(Message, CopiesAreDeep)
{
  BMessage inner('INNR');
  ASSERT_EQ(inner.AddString("name", "inner"), B_OK);
  BMessage original('ORIG');
  ASSERT_EQ(original.AddString("name", "original"), B_OK);
  ASSERT_EQ(original.AddMessage("inner", &inner), B_OK);

  BMessage copy(original);
  ASSERT_EQ(copy.ReplaceString("name", "copy"), B_OK);
  BMessage innerCopy;
  ASSERT_EQ(copy.FindMessage("inner", &innerCopy), B_OK);
  ASSERT_EQ(innerCopy.ReplaceString("name", "changed"), B_OK);
  // The nested message is edited in innerCopy and then put back, so that the change becomes part
  // of copy.
  ASSERT_EQ(copy.ReplaceMessage("inner", &innerCopy), B_OK);

  const char* text = nullptr;
  ASSERT_EQ(original.FindString("name", &text), B_OK);
  EXPECT_STREQ(text, "original");
  BMessage innerBack;
  ASSERT_EQ(original.FindMessage("inner", &innerBack), B_OK);
  // The text belongs to innerBack, which has to stay alive and unchanged while the pointer is
  // read.
  ASSERT_EQ(innerBack.FindString("name", &text), B_OK);
  EXPECT_STREQ(text, "inner");

  // Starts with a code of its own to show that assignment replaces the code as well as the fields.
  BMessage assigned('OLD ');
  assigned = copy;
  EXPECT_EQ(assigned.what, uint32('ORIG'));
  ASSERT_EQ(assigned.FindString("name", &text), B_OK);
  EXPECT_STREQ(text, "copy");

  // A message may take the value of a message nested in it.
  ASSERT_EQ(assigned.FindMessage("inner", &assigned), B_OK);
  // The source lived inside the destination, so its value had to be kept until the old fields were
  // gone. The code, the name and the missing "inner" field together show a full replacement, not a
  // merge.
  EXPECT_EQ(assigned.what, uint32('INNR'));
  ASSERT_EQ(assigned.FindString("name", &text), B_OK);
  EXPECT_STREQ(text, "changed");
  EXPECT_FALSE(assigned.HasData("inner"));
}

TEST(Message, PrintsEveryFieldAndNestedMessages)
{
  BMessage inner('INNR');
  ASSERT_EQ(inner.AddBool("flag", true), B_OK);
  // The top byte is zero, so this code is not four printable characters and is expected in
  // hexadecimal, while 'INNR' is expected in quotes.
  BMessage message(0x00414444);
  ASSERT_EQ(message.AddInt32("Number", 3), B_OK);
  ASSERT_EQ(message.AddString("text", "hi"), B_OK);
  // The size of 3 takes in the literal's NUL, which is the 00 at the end of the printed bytes.
  ASSERT_EQ(message.AddData("raw", 'MIME', "ab", 3), B_OK);
  ASSERT_EQ(message.AddMessage("inner", &inner), B_OK);
  const entry_ref ref = MakeRef(8, 12, "Tachlet");
  ASSERT_EQ(message.AddRef("refs", &ref), B_OK);

  // Output is redirected from here until GetCapturedStdout, which also ends the redirection, so
  // the two calls must stay paired.
  testing::internal::CaptureStdout();
  message.PrintToStream();
  const std::string printed = testing::internal::GetCapturedStdout();
  // The whole text is compared, which pins down the order of the fields (as added), the item index
  // in brackets and two more spaces of indent for each nesting level.
  EXPECT_EQ(printed, "BMessage(0x00414444) {\n"
                     "  Number[0] = int32 3\n"
                     "  text[0] = string \"hi\"\n"
                     "  raw[0] = 'MIME' 3 bytes: 61 62 00\n"
                     "  inner[0] = BMessage('INNR') {\n"
                     "    flag[0] = bool true\n"
                     "  }\n"
                     "  refs[0] = entry_ref(device 8, folder 12, \"Tachlet\")\n"
                     "}\n");
}

} // namespace
