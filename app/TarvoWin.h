#pragma once

// The main window: the menu bar, the charts side by side below it and the
// status bar, built from the registry of the infos that the add-ons in the
// program's "add-ons" folder, and the folders after it, offer. Every command, layout and resize runs
// in the window's thread; the construction, the add-on scan included, runs
// in the thread that makes the window, before it is shown.
//
// The trace lines on standard output are part of the window's behaviour.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include <AddOnImage.h>
#include <Roster.h>
#include <Window.h>

#include "AddOnPlaces.h"
#include "MasterTarvoInfo.h"
#include "MonitorEntry.h"
#include "Session.h"
#include "SessionFile.h"

class BDirectory;
class BEntry;
class BMenu;
class BMenuBar;
class StatusBar;

class TarvoWin : public BWindow {
public:
  // Sent once the screen is known, after a restored session.
  static constexpr uint32 keepOnScreen = 'KEEP';

  // Needs the application object, for the program's own file. The scan
  // looks in places after the folder beside the program file, or in the
  // files it names alone.
  explicit TarvoWin(AddOnPlaces places = {});
  // Saves the session first, when SaveSessionAtQuit asked for it.
  ~TarvoWin() override;

  // 'ADD' and 'REM' with the int32 "Number", a registry index, add and
  // remove that row's chart ('ADD' gives up, with a line on standard error,
  // when the add-on no longer offers the row's info as the scan found it);
  // 'BOUT' opens another About window; 'HELP' shows the help alert; 'QUIT'
  // asks the application to quit; keepOnScreen shrinks the window where it
  // reaches past the screen's right or bottom edge (never below the
  // smallest size, see RestoreSession), and lays the charts out again.
  void MessageReceived(BMessage* message) override;
  // Asks the application to quit, and agrees.
  bool QuitRequested() override;
  // Lays the charts out again.
  void FrameResized(float width, float height) override;

  // The "add-ons" folder beside the program file. A missing folder gives a
  // directory whose listing is empty.
  std::unique_ptr<BDirectory> GetAddonDirectory();
  // Loads every file of the add-on folder, then of each folder of the
  // places in turn (or only the files the places name), and appends a row
  // for each info its factory's object offers, with copies of its texts
  // and the file's path. A file that is no add-on, is built against a
  // newer contract version, has no factory, or whose factory throws or
  // gives no object is skipped, and so is a file whose leaf name an
  // earlier add-on has, and an info without a name or a category; each
  // skip says why in one line on standard error. Every image is unloaded
  // again.
  void GetMonitorEntries();
  // The registry, six lines a row.
  void PrintEntries();
  // Rebuilds "Add" (the rows not on show) and "Remove" (those on show),
  // one submenu per category.
  void UpdateMenu();
  // Lays the charts out side by side, in the order they were added, from
  // the menu bar's bottom edge to the status bar's top edge.
  void RedoChartViews();

  // The content's size and the charts on show, from left to right.
  Session CurrentSession() const;
  // Before the first Show, in the thread that made the window: sizes the
  // content as session says (on the screen, when it is known, and never
  // below the smallest size that shows every menu title and a row of
  // charts), then asks for each chart in turn as choosing it in "Add"
  // would, by an 'ADD' for the first row not asked for yet with the chart's
  // add-on file name, name and category, compared byte for byte. A chart
  // with no such row is skipped with one line on standard error.
  void RestoreSession(const Session& session);
  // The window writes its session into file when it is deleted, which
  // every way of quitting ends in.
  void SaveSessionAtQuit(SessionFile file) { sessionFile = std::move(file); }

  // The registry, and the registry indexes of the charts from left to right.
  const std::vector<MonitorEntry>& Entries() const { return entries; }
  const std::vector<int32>& ChartOrder() const { return chartOrder; }

private:
  // Lists the add-on at path, unless an earlier one had its leaf name.
  void ScanAddOn(const char* path);
  // Scans every file in folder, in the listing's order.
  void ScanFolder(BDirectory& folder);
  void AddChart(const BMessage* message);
  void RemoveChart(const BMessage* message);
  void ShowAbout();
  void ShowHelp();
  // Resizes the content to width by height (bounds units), on the screen
  // when it is known and never below the smallest size, and lays the charts
  // out again.
  void ResizeWithinLimits(float width, float height);

  BMenuBar* menuBar;     // a child
  StatusBar* statusBar;  // a child
  BMenu* addMenu;        // in menuBar
  BMenu* removeMenu;     // in menuBar
  std::vector<MonitorEntry> entries;
  std::vector<int32> chartOrder;
  std::unique_ptr<BDirectory> addonDir;
  // The program file, then its folder, then the scan's cursor.
  std::unique_ptr<BEntry> addonEntry;
  app_info appInfo;
  image_id addonImage = B_ERROR;         // of the latest load
  MasterTarvoInfo* info = nullptr;       // of the latest load; never destroyed
  InfoClassFactory infoFactory = nullptr; // of the latest load
  // The texts the rows point to: the leaf names, one per listed add-on, and
  // the names and categories.
  std::vector<std::unique_ptr<char[]>> addonNames;
  std::deque<std::string> texts; // and the add-ons' paths
  AddOnPlaces places;
  // The leaf names listed so far, and the paths they came from.
  std::map<std::string, std::string> listedLeaves;
  // The folders scanned so far, by device and inode.
  std::set<std::pair<dev_t, ino_t>> scannedFolders;
  std::optional<SessionFile> sessionFile;
};
