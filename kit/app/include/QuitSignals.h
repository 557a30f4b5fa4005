#pragma once

// Ending the program from outside as its user would: SIGTERM, SIGINT and
// SIGHUP (a desktop logging out, Ctrl+C in a terminal) ask the application
// to quit with B_QUIT_REQUESTED, as closing its last window does, so that
// the windows are asked and destroyed and Run returns. A second signal, or
// one that comes while there is no application to ask, ends the process at
// once, as the signal does by default.
//
// No handler runs in signal context: the three signals are blocked in
// every thread and one thread of the kit's own takes them with
// sigwaitinfo, so it may post messages and take locks.

#include "SupportDefs.h"

// Blocks the signals in the calling thread and starts the thread that
// takes them. Call it from main before anything starts a thread, since
// threads inherit the calling thread's signal mask: a thread started
// earlier could take a signal itself and be ended by it. Once per process;
// a second call does nothing. B_ERROR when the thread cannot start.
[[nodiscard]] status_t quit_on_signals();
