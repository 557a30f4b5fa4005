/*
 * Holds a message as a code plus a list of named fields, each an array of items of one type, and
 * carries the reply path back to its sender. The typed calls funnel into a few generic ones: plain
 * values and strings become bytes, checked when stored, while nested messages and entry refs are
 * kept as objects. Finding a value relies on that check. The reply path, a token or a waiting
 * sender's slot, is separate from the fields: copying leaves it behind, TakeDelivery moves it, and
 * destroying an unanswered message whose sender waits answers B_NO_REPLY.
 */
#include "Message.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <variant>

#include "AppDefs.h"
#include "Handler.h"
#include "HandlerRegistry.h"
#include "ReplySlot.h"

namespace {

using Bytes = std::vector<uint8>;

// The size every item of a known numeric or geometric type must have, or 0
// for types whose items may differ in size.
size_t FixedSizeOf(type_code type)
{
  switch (type) {
  case B_INT8_TYPE: return sizeof(int8);
  case B_INT16_TYPE: return sizeof(int16);
  case B_INT32_TYPE: return sizeof(int32);
  case B_INT64_TYPE: return sizeof(int64);
  case B_BOOL_TYPE: return sizeof(uint8);
  case B_FLOAT_TYPE: return sizeof(float);
  case B_DOUBLE_TYPE: return sizeof(double);
  case B_POINTER_TYPE: return sizeof(void*);
  case B_POINT_TYPE: return sizeof(BPoint);
  case B_RECT_TYPE: return sizeof(BRect);
  default: return 0;
  }
}

// Types whose items are objects rather than bytes, and the one that only
// matches.
bool IsObjectType(type_code type)
{
  return type == B_MESSAGE_TYPE || type == B_REF_TYPE || type == B_ANY_TYPE;
}

// Whether bytes may be stored as an item of type.
status_t CheckBytes(type_code type, const void* data, ssize_t size)
{
  // The sign is tested first, since the cast to size_t below would turn a negative size into a
  // huge one. Null data with size 0 passes here and makes an empty item, but only for types that
  // are neither fixed in size nor strings.
  if (size < 0 || (data == nullptr && size > 0))
    return B_BAD_VALUE;
  if (IsObjectType(type))
    return B_BAD_TYPE;
  const size_t fixed = FixedSizeOf(type);
  if (fixed != 0 && static_cast<size_t>(size) != fixed)
    return B_BAD_VALUE;
  // The size of a string counts its terminator: "abc" needs 4 bytes, the last one 0. PrintItem and
  // FindString hand the bytes on as a C string, which would be read past its end without it.
  if (type == B_STRING_TYPE && (size == 0 || static_cast<const char*>(data)[size - 1] != '\0'))
    return B_BAD_VALUE;
  return B_OK;
}

uint8 ByteOf(bool value) { return value ? 1 : 0; }

Bytes CopyBytes(const void* data, ssize_t size)
{
  const auto* begin = static_cast<const uint8*>(data);
  return Bytes(begin, begin + size);
}

// A code as four characters when they are all printable, in hex otherwise.
std::string CodeText(uint32 code)
{
  char text[16];
  // Highest byte first, so 0x41424344 gives 'ABCD', while 1 has unprintable zero bytes and gives
  // 0x00000001. Where char is signed, bytes from 0x80 up are negative and fail the lower bound;
  // where it is not, the upper bound catches them.
  const char chars[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                         static_cast<char>(code >> 8), static_cast<char>(code)};
  for (char c : chars) {
    if (c < 0x20 || c > 0x7e) {
      std::snprintf(text, sizeof text, "0x%08" PRIx32, code);
      return text;
    }
  }
  std::snprintf(text, sizeof text, "'%.4s'", chars);
  return text;
}

// Copies the value out, so the bytes need no particular alignment. There must be at least as many
// as T needs, which CheckBytes saw to when the item was stored.
template <typename T>
T ValueOf(const Bytes& bytes)
{
  T value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

// One item on a line of its own.
void PrintItem(type_code type, const Bytes& bytes)
{
  switch (type) {
  case B_INT8_TYPE: std::printf("int8 %d\n", ValueOf<int8>(bytes)); return;
  case B_INT16_TYPE: std::printf("int16 %d\n", ValueOf<int16>(bytes)); return;
  case B_INT32_TYPE: std::printf("int32 %" PRId32 "\n", ValueOf<int32>(bytes)); return;
  case B_INT64_TYPE: std::printf("int64 %" PRId64 "\n", ValueOf<int64>(bytes)); return;
  case B_BOOL_TYPE: std::printf("bool %s\n", bytes[0] != 0 ? "true" : "false"); return;
  case B_FLOAT_TYPE: std::printf("float %g\n", static_cast<double>(ValueOf<float>(bytes))); return;
  case B_DOUBLE_TYPE: std::printf("double %g\n", ValueOf<double>(bytes)); return;
  case B_POINTER_TYPE: std::printf("pointer %p\n", ValueOf<void*>(bytes)); return;
  case B_STRING_TYPE:
    std::printf("string \"%s\"\n", reinterpret_cast<const char*>(bytes.data()));
    return;
  case B_POINT_TYPE: {
    const auto p = ValueOf<BPoint>(bytes);
    std::printf("BPoint(%g, %g)\n", static_cast<double>(p.x), static_cast<double>(p.y));
    return;
  }
  case B_RECT_TYPE: {
    const auto r = ValueOf<BRect>(bytes);
    std::printf("BRect(%g, %g, %g, %g)\n", static_cast<double>(r.left),
                static_cast<double>(r.top), static_cast<double>(r.right),
                static_cast<double>(r.bottom));
    return;
  }
  default:
    break;
  }
  constexpr size_t shown = 32;
  std::printf("%s %zu bytes:", CodeText(type).c_str(), bytes.size());
  for (size_t i = 0; i < bytes.size() && i < shown; ++i)
    std::printf(" %02x", bytes[i]);
  std::printf(bytes.size() > shown ? " ...\n" : "\n");
}

} // namespace

// A name with its items, all of one type. A field that stays in a message has at least one item:
// adding puts the first in at once, and RemoveData drops the field with its last.
struct BMessage::Field {
  std::string name;
  type_code type;
  bool fixedSize;
  // Bytes for every type but B_MESSAGE_TYPE and B_REF_TYPE.
  std::vector<std::variant<Bytes, BMessage, entry_ref>> items;

  // Whether an item of size bytes may join the field.
  bool Accepts(ssize_t size) const
  {
    // The first item sets the size for later ones: a fixed-size field begun with 12 bytes refuses
    // 16. Object fields are created without a fixed size, so std::get is not reached for them.
    return !fixedSize || std::get<Bytes>(items.front()).size() == static_cast<size_t>(size);
  }
};

template <typename T>
status_t BMessage::AddValue(const char* name, type_code type, const T& value)
{
  return AddData(name, type, &value, sizeof value, true);
}

// Finding does not compare sizes, so a T larger than the stored item would make FindFixed read
// past it. T and type must be paired just as in AddValue.
template <typename T>
status_t BMessage::FindValue(const char* name, type_code type, int32 index, T* value) const
{
  return FindFixed(name, type, index, value, sizeof *value);
}

template <typename T>
status_t BMessage::ReplaceValue(const char* name, type_code type, int32 index, const T& value)
{
  return ReplaceData(name, type, index, &value, sizeof value);
}

BMessage::BMessage() = default;

BMessage::BMessage(uint32 what) : what(what) {}

// Only the code and the fields are copied. The copy has no waiting sender, so destroying it sends
// no reply on the original's behalf.
BMessage::BMessage(const BMessage& other) : what(other.what), fields(other.fields) {}

BMessage& BMessage::operator=(const BMessage& other)
{
  // Through a copy: other may be a message nested in this one.
  BMessage copy(other);
  what = copy.what;
  fields = std::move(copy.fields);
  return *this;
}

// Tells a sender that still waits that no answer is coming. A message with just a reply token goes
// without any notice to its sender.
BMessage::~BMessage()
{
  if (IsSourceWaiting())
    static_cast<void>(SendReply(B_NO_REPLY));
}

status_t BMessage::SendReply(uint32 command, BHandler* replyTo)
{
  const BMessage reply(command);
  return SendReply(&reply, replyTo);
}

status_t BMessage::SendReply(const BMessage* reply, BHandler* replyTo)
{
  if (reply == nullptr)
    return B_BAD_VALUE;
  // Checked before the address, because answering a waiter resets it; a second reply could
  // otherwise look like one without an address and give B_BAD_PORT_ID.
  if (replied)
    return B_NOT_ALLOWED;
  if (waiter == nullptr && replyToken == 0)
    return B_BAD_PORT_ID;
  // The answer is a copy, so the caller keeps reply. What it carries as previous is a copy too,
  // with this message's code and fields but not its own previous, so a long exchange does not
  // build up a chain.
  auto answer = std::make_unique<BMessage>(*reply);
  answer->previous = std::make_unique<BMessage>(*this);
  answer->replyToken = replyTo != nullptr ? replyTo->token : 0;
  if (waiter != nullptr) {
    replied = true;
    // A sender that has given up no longer takes it; nothing is lost.
    waiter->Answer(std::move(answer));
    waiter.reset();
    return B_OK;
  }
  const status_t status = HandlerRegistry::Get().Post(replyToken, std::move(answer));
  // A failed post leaves the message unanswered, so the caller may try again.
  replied = status == B_OK;
  return status;
}

bool BMessage::IsSourceWaiting() const { return waiter != nullptr && !replied; }

BMessenger BMessage::ReturnAddress() const
{
  BMessenger address;
  address.token = replyToken;
  return address;
}

// Moves the reply path and leaves other without one, so other can no longer answer and destroying
// it sends nothing. The code and fields of both stay as they are.
void BMessage::TakeDelivery(BMessage& other)
{
  replyToken = std::exchange(other.replyToken, 0);
  waiter = std::move(other.waiter);
  previous = std::move(other.previous);
  replied = std::exchange(other.replied, false);
}

BMessage::Field* BMessage::FieldNamed(const char* name)
{
  return const_cast<Field*>(std::as_const(*this).FieldNamed(name));
}

const BMessage::Field* BMessage::FieldNamed(const char* name) const
{
  if (name == nullptr)
    return nullptr;
  for (const Field& field : fields) {
    if (field.name == name)
      return &field;
  }
  return nullptr;
}

// Lookup shared by the finders and replacers. It fails in a set order: B_BAD_VALUE for a null
// name, B_NAME_NOT_FOUND, then B_BAD_TYPE. Status is written on every path, so callers may pass it
// uninitialized. B_ANY_TYPE accepts a field of whatever type.
const BMessage::Field* BMessage::FieldOfType(const char* name, type_code type,
                                              status_t* status) const
{
  if (name == nullptr) {
    *status = B_BAD_VALUE;
    return nullptr;
  }
  const Field* field = FieldNamed(name);
  if (field == nullptr) {
    *status = B_NAME_NOT_FOUND;
    return nullptr;
  }
  if (type != B_ANY_TYPE && field->type != type) {
    *status = B_BAD_TYPE;
    return nullptr;
  }
  *status = B_OK;
  return field;
}

status_t BMessage::GetInfo(const char* name, type_code* type, int32* count) const
{
  status_t status;
  const Field* field = FieldOfType(name, B_ANY_TYPE, &status);
  if (field == nullptr)
    return status;
  if (type != nullptr)
    *type = field->type;
  if (count != nullptr)
    *count = static_cast<int32>(field->items.size());
  return B_OK;
}

status_t BMessage::GetInfo(const char* name, type_code* type, bool* fixedSize) const
{
  status_t status;
  const Field* field = FieldOfType(name, B_ANY_TYPE, &status);
  if (field == nullptr)
    return status;
  if (type != nullptr)
    *type = field->type;
  if (fixedSize != nullptr)
    *fixedSize = field->fixedSize;
  return B_OK;
}

status_t BMessage::GetInfo(type_code type, int32 index, const char** name, type_code* typeFound,
                           int32* count) const
{
  if (index < 0)
    return B_BAD_INDEX;
  for (const Field& field : fields) {
    if (type != B_ANY_TYPE && field.type != type)
      continue;
    // The index counts down over matching fields only. With int32, string and int32 fields, a
    // search for int32 at index 1 uses up the 1 on the first, skips the string and stops at the
    // third.
    if (index-- > 0)
      continue;
    // Points into the message itself, so it must not be used after fields are added or removed.
    if (name != nullptr)
      *name = field.name.c_str();
    if (typeFound != nullptr)
      *typeFound = field.type;
    if (count != nullptr)
      *count = static_cast<int32>(field.items.size());
    return B_OK;
  }
  return B_BAD_INDEX;
}

int32 BMessage::CountNames(type_code type) const
{
  int32 count = 0;
  for (const Field& field : fields) {
    if (type == B_ANY_TYPE || field.type == type)
      ++count;
  }
  return count;
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
  status_t status;
  const Field* field = FieldOfType(name, type, &status);
  return field != nullptr && index >= 0 && static_cast<size_t>(index) < field->items.size();
}

bool BMessage::IsEmpty() const { return fields.empty(); }

// The code and the reply path stay, so an emptied message can still be answered.
void BMessage::MakeEmpty() { fields.clear(); }

status_t BMessage::RemoveName(const char* name)
{
  const Field* field = FieldNamed(name);
  if (field == nullptr)
    return name == nullptr ? B_BAD_VALUE : B_NAME_NOT_FOUND;
  // The pointer lies in the vector's storage, so the difference is the field's position. Erasing
  // moves later fields down and makes pointers to them stale.
  fields.erase(fields.begin() + (field - fields.data()));
  return B_OK;
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
  Field* field = FieldNamed(name);
  if (field == nullptr)
    return name == nullptr ? B_BAD_VALUE : B_NAME_NOT_FOUND;
  if (index < 0 || static_cast<size_t>(index) >= field->items.size())
    return B_BAD_INDEX;
  // Later items move down by one: removing index 1 of 10, 20, 30 leaves 30 at index 1. A loop that
  // removes items must not advance after a removal.
  field->items.erase(field->items.begin() + index);
  // An empty field must not stay: Accepts reads the first item, and GetInfo would report a name
  // with a count of 0.
  if (field->items.empty())
    fields.erase(fields.begin() + (field - fields.data()));
  return B_OK;
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t size,
                           bool fixedSize)
{
  if (name == nullptr)
    return B_BAD_VALUE;
  if (status_t status = CheckBytes(type, data, size); status != B_OK)
    return status;
  Field* field = FieldNamed(name);
  if (field == nullptr) {
    // The caller's fixedSize counts only here, when the field is created; later adds follow what
    // the field already has. Types of known size are fixed whatever the caller says.
    fields.push_back(Field{name, type, fixedSize || FixedSizeOf(type) != 0, {}});
    field = &fields.back();
  } else if (field->type != type) {
    return B_BAD_TYPE;
  } else if (!field->Accepts(size)) {
    return B_BAD_VALUE;
  }
  field->items.emplace_back(CopyBytes(data, size));
  return B_OK;
}

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
                            ssize_t* size) const
{
  if (data == nullptr || size == nullptr)
    return B_BAD_VALUE;
  status_t status;
  const Field* field = FieldOfType(name, type, &status);
  if (field == nullptr)
    return status;
  // Tests the field's type and not the argument, as B_ANY_TYPE is a valid request here and may
  // have found a message or a ref, which have no bytes to point to.
  if (IsObjectType(field->type))
    return B_BAD_TYPE;
  if (index < 0 || static_cast<size_t>(index) >= field->items.size())
    return B_BAD_INDEX;
  // The caller gets a pointer into the item, not a copy; it ends with the item's replacement or
  // removal, or with the message.
  const Bytes& bytes = std::get<Bytes>(field->items[static_cast<size_t>(index)]);
  *data = bytes.data();
  *size = static_cast<ssize_t>(bytes.size());
  return B_OK;
}

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
                               ssize_t size)
{
  // This also refuses B_ANY_TYPE, so a replacement has to name its type exactly, and the field
  // found below holds bytes and not objects.
  if (status_t status = CheckBytes(type, data, size); status != B_OK)
    return status;
  status_t status;
  auto* field = const_cast<Field*>(FieldOfType(name, type, &status));
  if (field == nullptr)
    return status;
  if (index < 0 || static_cast<size_t>(index) >= field->items.size())
    return B_BAD_INDEX;
  // Compared with the first item even when that is the one being replaced, so a fixed-size field
  // keeps its size even with a single item in it.
  if (!field->Accepts(size))
    return B_BAD_VALUE;
  field->items[static_cast<size_t>(index)] = CopyBytes(data, size);
  return B_OK;
}

status_t BMessage::FindFixed(const char* name, type_code type, int32 index, void* value,
                             size_t size) const
{
  if (value == nullptr)
    return B_BAD_VALUE;
  const void* data;
  ssize_t found;
  if (status_t status = FindData(name, type, index, &data, &found); status != B_OK)
    return status;
  // The size was checked when the item was stored.
  std::memcpy(value, data, size);
  return B_OK;
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
  // Read as a byte and compared with 0, because AddData accepts any byte value for B_BOOL_TYPE: a
  // stored 2 reads as true, whereas copying it straight into a bool would be undefined.
  uint8 byte;
  if (value == nullptr)
    return B_BAD_VALUE;
  if (status_t status = FindValue(name, B_BOOL_TYPE, index, &byte); status != B_OK)
    return status;
  *value = byte != 0;
  return B_OK;
}

status_t BMessage::AddString(const char* name, const char* string)
{
  if (string == nullptr)
    return B_BAD_VALUE;
  // The + 1 stores the terminator CheckBytes asks for, so "abc" takes 4 bytes and an empty string
  // 1. Passing false lets the strings of a field begun here differ in length.
  return AddData(name, B_STRING_TYPE, string, static_cast<ssize_t>(std::strlen(string) + 1), false);
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
  if (string == nullptr)
    return B_BAD_VALUE;
  const void* data;
  ssize_t size;
  if (status_t status = FindData(name, B_STRING_TYPE, index, &data, &size); status != B_OK)
    return status;
  *string = static_cast<const char*>(data);
  return B_OK;
}

status_t BMessage::FindString(const char* name, int32 index, BString* string) const
{
  if (string == nullptr)
    return B_BAD_VALUE;
  const char* text;
  if (status_t status = FindString(name, index, &text); status != B_OK)
    return status;
  string->SetTo(text);
  return B_OK;
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
  if (string == nullptr)
    return B_BAD_VALUE;
  return ReplaceData(name, B_STRING_TYPE, index, string,
                     static_cast<ssize_t>(std::strlen(string) + 1));
}

// Keeps a copy of the object as the item. For a message that means its code and fields without its
// reply path, as in the copy constructor.
template <typename T>
status_t BMessage::AddObject(const char* name, type_code type, const T* object)
{
  if (name == nullptr || object == nullptr)
    return B_BAD_VALUE;
  Field* field = FieldNamed(name);
  if (field == nullptr) {
    fields.push_back(Field{name, type, false, {}});
    field = &fields.back();
  } else if (field->type != type) {
    return B_BAD_TYPE;
  }
  field->items.emplace_back(*object);
  return B_OK;
}

// std::get would throw if the item held something else. The callers pair type and T, and AddData
// refuses object types, so such fields are filled by AddObject and ReplaceObject alone.
template <typename T>
status_t BMessage::FindObject(const char* name, type_code type, int32 index, T* object) const
{
  if (object == nullptr)
    return B_BAD_VALUE;
  status_t status;
  const Field* field = FieldOfType(name, type, &status);
  if (field == nullptr)
    return status;
  if (index < 0 || static_cast<size_t>(index) >= field->items.size())
    return B_BAD_INDEX;
  *object = std::get<T>(field->items[static_cast<size_t>(index)]);
  return B_OK;
}

template <typename T>
status_t BMessage::ReplaceObject(const char* name, type_code type, int32 index, const T* object)
{
  if (object == nullptr)
    return B_BAD_VALUE;
  status_t status;
  auto* field = const_cast<Field*>(FieldOfType(name, type, &status));
  if (field == nullptr)
    return status;
  if (index < 0 || static_cast<size_t>(index) >= field->items.size())
    return B_BAD_INDEX;
  field->items[static_cast<size_t>(index)] = *object;
  return B_OK;
}

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
  return AddObject(name, B_MESSAGE_TYPE, message);
}

// On success message takes on the nested code and fields but keeps its own reply path, as the
// assignment operator does.
status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
  return FindObject(name, B_MESSAGE_TYPE, index, message);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
  return ReplaceObject(name, B_MESSAGE_TYPE, index, message);
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
  return AddObject(name, B_REF_TYPE, ref);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
  return FindObject(name, B_REF_TYPE, index, ref);
}

status_t BMessage::ReplaceRef(const char* name, int32 index, const entry_ref* ref)
{
  return ReplaceObject(name, B_REF_TYPE, index, ref);
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
  return AddValue(name, B_INT32_TYPE, value);
}

// Without an index the first item is meant, here and in the other short forms below.
status_t BMessage::FindInt32(const char* name, int32* value) const
{
  return FindInt32(name, 0, value);
}

// The type must match exactly: nothing is narrowed or widened, so an int64 field gives B_BAD_TYPE.
status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
  return FindValue(name, B_INT32_TYPE, index, value);
}

status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
  return ReplaceInt32(name, 0, value);
}

// Fails with B_NAME_NOT_FOUND or B_BAD_INDEX rather than adding an item that is not there.
status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
  return ReplaceValue(name, B_INT32_TYPE, index, value);
}

status_t BMessage::AddInt64(const char* name, int64 value)
{
  return AddValue(name, B_INT64_TYPE, value);
}

status_t BMessage::FindInt64(const char* name, int64* value) const
{
  return FindInt64(name, 0, value);
}

status_t BMessage::FindInt64(const char* name, int32 index, int64* value) const
{
  return FindValue(name, B_INT64_TYPE, index, value);
}

status_t BMessage::ReplaceInt64(const char* name, int64 value)
{
  return ReplaceInt64(name, 0, value);
}

status_t BMessage::ReplaceInt64(const char* name, int32 index, int64 value)
{
  return ReplaceValue(name, B_INT64_TYPE, index, value);
}

status_t BMessage::AddBool(const char* name, bool value)
{
  // Goes in as a uint8 of 0 or 1, the one-byte form that FixedSizeOf demands and FindBool reads
  // back.
  return AddValue(name, B_BOOL_TYPE, ByteOf(value));
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
  return FindBool(name, 0, value);
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
  return ReplaceBool(name, 0, value);
}

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
  return ReplaceValue(name, B_BOOL_TYPE, index, ByteOf(value));
}

status_t BMessage::AddFloat(const char* name, float value)
{
  return AddValue(name, B_FLOAT_TYPE, value);
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
  return FindFloat(name, 0, value);
}

status_t BMessage::FindFloat(const char* name, int32 index, float* value) const
{
  return FindValue(name, B_FLOAT_TYPE, index, value);
}

status_t BMessage::ReplaceFloat(const char* name, float value)
{
  return ReplaceFloat(name, 0, value);
}

status_t BMessage::ReplaceFloat(const char* name, int32 index, float value)
{
  return ReplaceValue(name, B_FLOAT_TYPE, index, value);
}

status_t BMessage::AddDouble(const char* name, double value)
{
  return AddValue(name, B_DOUBLE_TYPE, value);
}

status_t BMessage::FindDouble(const char* name, double* value) const
{
  return FindDouble(name, 0, value);
}

status_t BMessage::FindDouble(const char* name, int32 index, double* value) const
{
  return FindValue(name, B_DOUBLE_TYPE, index, value);
}

status_t BMessage::ReplaceDouble(const char* name, double value)
{
  return ReplaceDouble(name, 0, value);
}

status_t BMessage::ReplaceDouble(const char* name, int32 index, double value)
{
  return ReplaceValue(name, B_DOUBLE_TYPE, index, value);
}

// Stores the address alone. The object behind it is neither copied nor kept alive, so it must live
// until whoever finds the pointer has finished with it.
status_t BMessage::AddPointer(const char* name, const void* pointer)
{
  return AddValue(name, B_POINTER_TYPE, pointer);
}

status_t BMessage::FindPointer(const char* name, void** pointer) const
{
  return FindPointer(name, 0, pointer);
}

status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const
{
  return FindValue(name, B_POINTER_TYPE, index, pointer);
}

status_t BMessage::ReplacePointer(const char* name, const void* pointer)
{
  return ReplacePointer(name, 0, pointer);
}

status_t BMessage::ReplacePointer(const char* name, int32 index, const void* pointer)
{
  return ReplaceValue(name, B_POINTER_TYPE, index, pointer);
}

status_t BMessage::AddPoint(const char* name, BPoint point)
{
  return AddValue(name, B_POINT_TYPE, point);
}

status_t BMessage::FindPoint(const char* name, BPoint* point) const
{
  return FindPoint(name, 0, point);
}

status_t BMessage::FindPoint(const char* name, int32 index, BPoint* point) const
{
  return FindValue(name, B_POINT_TYPE, index, point);
}

status_t BMessage::ReplacePoint(const char* name, BPoint point)
{
  return ReplacePoint(name, 0, point);
}

status_t BMessage::ReplacePoint(const char* name, int32 index, BPoint point)
{
  return ReplaceValue(name, B_POINT_TYPE, index, point);
}

status_t BMessage::AddRect(const char* name, BRect rect)
{
  return AddValue(name, B_RECT_TYPE, rect);
}

status_t BMessage::FindRect(const char* name, BRect* rect) const
{
  return FindRect(name, 0, rect);
}

status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const
{
  return FindValue(name, B_RECT_TYPE, index, rect);
}

status_t BMessage::ReplaceRect(const char* name, BRect rect)
{
  return ReplaceRect(name, 0, rect);
}

status_t BMessage::ReplaceRect(const char* name, int32 index, BRect rect)
{
  return ReplaceValue(name, B_RECT_TYPE, index, rect);
}

// Ends in the strlen of the C string overload, so text after an embedded zero byte is not stored.
status_t BMessage::AddString(const char* name, const BString& string)
{
  return AddString(name, string.String());
}

status_t BMessage::FindString(const char* name, const char** string) const
{
  return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, BString* string) const
{
  return FindString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
  return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, const BString& string)
{
  return ReplaceString(name, 0, string.String());
}

status_t BMessage::ReplaceString(const char* name, int32 index, const BString& string)
{
  return ReplaceString(name, index, string.String());
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
  return FindMessage(name, 0, message);
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
  return ReplaceMessage(name, 0, message);
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
  return FindRef(name, 0, ref);
}

status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref)
{
  return ReplaceRef(name, 0, ref);
}

void BMessage::PrintToStream() const { Print(0); }

// The opening gets no indent, because a nested message continues the line that begins with its
// field's name. Items stand two further in and the closing brace returns to indent: at 0, items
// have 2 spaces, those of a nested message 4, and its brace 2.
void BMessage::Print(int indent) const
{
  std::printf("BMessage(%s) {\n", CodeText(what).c_str());
  for (const Field& field : fields) {
    for (size_t i = 0; i < field.items.size(); ++i) {
      std::printf("%*s%s[%zu] = ", indent + 2, "", field.name.c_str(), i);
      const auto& item = field.items[i];
      // The variant's alternative picks the output, so what reaches PrintItem is bytes.
      if (const auto* message = std::get_if<BMessage>(&item))
        message->Print(indent + 2);
      else if (const auto* ref = std::get_if<entry_ref>(&item))
        std::printf("entry_ref(device %ju, folder %ju, \"%s\")\n",
                    static_cast<uintmax_t>(ref->device), static_cast<uintmax_t>(ref->directory),
                    ref->name);
      else
        PrintItem(field.type, std::get<Bytes>(item));
    }
  }
  std::printf("%*s}\n", indent, "");
}
