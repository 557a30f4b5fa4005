#pragma once

// A message: a 32-bit code and named fields. A field holds one or more items,
// all of one type; items are counted from 0 in the order they were added.
//
// Find calls fail with B_NAME_NOT_FOUND for a missing field, B_BAD_TYPE when
// the field holds another type, B_BAD_INDEX past its last item and
// B_BAD_VALUE for a null name or out-pointer; on failure the out-value is
// left as it was. Adding an item of another type to an existing field fails
// with B_BAD_TYPE. The numeric, point, rect and pointer types are fixed-size;
// raw data chooses when its field is created, and every item of a fixed-size
// field must have the size of the first (B_BAD_VALUE otherwise).
//
// A message belongs to one thread at a time: nothing in it is locked.
// Pointers that Find gives into a message stay valid until that field is
// changed or the message is deleted.
//
// A message that a looper delivers also knows how its sender wants to be
// answered: by a reply to a handler it named, or to the sender itself,
// waiting in a synchronous BMessenger::SendMessage. That knowledge belongs
// to the delivered message alone: copies take only the code and the fields.

#include <sys/types.h>

#include <memory>
#include <vector>

#include "Entry.h"
#include "Messenger.h"
#include "Point.h"
#include "Rect.h"
#include "String.h"
#include "SupportDefs.h"
#include "TypeConstants.h"

class BHandler;
class ReplySlot;

class BMessage {
public:
  BMessage();
  explicit BMessage(uint32 what);
  // Copies the code and the fields, nested messages included.
  BMessage(const BMessage& other);
  BMessage& operator=(const BMessage& other);
  // A sender still waiting for an answer gets B_NO_REPLY.
  ~BMessage();

  uint32 what = 0;

  // The type and item count of a field.
  [[nodiscard]] status_t GetInfo(const char* name, type_code* type, int32* count = nullptr) const;
  // The type of a field and whether its items are fixed-size.
  [[nodiscard]] status_t GetInfo(const char* name, type_code* type, bool* fixedSize) const;
  // The index-th field of the given type (B_ANY_TYPE: of any type), in the
  // order the fields were created; B_BAD_INDEX past the last. name points
  // into the message.
  [[nodiscard]] status_t GetInfo(type_code type, int32 index, const char** name,
                                 type_code* typeFound, int32* count = nullptr) const;
  // Fields of the given type, or of any type for B_ANY_TYPE.
  int32 CountNames(type_code type) const;
  // True when the field exists, holds the type (any for B_ANY_TYPE) and has
  // an item at index.
  bool HasData(const char* name, type_code type = B_ANY_TYPE, int32 index = 0) const;
  bool IsEmpty() const;
  // Removes every field; the code stays.
  void MakeEmpty();
  [[nodiscard]] status_t RemoveName(const char* name);
  // Removes one item; a field left without items is removed with it.
  [[nodiscard]] status_t RemoveData(const char* name, int32 index = 0);

  // Writes the code and every field to standard output, for debugging.
  void PrintToStream() const;

  // Replies. A message is answered once: a second SendReply fails with
  // B_NOT_ALLOWED, and one whose sender wants no answer fails with
  // B_BAD_PORT_ID. The reply is a copy of reply whose own replies go to
  // replyTo; it goes to the waiting sender, or else to the return address.
  [[nodiscard]] status_t SendReply(uint32 command, BHandler* replyTo = nullptr);
  [[nodiscard]] status_t SendReply(const BMessage* reply, BHandler* replyTo = nullptr);
  // A sender waits for the answer, which has not been sent yet.
  bool IsSourceWaiting() const;
  // The handler the sender named for replies; an invalid messenger when none.
  BMessenger ReturnAddress() const;
  // Whether this message answers another, and that one (its code and
  // fields), or null.
  bool IsReply() const { return previous != nullptr; }
  const BMessage* Previous() const { return previous.get(); }

  // Raw data. Strings are data of B_STRING_TYPE whose bytes end with their
  // terminating NUL; the numeric types must have their own size. Nested
  // messages and entry_refs are objects, not bytes: B_MESSAGE_TYPE and
  // B_REF_TYPE fail with B_BAD_TYPE here; use their own calls.
  [[nodiscard]] status_t AddData(const char* name, type_code type, const void* data,
                                 ssize_t size, bool fixedSize = true);
  [[nodiscard]] status_t FindData(const char* name, type_code type, int32 index,
                                  const void** data, ssize_t* size) const;
  [[nodiscard]] status_t FindData(const char* name, type_code type, const void** data,
                                  ssize_t* size) const
  {
    return FindData(name, type, 0, data, size);
  }
  [[nodiscard]] status_t ReplaceData(const char* name, type_code type, int32 index,
                                     const void* data, ssize_t size);
  [[nodiscard]] status_t ReplaceData(const char* name, type_code type, const void* data,
                                     ssize_t size)
  {
    return ReplaceData(name, type, 0, data, size);
  }

  [[nodiscard]] status_t AddInt32(const char* name, int32 value);
  [[nodiscard]] status_t FindInt32(const char* name, int32* value) const;
  [[nodiscard]] status_t FindInt32(const char* name, int32 index, int32* value) const;
  [[nodiscard]] status_t ReplaceInt32(const char* name, int32 value);
  [[nodiscard]] status_t ReplaceInt32(const char* name, int32 index, int32 value);

  [[nodiscard]] status_t AddInt64(const char* name, int64 value);
  [[nodiscard]] status_t FindInt64(const char* name, int64* value) const;
  [[nodiscard]] status_t FindInt64(const char* name, int32 index, int64* value) const;
  [[nodiscard]] status_t ReplaceInt64(const char* name, int64 value);
  [[nodiscard]] status_t ReplaceInt64(const char* name, int32 index, int64 value);

  // Booleans are stored as one byte; any non-zero byte reads as true.
  [[nodiscard]] status_t AddBool(const char* name, bool value);
  [[nodiscard]] status_t FindBool(const char* name, bool* value) const;
  [[nodiscard]] status_t FindBool(const char* name, int32 index, bool* value) const;
  [[nodiscard]] status_t ReplaceBool(const char* name, bool value);
  [[nodiscard]] status_t ReplaceBool(const char* name, int32 index, bool value);

  [[nodiscard]] status_t AddFloat(const char* name, float value);
  [[nodiscard]] status_t FindFloat(const char* name, float* value) const;
  [[nodiscard]] status_t FindFloat(const char* name, int32 index, float* value) const;
  [[nodiscard]] status_t ReplaceFloat(const char* name, float value);
  [[nodiscard]] status_t ReplaceFloat(const char* name, int32 index, float value);

  [[nodiscard]] status_t AddDouble(const char* name, double value);
  [[nodiscard]] status_t FindDouble(const char* name, double* value) const;
  [[nodiscard]] status_t FindDouble(const char* name, int32 index, double* value) const;
  [[nodiscard]] status_t ReplaceDouble(const char* name, double value);
  [[nodiscard]] status_t ReplaceDouble(const char* name, int32 index, double value);

  // Pointers travel as values: the message never follows or frees them.
  [[nodiscard]] status_t AddPointer(const char* name, const void* pointer);
  [[nodiscard]] status_t FindPointer(const char* name, void** pointer) const;
  [[nodiscard]] status_t FindPointer(const char* name, int32 index, void** pointer) const;
  [[nodiscard]] status_t ReplacePointer(const char* name, const void* pointer);
  [[nodiscard]] status_t ReplacePointer(const char* name, int32 index, const void* pointer);

  [[nodiscard]] status_t AddPoint(const char* name, BPoint point);
  [[nodiscard]] status_t FindPoint(const char* name, BPoint* point) const;
  [[nodiscard]] status_t FindPoint(const char* name, int32 index, BPoint* point) const;
  [[nodiscard]] status_t ReplacePoint(const char* name, BPoint point);
  [[nodiscard]] status_t ReplacePoint(const char* name, int32 index, BPoint point);

  [[nodiscard]] status_t AddRect(const char* name, BRect rect);
  [[nodiscard]] status_t FindRect(const char* name, BRect* rect) const;
  [[nodiscard]] status_t FindRect(const char* name, int32 index, BRect* rect) const;
  [[nodiscard]] status_t ReplaceRect(const char* name, BRect rect);
  [[nodiscard]] status_t ReplaceRect(const char* name, int32 index, BRect rect);

  // Strings are copied with their terminating NUL; a null string fails with
  // B_BAD_VALUE.
  [[nodiscard]] status_t AddString(const char* name, const char* string);
  [[nodiscard]] status_t AddString(const char* name, const BString& string);
  [[nodiscard]] status_t FindString(const char* name, const char** string) const;
  [[nodiscard]] status_t FindString(const char* name, int32 index, const char** string) const;
  [[nodiscard]] status_t FindString(const char* name, BString* string) const;
  [[nodiscard]] status_t FindString(const char* name, int32 index, BString* string) const;
  [[nodiscard]] status_t ReplaceString(const char* name, const char* string);
  [[nodiscard]] status_t ReplaceString(const char* name, int32 index, const char* string);
  [[nodiscard]] status_t ReplaceString(const char* name, const BString& string);
  [[nodiscard]] status_t ReplaceString(const char* name, int32 index, const BString& string);

  // Nested messages are copied in and out whole.
  [[nodiscard]] status_t AddMessage(const char* name, const BMessage* message);
  [[nodiscard]] status_t FindMessage(const char* name, BMessage* message) const;
  [[nodiscard]] status_t FindMessage(const char* name, int32 index, BMessage* message) const;
  [[nodiscard]] status_t ReplaceMessage(const char* name, const BMessage* message);
  [[nodiscard]] status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);

  [[nodiscard]] status_t AddRef(const char* name, const entry_ref* ref);
  [[nodiscard]] status_t FindRef(const char* name, entry_ref* ref) const;
  [[nodiscard]] status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
  [[nodiscard]] status_t ReplaceRef(const char* name, const entry_ref* ref);
  [[nodiscard]] status_t ReplaceRef(const char* name, int32 index, const entry_ref* ref);

private:
  friend class BLooper;
  friend class BMessenger;
  struct Field;

  // Takes over how other is to be answered, and what it answers.
  void TakeDelivery(BMessage& other);

  // The object items: nested messages and refs.
  template <typename T>
  status_t AddObject(const char* name, type_code type, const T* object);
  template <typename T>
  status_t FindObject(const char* name, type_code type, int32 index, T* object) const;
  template <typename T>
  status_t ReplaceObject(const char* name, type_code type, int32 index, const T* object);

  // The fixed-size items, as their own bytes.
  template <typename T>
  status_t AddValue(const char* name, type_code type, const T& value);
  template <typename T>
  status_t FindValue(const char* name, type_code type, int32 index, T* value) const;
  template <typename T>
  status_t ReplaceValue(const char* name, type_code type, int32 index, const T& value);

  void Print(int indent) const;
  // Copies the item's bytes into value, which holds size bytes.
  status_t FindFixed(const char* name, type_code type, int32 index, void* value,
                     size_t size) const;
  // The field called name, or null.
  Field* FieldNamed(const char* name);
  const Field* FieldNamed(const char* name) const;
  // The field called name if it holds type; status says why not otherwise.
  const Field* FieldOfType(const char* name, type_code type, status_t* status) const;

  std::vector<Field> fields;

  // Delivery: set when the message is queued, never copied.
  int64 replyToken = 0;               // the handler for replies; 0 for none
  std::shared_ptr<ReplySlot> waiter;  // the sender waiting, until answered
  std::unique_ptr<BMessage> previous; // in a reply: the message it answers
  bool replied = false;
};
