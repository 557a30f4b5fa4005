#pragma once

// Message codes the kits send and understand, and the constants that go with
// them. The kit's own codes are lower-case four-character constants, so they
// never meet an application's codes, which are upper-case by convention
// ('QUIT', 'ADD'). B_COPY_TARGET keeps the value the drop protocol fixes.

#include <limits>

#include "SupportDefs.h"

enum : uint32 {
  // Application and loopers.
  B_QUIT_REQUESTED = 'qreq', // asks a looper (or the application) to quit
  B_READY_TO_RUN = 'redy',   // the application's first message
  B_PULSE = 'puls',

  // Input, posted by the display to the window concerned.
  B_MOUSE_DOWN = 'mdwn',
  B_MOUSE_UP = 'mupp',
  B_MOUSE_MOVED = 'mmov',
  B_MOUSE_WHEEL_CHANGED = 'mwhl',
  B_KEY_DOWN = 'kdwn',
  B_KEY_UP = 'kupp',
  B_MODIFIERS_CHANGED = 'kmod',

  // Window changes.
  B_WINDOW_RESIZED = 'wsiz',
  B_WINDOW_MOVED = 'wmov',
  B_WINDOW_ACTIVATED = 'wact',

  // Data exchange and drag and drop.
  B_SIMPLE_DATA = 'data',
  B_COPY_TARGET = 'DDCP',

  // Replies.
  B_REPLY = 'rply',
  B_NO_REPLY = 'nrpl',               // the message was deleted unanswered
  B_MESSAGE_NOT_UNDERSTOOD = 'nund', // no handler knew what to do with it
};

// A timeout that never expires.
inline constexpr bigtime_t B_INFINITE_TIMEOUT = std::numeric_limits<bigtime_t>::max();

// B_MIME_TYPE_LENGTH, the room for a signature, comes from the storage kit.
#include "MimeType.h"
