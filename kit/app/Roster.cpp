#include "Roster.h"

#include "FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfo = std::unique_ptr<GAppInfo, GObjectUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GText = std::unique_ptr<gchar, GFree>;

struct ListFree {
  void operator()(GList* list) const { g_list_free(list); }
};
using List = std::unique_ptr<GList, ListFree>;

// The content types whose default handler serves a MIME type, in the order
// they are tried.
std::vector<const char*> HandlerTypes(const char* mimeType)
{
  if (g_ascii_strcasecmp(mimeType, "text/html") == 0)
    return {"x-scheme-handler/http", "text/html"};
  if (g_ascii_strcasecmp(mimeType, "text/x-email") == 0)
    return {"x-scheme-handler/mailto"};
  return {mimeType};
}

// The preferred handler that takes URIs, or null. A handler whose command
// takes only file names would be started with no argument at all for a
// web link, and still report success.
AppInfo PreferredHandler(const char* mimeType)
{
  for (const char* type : HandlerTypes(mimeType)) {
    AppInfo handler(g_app_info_get_default_for_type(type, TRUE));
    if (handler != nullptr && g_app_info_supports_uris(handler.get()))
      return handler;
  }
  return nullptr;
}

void KeepPid(GDesktopAppInfo*, GPid pid, gpointer team)
{
  *static_cast<team_id*>(team) = static_cast<team_id>(pid);
}

const BRoster roster;

} // namespace

const BRoster* const be_roster = &roster;

status_t BRoster::FindApp(const char* mimeType, entry_ref* app) const
{
  if (mimeType == nullptr || app == nullptr)
    return B_BAD_VALUE;
  AppInfo handler = PreferredHandler(mimeType);
  if (handler == nullptr)
    return B_LAUNCH_FAILED_NO_PREFERRED_APP;
  const char* executable = g_app_info_get_executable(handler.get());
  if (executable == nullptr || *executable == '\0')
    return B_ENTRY_NOT_FOUND;
  // An absolute name stays as it is; a bare one is looked up as the
  // launch looks it up.
  GText path(g_find_program_in_path(executable));
  if (path == nullptr)
    return B_ENTRY_NOT_FOUND;
  return get_ref_for_path(path.get(), app);
}

status_t BRoster::Launch(const char* mimeType, int argc, const char* const* args,
                         team_id* team) const
{
  if (mimeType == nullptr || argc < 0 || (argc > 0 && args == nullptr))
    return B_BAD_VALUE;
  AppInfo handler = PreferredHandler(mimeType);
  if (handler == nullptr || !G_IS_DESKTOP_APP_INFO(handler.get()))
    return B_LAUNCH_FAILED_NO_PREFERRED_APP;

  GList* uris = nullptr;
  for (int i = argc - 1; i >= 0; --i)
    uris = g_list_prepend(uris, const_cast<char*>(args[i]));
  const List uriList(uris);
  const FileDescriptor input(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (input.Get() < 0)
    return B_LAUNCH_FAILED;

  // Without G_SPAWN_DO_NOT_REAP_CHILD, GLib starts the program from a
  // child that it waits for at once, so the program itself is never ours.
  team_id started = -1;
  GError* error = nullptr;
  const gboolean ok = g_desktop_app_info_launch_uris_as_manager_with_fds(
      G_DESKTOP_APP_INFO(handler.get()), uriList.get(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
      nullptr, KeepPid, &started, input.Get(), STDERR_FILENO, STDERR_FILENO, &error);
  if (!ok) {
    g_clear_error(&error);
    return B_LAUNCH_FAILED;
  }
  if (team != nullptr)
    *team = started;
  return B_OK;
}
