#pragma once

// The user's own files: where the base directory rules put them, and
// replacing one so that a crash leaves the old text or the new, never part.

#include <string>

// The folder the environment variable names when it holds an absolute path,
// else $HOME/underHome; empty when HOME is no absolute path either. Relative
// settings are to be ignored, as the base directory rules say.
std::string UserFolder(const char* variable, const std::string& underHome);

// Makes every missing folder of the absolute path, the last one private.
// False with errno set when one cannot be made or path is no folder.
bool MakeFolders(const std::string& path);

// How far ReplaceFile came; errno says why it stopped.
enum class Replaced { Done, NoNewFile, NotWritten };

// Replaces the file at path by text: a new file beside it (private, under a
// name of its own, so that no FIFO or other writer there holds it up),
// flushed to disk, renamed over the old one, and the folder flushed so that
// the rename lasts. The old file is left as it was when this fails.
Replaced ReplaceFile(const std::string& path, const std::string& text);
