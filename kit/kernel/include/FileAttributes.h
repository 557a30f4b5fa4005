#pragma once

// Named attributes of files, kept as the file system's extended attributes:
// attribute NAME is "user.NAME", holding exactly the bytes written, so the
// desktop's tools (getfattr, file managers) see them as they are.
// Extended attributes carry no type code; the type given is not stored, and
// a read returns the stored bytes whatever type it asks for.
//
// Like the POSIX calls they sit on, these return -1 (or null) on failure
// with errno saying why: ENOTSUP where the file system keeps no user
// attributes, ENODATA for a missing attribute, ENOENT for a missing file.
// Any thread.

#include <sys/types.h>

#include "SupportDefs.h"

// The names of one file's attributes, read when it is opened.
struct attr_dir;

// Opens the attribute directory of the file at path, a final symbolic link
// followed, or of the open file fd. Null when the file's attributes cannot
// be reached: no such file, or a file system without user attributes.
attr_dir* fs_open_attr_dir(const char* path);
attr_dir* fs_fopen_attr_dir(int fd);
// The next attribute's name, without "user."; null after the last. The
// text lives until the next call or until the directory is closed.
const char* fs_read_attr_dir(attr_dir* dir);
void fs_rewind_attr_dir(attr_dir* dir);
// 0, or -1 for a null directory.
int fs_close_attr_dir(attr_dir* dir);

// Writes length bytes of buffer into the attribute at position pos of the
// file open as fd. At position 0 the attribute becomes exactly those bytes;
// further on, they replace the bytes there, the attribute growing (zeros
// filling any gap) as needed. The count written, or -1.
ssize_t fs_write_attr(int fd, const char* attribute, uint32 type, off_t pos, const void* buffer,
                      size_t length);
// Reads up to length bytes of the attribute from position pos: the count
// read, short at its end, or -1.
ssize_t fs_read_attr(int fd, const char* attribute, uint32 type, off_t pos, void* buffer,
                     size_t length);
// 0, or -1.
int fs_remove_attr(int fd, const char* attribute);
