#pragma once

// Add-on images: shared libraries loaded at run time and named by an id.

#include "SupportDefs.h"

// Positive for a loaded image; a negative value is the status of a failed load.
using image_id = int32;

// What get_image_symbol may return.
enum : int32 {
  B_SYMBOL_TYPE_DATA = 1, // a variable
  B_SYMBOL_TYPE_TEXT = 2, // a function
};

// Loads the shared library at path and returns its id. A path without a slash
// names a file in the "add-ons" folder beside the program file, and nothing
// else: the library search path is never used. Fails with a negative status
// for a missing file (B_ENTRY_NOT_FOUND), a folder (B_IS_A_DIRECTORY), a name
// longer than a file name can be (B_NAME_TOO_LONG), anything else that is not
// a regular file (B_BAD_VALUE) and a file that is no loadable library
// (B_NOT_AN_EXECUTABLE). Each successful load needs its own unload_add_on.
[[nodiscard]] image_id load_add_on(const char* path);

// Why the calling thread's last failed load_add_on failed: the dynamic
// loader's own words (a missing library it needs, a wrong architecture...)
// when it refused the file, the status's text otherwise.
const char* load_add_on_error();

// Unloads the image; its code and data may be gone afterwards. B_BAD_IMAGE_ID
// for an id that names no loaded image.
[[nodiscard]] status_t unload_add_on(image_id image);

// Finds a symbol that the image itself exports (not one of the libraries it
// uses) and that is of symbolType. B_BAD_IMAGE_ID for an unknown image,
// B_BAD_VALUE for a null name or location or an unknown type, and
// B_MISSING_SYMBOL when there is no such symbol; location is set only on B_OK.
[[nodiscard]] status_t get_image_symbol(image_id image, const char* name, int32 symbolType,
                                        void** location);
