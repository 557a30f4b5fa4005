#pragma once

// Finding a section of an ELF file by name.

#include <vector>

#include "SupportDefs.h"

// Reads, through the descriptor fd, the contents of the section called name into bytes. B_OK with
// found false when the file is an ELF file without such a section;
// B_BAD_TYPE when it is no ELF file of this machine's byte order;
// B_BAD_VALUE when its headers reach outside it. Sections larger than
// limit bytes count as damaged too, so that a hostile file cannot make the
// reader allocate without bound.
[[nodiscard]] status_t ReadElfSection(int fd, const char* name, size_t limit,
                                      std::vector<uint8>* bytes, bool* found);
