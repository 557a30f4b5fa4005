/*
 * Gives the BClipboard objects of one name in the process the same content, and offers the text of
 * the one named "system" to the desktop. Lock copies the shared content into the object's own
 * data, Clear and the caller edit that copy, and Commit writes it back; Unlock without Commit
 * drops the edits. Two locks are at work: the users' lock spans a whole edit, while contentLock is
 * held just for a copy or a clear, so the display thread can empty the content without waiting for
 * a user to finish.
 */
#include "Clipboard.h"

#include <map>
#include <mutex>
#include <string>

#include "AppServerPort.h"
#include "Locker.h"
#include "TypeConstants.h"

namespace {

constexpr char systemName[] = "system";

} // namespace

struct BClipboard::Shared {
  explicit Shared(const char* name) : name(name) {}

  const BString name;
  BLocker lock; // the clipboard's, between Lock and Unlock of its users

  std::mutex contentLock; // guards content and generation
  BMessage content;
  uint64 generation = 0; // commits so far
};

// The map keeps a reference to each Shared, so the content outlives the last BClipboard of its
// name.
std::shared_ptr<BClipboard::Shared> BClipboard::Named(const char* name)
{
  static std::mutex registryLock; // guards clipboards
  static std::map<std::string, std::shared_ptr<BClipboard::Shared>> clipboards;
  std::scoped_lock guard(registryLock);
  std::shared_ptr<BClipboard::Shared>& found = clipboards[name];
  if (found == nullptr)
    found = std::make_shared<BClipboard::Shared>(name);
  return found;
}

namespace {

// The text the desktop is offered for content: its "text/plain" bytes up
// to the first NUL; null when it has none.
std::shared_ptr<const BString> DesktopText(const BMessage& content)
{
  const void* bytes = nullptr;
  ssize_t size = 0;
  if (content.FindData("text/plain", B_MIME_TYPE, &bytes, &size) != B_OK)
    return nullptr;
  const auto* text = static_cast<const char*>(bytes);
  ssize_t length = 0;
  while (length < size && text[length] != '\0')
    ++length;
  return std::make_shared<const BString>(text, static_cast<int32>(length));
}

} // namespace

BClipboard::BClipboard(const char* name)
  : shared(Named(name != nullptr ? name : systemName))
{
}

BClipboard::~BClipboard()
{
  while (locks > 0)
    Unlock();
}

const char* BClipboard::Name() const
{
  return shared->name.String();
}

bool BClipboard::Lock()
{
  shared->lock.Lock();
  // Only the outermost Lock copies: a nested one must not overwrite edits in progress.
  if (locks++ == 0) {
    std::scoped_lock guard(shared->contentLock);
    data = std::make_unique<BMessage>(shared->content);
  }
  return true;
}

void BClipboard::Unlock()
{
  if (locks == 0)
    return;
  // Done before the lock is given up, since another thread may use this same object next.
  if (--locks == 0)
    data.reset();
  shared->lock.Unlock();
}

bool BClipboard::IsLocked() const
{
  return locks > 0 && shared->lock.IsLocked();
}

status_t BClipboard::Clear()
{
  if (!IsLocked())
    return B_NOT_ALLOWED;
  data->MakeEmpty();
  return B_OK;
}

status_t BClipboard::Commit()
{
  if (!IsLocked())
    return B_NOT_ALLOWED;
  uint64 committed = 0;
  {
    std::scoped_lock guard(shared->contentLock);
    shared->content = *data;
    committed = ++shared->generation;
  }
  if (shared->name != systemName)
    return B_OK;
  // Another program taking the desktop's clipboard empties ours, unless we
  // committed again since.
  std::weak_ptr<Shared> weak = shared;
  // After commit 3, a loss empties the content if generation is still 3; if commit 4 came first, 4
  // differs from 3 and the newer content stays.
  app_server_port().SetClipboard(DesktopText(*data), [weak, committed] {
    std::shared_ptr<Shared> lost = weak.lock();
    if (lost == nullptr)
      return;
    std::scoped_lock guard(lost->contentLock);
    if (lost->generation == committed)
      lost->content.MakeEmpty();
  });
  return B_OK;
}

status_t BClipboard::Revert()
{
  if (!IsLocked())
    return B_NOT_ALLOWED;
  std::scoped_lock guard(shared->contentLock);
  *data = shared->content;
  return B_OK;
}

BMessage* BClipboard::Data() const
{
  return IsLocked() ? data.get() : nullptr;
}
