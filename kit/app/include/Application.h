#pragma once

// The application: the looper whose loop runs in the thread that calls Run,
// the main thread, rather than in a thread of its own. There is one at a
// time, and be_app points to it, from its construction to its deletion.
//
// Quitting. B_QUIT_REQUESTED to the application asks its QuitRequested;
// when that agrees, the application quits: it asks every looper that runs a
// thread of its own (its windows) to quit, by B_QUIT_REQUESTED, so each one's
// QuitRequested decides in its own thread, and Run returns once the last
// looper thread has ended. A looper that refuses stops the quitting, and the
// application runs on; those that agreed are gone. Meanwhile the loop keeps
// serving, so a looper that asks its user first (an alert) gets its answer.
// Quit starts the same from any thread. A window that was never shown has no
// thread and is not asked: whoever made it deletes it.
//
// The display. Run opens it and makes the calling thread the display thread:
// between any two messages the loop serves the display (input for the
// windows, their frames, their commands), and it sleeps until either has
// work. Run closes it before it returns. When no display can be opened, the
// program writes one line on standard error, "<program>: cannot open a
// display: <why>", and exits with status 1.

#include "Cursor.h"
#include "Looper.h"
#include "Roster.h"
#include "String.h"
#include "SupportDefs.h"

class BApplication;

// The application, or null while there is none.
extern BApplication* be_app;

class BApplication : public BLooper {
public:
  // signature must be a MIME type "application/<subtype>": otherwise
  // InitCheck (and error, when given) is B_BAD_VALUE and Run returns that at
  // once. A second application while one exists stops the program.
  explicit BApplication(const char* signature);
  BApplication(const char* signature, status_t* error);
  // Delete the application in the thread that ran it, after Run returned
  // (or without Run); be_app is null afterwards. Messages still queued are
  // deleted unhandled.
  ~BApplication() override;

  // Any thread.
  [[nodiscard]] status_t InitCheck() const { return initStatus; }
  const char* Signature() const { return signature.String(); }

  // Runs the loop in the calling thread, B_READY_TO_RUN first, until the
  // application has quit, and returns the thread's id. Once only: B_BUSY
  // for a second call; the InitCheck error for a bad signature.
  thread_id Run() override;
  // See "Quitting" above. Any thread; before Run, Run then quits after
  // ReadyToRun. The application is never deleted by quitting.
  void Quit() override;
  // Asked in the application's thread when B_QUIT_REQUESTED reaches it; the
  // default agrees.
  bool QuitRequested() override;
  // Called in the application's thread as the first message is handled.
  virtual void ReadyToRun();

  // The application's thread, signature, and its program file
  // (/proc/self/exe). B_BAD_VALUE for a null info; an error of the storage
  // kit when the program file cannot be named; info is then left as it was.
  // Any thread.
  [[nodiscard]] status_t GetAppInfo(app_info* info) const;

  // Shows the cursor over the application's windows; a null cursor, or one
  // that InitCheck refuses, changes nothing. With sync the call returns once
  // the cursor is on the screen (at once while Run is not serving the
  // display), so the application's thread must not wait for the caller
  // meanwhile, by locking it or by a synchronous message. Any thread.
  void SetCursor(const BCursor* cursor, bool sync = true);
  // The same from 68 bytes of cursor data (such as B_HAND_CURSOR), without
  // waiting.
  void SetCursor(const void* cursorData);

protected:
  // Handles the application's own messages (B_READY_TO_RUN, the answers of
  // loopers it asked to quit, the news of a looper thread's end) and passes
  // everything else to BLooper's. An override calls it for what it does not
  // handle itself.
  void DispatchMessage(BMessage* message, BHandler* handler) override;
  // Serves the display until a message waits, WakeUp is called or deadline
  // passes.
  void WaitForWork(bigtime_t deadline) override;

private:
  // Application thread.
  void StartQuitting();
  void EndIfDone();

  const BString signature;
  status_t initStatus = B_OK;
  bool quitting = false; // application thread only
};
