#pragma once

// A clipboard: a message that programs put data into for others to take.
// The clipboard named "system" is the desktop's: what is committed to it is
// offered to every program, its "text/plain" field (B_MIME_TYPE data, the
// text with or without its terminating NUL) as the desktop's text, and it
// stays offered while the program runs, until another program puts
// something on the desktop's clipboard, which empties ours. Clipboards of
// other names are shared by the objects of this process alone.
//
// Every object of one name shares one clipboard and one lock, so that
// threads take turns. Data, Clear, Commit and Revert need the lock.

#include <memory>

#include "Message.h"
#include "SupportDefs.h"

class BClipboard {
public:
  explicit BClipboard(const char* name);
  // Releases the lock as often as this object still holds it.
  ~BClipboard();
  BClipboard(const BClipboard&) = delete;
  BClipboard& operator=(const BClipboard&) = delete;

  const char* Name() const;

  // Blocks until the calling thread holds the clipboard; recursive. The
  // first lock loads Data with what the clipboard holds now. Always true.
  bool Lock();
  void Unlock();
  bool IsLocked() const;

  // Empties Data.
  [[nodiscard]] status_t Clear();
  // Makes Data what the clipboard holds, and for "system" what the desktop
  // is offered.
  [[nodiscard]] status_t Commit();
  // Data back to what the clipboard holds.
  [[nodiscard]] status_t Revert();
  // The message to read or fill while locked; null otherwise.
  BMessage* Data() const;

private:
  struct Shared;
  // The clipboard of that name, made on first use; it lasts as long as the
  // process.
  static std::shared_ptr<Shared> Named(const char* name);

  std::shared_ptr<Shared> shared;
  std::unique_ptr<BMessage> data; // while locked
  int32 locks = 0;                // levels this object holds
};
