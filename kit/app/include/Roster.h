#pragma once

// What the system knows of a running application.

#include "AppDefs.h"
#include "Entry.h"
#include "SupportDefs.h"

struct app_info {
  thread_id thread = B_BAD_THREAD_ID;   // the one running its loop; none before Run
  entry_ref ref;                        // the program file
  char signature[B_MIME_TYPE_LENGTH] = {};
};
