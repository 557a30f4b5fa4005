#include "Application.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

#include "AppDefs.h"
#include "AppServerPort.h"
#include "Entry.h"
#include "HandlerRegistry.h"
#include "Message.h"
#include "Messenger.h"
#include "MimeType.h"
#include "ThreadId.h"
#include "WindowIcon.h"

BApplication* be_app = nullptr;

namespace {

// Asks the application, from any thread, to quit without asking its own
// QuitRequested.
constexpr uint32 kQuitApplication = '_aqt';

// "application/" and a subtype of MIME token characters, case aside.
bool IsApplicationSignature(const char* signature)
{
  constexpr char supertype[] = "application/";
  return BMimeType::IsValid(signature) &&
         strncasecmp(signature, supertype, sizeof supertype - 1) == 0;
}

// The program file's path, from /proc/self/exe.
status_t GetProgramPath(char (&path)[PATH_MAX])
{
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length < 0)
    return status_from_errno(errno);
  if (static_cast<size_t>(length) == sizeof path)
    return B_NAME_TOO_LONG;
  path[length] = '\0';
  return B_OK;
}

// Opens the display for the calling thread, or ends the program saying why.
void OpenDisplay(const char* signature)
{
  BString whyNot;
  if (app_server_port().Open(whyNot) == B_OK)
    return;
  char path[PATH_MAX];
  const char* program = signature;
  if (GetProgramPath(path) == B_OK) {
    const char* slash = std::strrchr(path, '/');
    program = slash != nullptr ? slash + 1 : path;
  }
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", program, whyNot.String());
  // Window threads may be running already, so the static objects they use
  // must not be destroyed under them: leave without exit's clean-up.
  std::_Exit(EXIT_FAILURE);
}

} // namespace

BApplication::BApplication(const char* signature) : BApplication(signature, nullptr) {}

BApplication::BApplication(const char* signature, status_t* error)
    : BLooper("application"), signature(signature)
{
  if (be_app != nullptr) {
    std::fprintf(stderr, "BApplication \"%s\": a second application while \"%s\" exists\n",
                 Signature(), be_app->Signature());
    std::abort();
  }
  be_app = this;
  initStatus = IsApplicationSignature(signature) ? B_OK : B_BAD_VALUE;
  if (error != nullptr)
    *error = initStatus;
  HandlerRegistry::Get().SetApplication(BMessenger(this));
  // The MIME database finds the application's icons in its program file.
  app_info info;
  if (initStatus == B_OK && GetAppInfo(&info) == B_OK)
    (void)BMimeType(signature).SetAppHint(&info.ref);
  // Every window of the application shows the program's icon.
  app_server_port().SetIcon(program_window_icon());
}

BApplication::~BApplication()
{
  HandlerRegistry::Get().SetApplication(BMessenger());
  be_app = nullptr;
}

thread_id BApplication::Run()
{
  if (initStatus != B_OK)
    return initStatus;
  if (Thread() != B_BAD_THREAD_ID)
    return B_BUSY;
  if (status_t status = PostMessageFirst(B_READY_TO_RUN); status != B_OK)
    return status;
  OpenDisplay(Signature());
  // Start-up frees much of what it allocated (parsing the font
  // configuration and the input method's compose table); without this
  // the allocator keeps those pages for the life of the process.
  malloc_trim(0);
  // From here a post wakes the display's wait; one made before is queued,
  // and WaitForWork sees it.
  SetWakeHook([] { app_server_port().Wake(); });
  RunLoop();
  SetWakeHook(nullptr);
  app_server_port().Close();
  return Thread();
}

void BApplication::Quit()
{
  if (Thread() != CurrentThreadId()) {
    static_cast<void>(PostMessage(kQuitApplication));
    return;
  }
  StartQuitting();
}

bool BApplication::QuitRequested() { return true; }

void BApplication::ReadyToRun() {}

status_t BApplication::GetAppInfo(app_info* info) const
{
  if (info == nullptr)
    return B_BAD_VALUE;
  char program[PATH_MAX];
  if (status_t status = GetProgramPath(program); status != B_OK)
    return status;
  entry_ref ref;
  if (status_t status = get_ref_for_path(program, &ref); status != B_OK)
    return status;
  info->thread = Thread();
  info->ref = ref;
  std::strncpy(info->signature, Signature(), sizeof info->signature - 1);
  info->signature[sizeof info->signature - 1] = '\0';
  return B_OK;
}

void BApplication::SetCursor(const BCursor* cursor, bool sync)
{
  if (cursor == nullptr || cursor->InitCheck() != B_OK)
    return;
  if (cursor->IsStandard()) {
    app_server_port().SetCursor(SystemCursor::Arrow, sync);
    return;
  }
  CursorBitmap bitmap;
  std::memcpy(bitmap.image, cursor->Image(), sizeof bitmap.image);
  std::memcpy(bitmap.mask, cursor->Mask(), sizeof bitmap.mask);
  bitmap.hotX = cursor->HotSpotX();
  bitmap.hotY = cursor->HotSpotY();
  app_server_port().SetCursor(bitmap, sync);
}

void BApplication::SetCursor(const void* cursorData)
{
  const BCursor cursor(cursorData);
  SetCursor(&cursor, false);
}

void BApplication::WaitForWork(bigtime_t deadline)
{
  // With a message waiting the display is only polled, so that it is
  // served between any two messages however full the queue.
  app_server_port().WaitForEvents(IsMessageWaiting() ? 0 : deadline);
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
  if (handler != this) {
    BLooper::DispatchMessage(message, handler);
    return;
  }
  switch (message->what) {
  case B_READY_TO_RUN:
    ReadyToRun();
    return;
  case kQuitApplication:
    StartQuitting();
    return;
  case kLooperThreadEnded:
    EndIfDone();
    return;
  case B_REPLY:
    // A looper that refused to quit keeps the application running.
    if (message->IsReply() && message->Previous()->what == B_QUIT_REQUESTED) {
      bool agreed = true;
      if (message->FindBool("result", &agreed) == B_OK && !agreed)
        quitting = false;
      return;
    }
    break;
  default:
    break;
  }
  BLooper::DispatchMessage(message, handler);
}

void BApplication::StartQuitting()
{
  // Asking again while the answers come would ask a looper that refuses
  // for ever if it also asks the application to quit.
  if (quitting)
    return;
  quitting = true;
  for (const BMessenger& looper : HandlerRegistry::Get().RunningLoopers()) {
    // A looper that is already gone needs no asking.
    static_cast<void>(looper.SendMessage(B_QUIT_REQUESTED, this));
  }
  EndIfDone();
}

void BApplication::EndIfDone()
{
  if (quitting && HandlerRegistry::Get().RunningLoopers().empty())
    EndLoop();
}
