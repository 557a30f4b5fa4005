/*
 * Keeps the session in one file, reporting trouble on standard error and leaving the caller to go
 * on without a session or with an unsaved one. Reading passes the file's text to Session::Parse;
 * writing first cuts the session to the size that reading accepts, then makes the folder and
 * replaces the file.
 */
#include "SessionFile.h"

#include <FileText.h>
#include <UserFiles.h>

#include <cerrno>
#include <cstring>
#include <iostream>

SessionFile::SessionFile(std::string path) : path(std::move(path)) {}

SessionFile SessionFile::ForUser()
{
  const std::string folder = UserFolder("XDG_STATE_HOME", ".local/state");
  // An empty folder stays an empty path, which Read and Write take as no file, rather than
  // becoming /vantler/session at the root.
  return SessionFile(folder.empty() ? folder : folder + "/vantler/session");
}

std::optional<Session> SessionFile::Read() const
{
  if (path.empty())
    return std::nullopt;
  const std::optional<std::string> text = ReadWholeFile(path, largestFile);
  if (!text) {
    // Taken at once, since the calls that build and print the message may change errno.
    const int error = errno;
    if (error == EFBIG)
      Complain("ignored: larger than " + std::to_string(largestFile / 1024) + " KiB");
    else if (error != ENOENT)
      Complain("ignored: " + OpenFailure(error));
    return std::nullopt;
  }
  std::optional<Session> session = Session::Parse(*text);
  if (!session)
    Complain("ignored: not a session this program wrote");
  return session;
}

bool SessionFile::Write(const Session& session) const
{
  if (path.empty()) {
    std::cerr << "Vantler: session not saved, no state folder (neither XDG_STATE_HOME nor HOME "
                 "is an absolute path)"
              << std::endl;
    return false;
  }
  size_t written = 0;
  const std::string text = session.TextWithin(largestFile, written);
  // The charts that fit are still saved, so this alone does not make Write return false.
  if (written < session.charts.size())
    Complain("the last " + std::to_string(session.charts.size() - written) +
             " charts not saved, they do not fit in " + std::to_string(largestFile / 1024) +
             " KiB");

  if (!MakeFolders(path.substr(0, path.rfind('/')))) {
    const int error = errno;
    Complain(std::string("not saved, its folder cannot be made: ") + std::strerror(error));
    return false;
  }
  const Replaced replaced = ReplaceFile(path, text);
  // Copied before anything else can change it; it only has a meaning when the replacement failed.
  const int error = errno;
  if (replaced == Replaced::Done)
    return true;
  Complain(std::string(replaced == Replaced::NoNewFile ? "not saved, no new file beside it: "
                                                       : "not saved: ")
           + std::strerror(error));
  return false;
}

void SessionFile::Complain(const std::string& what) const
{
  std::cerr << "Vantler: session " << path << ": " << what << std::endl;
}
