#pragma once

// What the system knows of running applications, and the programs the
// desktop prefers for a kind of data.

#include "AppDefs.h"
#include "Entry.h"
#include "SupportDefs.h"

// A started program: its process id.
using team_id = int32;

struct app_info {
  thread_id thread = B_BAD_THREAD_ID;   // the one running its loop; none before Run
  entry_ref ref;                        // the program file
  char signature[B_MIME_TYPE_LENGTH] = {};
};

// The programs the desktop prefers are its default handlers (mimeapps.list
// and the desktop entries, as GIO reads them). The kinds of link map to the
// handler of their URI scheme: "text/html" to http's, falling back to the
// handler of "text/html" itself, and "text/x-email" to mailto's; any other
// MIME type (an ftp link's "x-scheme-handler/ftp" among them) to its own
// handler. A handler that cannot be given URIs counts as none.
//
// Any thread.
class BRoster {
public:
  BRoster() = default;
  BRoster(const BRoster&) = delete;
  BRoster& operator=(const BRoster&) = delete;

  // The program file of the preferred handler of mimeType: its executable
  // as the desktop entry names it, found on the PATH when it is a bare
  // name, with a final symbolic link not followed. B_BAD_VALUE for a null
  // argument; B_LAUNCH_FAILED_NO_PREFERRED_APP when there is no handler;
  // B_ENTRY_NOT_FOUND when its executable cannot be found.
  [[nodiscard]] status_t FindApp(const char* mimeType, entry_ref* app) const;

  // Starts the preferred handler of mimeType with the argc URIs of args as
  // its arguments, each exactly one argument, never through a shell. It
  // reads from /dev/null and writes its output to our standard error, so
  // that it cannot mix into the program's standard output. Returns B_OK
  // once the program has been started, with its process id in team when
  // given; the program is never this process's child, so it is never left
  // a zombie. B_BAD_VALUE for a null type or args, or a negative argc;
  // B_LAUNCH_FAILED_NO_PREFERRED_APP when there is no handler;
  // B_LAUNCH_FAILED when it cannot be started. Handlers are started anew
  // each time, so B_ALREADY_RUNNING never comes.
  [[nodiscard]] status_t Launch(const char* mimeType, int argc, const char* const* args,
                                team_id* team = nullptr) const;
};

// The process's roster. Never null.
extern const BRoster* const be_roster;
