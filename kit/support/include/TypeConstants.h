/*
 * Gives each kind of value a distinct four-character code, so that data can carry its type as a
 * number.
 */
#pragma once

// Type codes of message fields and attributes.

#include "SupportDefs.h"

// The value of a multi-character literal is implementation-defined; GCC and Clang put the first
// character highest, so 'BOOL' is 0x424f4f4c.
enum : type_code {
  B_ANY_TYPE = 'ANYT',
  B_BOOL_TYPE = 'BOOL',
  B_INT8_TYPE = 'INT8',
  B_INT16_TYPE = 'IN16',
  B_INT32_TYPE = 'IN32',
  B_INT64_TYPE = 'IN64',
  B_FLOAT_TYPE = 'FLOT',
  B_DOUBLE_TYPE = 'DUBL',
  B_STRING_TYPE = 'CSTR',
  B_POINTER_TYPE = 'PNTR',
  B_POINT_TYPE = 'BPNT',
  B_RECT_TYPE = 'RECT',
  B_REF_TYPE = 'EREF',
  B_MESSAGE_TYPE = 'MESG',
  B_MESSENGER_TYPE = 'MSNG',
  B_RGB_COLOR_TYPE = 'RGBC',
  B_MIME_TYPE = 'MIME',
  B_MIME_STRING_TYPE = 'MIMS',
  B_RAW_TYPE = 'RAWT',
};
