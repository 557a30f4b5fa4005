#pragma once

// The file the main window's session is kept in between runs:
// $XDG_STATE_HOME/vantler/session, or ~/.local/state/vantler/session when
// XDG_STATE_HOME is unset or not an absolute path.
//
// Reading takes only a regular file of at most largestFile bytes that
// parses; anything else is ignored with one line on standard error, and the
// next Write replaces it. Writing goes to a new file beside it, flushed to
// the disk and renamed over the old one, so the file is always either the
// old session or the new one, whole. Neither ever blocks on what sits at
// the path (a FIFO, a device).

#include <optional>
#include <string>

#include "Session.h"

class SessionFile {
public:
  // The file at path; an empty path is none (no state folder is known).
  explicit SessionFile(std::string path);
  // The user's session file, from the environment.
  static SessionFile ForUser();

  const std::string& Path() const { return path; }

  // The session the file holds; nothing when there is no file yet (without
  // a word) or it is ignored (with one line on standard error).
  std::optional<Session> Read() const;
  // Replaces the file with session, making the missing folders (the last
  // one private). A session too large for the file loses its last charts,
  // and says so. False, with one line on standard error, when the file
  // could not be replaced; the old file is then as it was.
  bool Write(const Session& session) const;

  static constexpr size_t largestFile = 64 * 1024;

private:
  // One line on standard error about the file.
  void Complain(const std::string& what) const;

  std::string path;
};
