#include "TarvoWin.h"

#include <Alert.h>
#include <Application.h>
#include <Directory.h>
#include <Entry.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Path.h>
#include <Screen.h>
#include <String.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <mutex>
#include <string>

#include "AboutWin.h"
#include "ChartView.h"
#include "StatusBar.h"
#include "VantlerSettings.h"

namespace {

const BRect mainWindowRect(100, 100, 800, 400);

const char helpText[] =
  "Right now the menu structure is still not working the way it should be.\n\n"
  "However, I have added an add-on architecture, so if you want to monitor a specific item you "
  "just need to have that add on in the add-ons directory.\n\n"
  "Currently I only have free memory, free threads and the lm78 monitor driver, so you can see "
  "the motherboard temperature";

// Info objects live until the process ends: the registry and the charts
// borrow them, and nobody may free them (once the scan has unloaded an
// image, no code is left to destroy its object with). They are listed here
// so that they stay reachable.
void KeepForProcess(MasterTarvoInfo* object)
{
  static std::mutex lock; // guards kept
  static auto* kept = new std::vector<MasterTarvoInfo*>;
  std::scoped_lock hold(lock);
  kept->push_back(object);
}

// The image's factory, or null, with why set, when there is none to call:
// the load failed, the add-on was built against a contract version this
// program does not know (one without the version is of version 1), or it
// has no factory.
InfoClassFactory FindFactory(image_id image, std::string& why)
{
  if (image < 0) {
    why = std::string("not loadable: ") + load_add_on_error();
    return nullptr;
  }
  void* version = nullptr;
  if (get_image_symbol(image, AddOnApiVersionName, B_SYMBOL_TYPE_DATA, &version) == B_OK) {
    const int built = *static_cast<const int*>(version);
    if (built < 1 || built > VANTLER_ADDON_API_VERSION) {
      why = "built against add-on contract version " + std::to_string(built) +
            ", this program takes version " + std::to_string(VANTLER_ADDON_API_VERSION);
      return nullptr;
    }
  }
  void* symbol = nullptr;
  if (get_image_symbol(image, InfoClassFactoryName, B_SYMBOL_TYPE_TEXT, &symbol) != B_OK) {
    why = std::string("no function ") + InfoClassFactoryName;
    return nullptr;
  }
  return reinterpret_cast<InfoClassFactory>(symbol);
}

// One line on standard error about an add-on; standard output keeps the
// trace alone.
void Complain(const char* leaf, const std::string& what)
{
  std::cerr << "Vantler: add-on " << leaf << ": " << what << std::endl;
}

// The factory's object. An add-on's exception stops at this edge: it is
// reported, and counts as no object.
MasterTarvoInfo* MakeInfo(InfoClassFactory factory, const char* leaf)
{
  try {
    MasterTarvoInfo* made = factory();
    if (made == nullptr)
      Complain(leaf, std::string(InfoClassFactoryName) + " gave no object");
    return made;
  } catch (const std::exception& exception) {
    Complain(leaf, std::string(InfoClassFactoryName) + " threw: " + exception.what());
  } catch (...) {
    Complain(leaf, std::string(InfoClassFactoryName) + " threw");
  }
  return nullptr;
}

} // namespace

TarvoWin::TarvoWin(AddOnPlaces places)
  : BWindow(mainWindowRect, "Vantler", B_TITLED_WINDOW, 0, B_CURRENT_WORKSPACE),
    places(std::move(places))
{
  std::cout << "TarvoWin::TarvoWin()" << std::endl;
  addonDir = GetAddonDirectory();

  const BString welcome = BString("Welcome to Vantler, send suggestions/comments to ") << ContactEmail;
  statusBar = new StatusBar(Bounds(), "statusBar", welcome.String(),
                            B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW);
  AddChild(statusBar);

  menuBar = new BMenuBar(Bounds(), "menuBar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW,
                         true);
  auto* fileMenu = new BMenu("File", B_ITEMS_IN_COLUMN);
  fileMenu->AddItem(new BMenuItem("About", new BMessage('BOUT')));
  fileMenu->AddItem(new BMenuItem("Quit", new BMessage('QUIT')));
  menuBar->AddItem(fileMenu);
  addMenu = new BMenu("Add", B_ITEMS_IN_COLUMN);
  menuBar->AddItem(addMenu);

  Lock();
  removeMenu = new BMenu("Remove", B_ITEMS_IN_COLUMN);
  menuBar->AddItem(removeMenu);
  auto* preferencesMenu = new BMenu("Preferences", B_ITEMS_IN_COLUMN);
  auto* noItems = new BMenuItem("No items to change", nullptr);
  noItems->SetEnabled(false);
  preferencesMenu->AddItem(noItems);
  preferencesMenu->AddSeparatorItem();
  auto* general = new BMenuItem("General preferences", nullptr);
  general->SetEnabled(false);
  preferencesMenu->AddItem(general);
  menuBar->AddItem(preferencesMenu);
  auto* helpMenu = new BMenu("Help!", B_ITEMS_IN_COLUMN);
  helpMenu->AddItem(new BMenuItem("How does it work?", new BMessage('HELP')));
  menuBar->AddItem(helpMenu);
  AddChild(menuBar);
  Unlock();

  GetMonitorEntries();
  UpdateMenu();
}

TarvoWin::~TarvoWin()
{
  std::cout << "TarvoWin::~TarvoWin()" << std::endl;
  if (sessionFile)
    (void)sessionFile->Write(CurrentSession());
}

void TarvoWin::MessageReceived(BMessage* message)
{
  switch (message->what) {
  case 'ADD':
    AddChart(message);
    return;
  case 'REM':
    RemoveChart(message);
    return;
  case 'HELP':
    ShowHelp();
    return;
  case 'QUIT':
    (void)QuitRequested();
    return;
  case 'BOUT':
    ShowAbout();
    return;
  case keepOnScreen:
    ResizeWithinLimits(Bounds().Width(), Bounds().Height());
    return;
  default:
    BWindow::MessageReceived(message);
  }
}

bool TarvoWin::QuitRequested()
{
  std::cout << "TarvoWin::QuitRequested()" << std::endl;
  (void)be_app->PostMessage(B_QUIT_REQUESTED);
  return true;
}

void TarvoWin::FrameResized(float, float)
{
  std::cout << "TarvoWin::FrameResized()" << std::endl;
  RedoChartViews();
}

std::unique_ptr<BDirectory> TarvoWin::GetAddonDirectory()
{
  // Each failure leaves what follows unset, and an unset directory lists
  // nothing.
  (void)be_app->GetAppInfo(&appInfo);
  addonEntry = std::make_unique<BEntry>(&appInfo.ref, false);
  (void)addonEntry->GetParent(addonEntry.get());
  BPath path(addonEntry.get());
  (void)path.Append("./add-ons", false);
  return std::make_unique<BDirectory>(path.Path());
}

void TarvoWin::GetMonitorEntries()
{
  if (!places.files.empty()) {
    for (const std::string& file : places.files)
      ScanAddOn(file.c_str());
    return;
  }
  ScanFolder(*addonDir);
  for (const std::string& folder : places.folders) {
    BDirectory directory(folder.c_str());
    ScanFolder(directory);
  }
}

void TarvoWin::ScanFolder(BDirectory& folder)
{
  (void)folder.Rewind();
  for (bool first = true; folder.GetNextEntry(addonEntry.get(), false) == B_OK; first = false) {
    // A folder reached under a second name is not scanned again: installed
    // under /usr/local, the folder beside the program is the machine's.
    entry_ref ref;
    if (first && addonEntry->GetRef(&ref) == B_OK &&
        !scannedFolders.emplace(ref.device, ref.directory).second)
      return;
    BPath path;
    if (addonEntry->GetPath(&path) == B_OK)
      ScanAddOn(path.Path());
  }
}

void TarvoWin::ScanAddOn(const char* path)
{
  auto leaf = std::make_unique<char[]>(B_FILE_NAME_LENGTH);
  const char* slash = std::strrchr(path, '/');
  (void)std::snprintf(leaf.get(), B_FILE_NAME_LENGTH, "%s", slash != nullptr ? slash + 1 : path);
  // The first add-on of a name is the one listed: the folder beside the
  // program before the machine's, the machine's before the user's.
  if (const auto earlier = listedLeaves.find(leaf.get()); earlier != listedLeaves.end()) {
    Complain(leaf.get(), std::string("skipped ") + path + ", already loaded from " + earlier->second);
    return;
  }
  addonImage = load_add_on(path);
  std::string why;
  infoFactory = FindFactory(addonImage, why);
  if (infoFactory == nullptr)
    Complain(leaf.get(), "skipped, " + why);
  // A factory may give no object when it runs out of memory.
  info = infoFactory != nullptr ? MakeInfo(infoFactory, leaf.get()) : nullptr;
  if (info != nullptr) {
    KeepForProcess(info);
    listedLeaves.emplace(leaf.get(), path);
    const char* addonPath = texts.emplace_back(path).c_str();
    std::cout << "Addon " << leaf.get() << " has " << info->NumberOfInfos() << " sub units "
              << std::endl;
    for (int i = 0; i < info->NumberOfInfos(); ++i) {
      const char* name = info->Name(i);
      const char* category = info->Category(i);
      if (name == nullptr || category == nullptr) {
        Complain(leaf.get(), "info " + std::to_string(i) + " skipped, it has no " +
                               (name == nullptr ? "name" : "category"));
        continue;
      }
      // Copies: the texts may live in the image, which is unloaded below.
      name = texts.emplace_back(name).c_str();
      category = texts.emplace_back(category).c_str();
      entries.push_back({leaf.get(), addonPath, name, category, i, false, -1, nullptr});
    }
    if (!entries.empty() && entries.back().addonName == leaf.get())
      addonNames.push_back(std::move(leaf));
  }
  // Also for a file that did not load, whose invalid id is refused.
  (void)unload_add_on(addonImage);
}

void TarvoWin::PrintEntries()
{
  for (const MonitorEntry& entry : entries) {
    std::cout << entry.addonName << " : " << entry.infoIndex << std::endl;
    std::cout << "\tname     = " << entry.name << std::endl;
    std::cout << "\tcategory = " << entry.category << std::endl;
    std::cout << "\tactive   = " << (entry.active ? 1 : 0) << std::endl;
    std::cout << "\tlocation = " << entry.location << std::endl;
    std::cout << std::endl;
  }
}

void TarvoWin::UpdateMenu()
{
  Lock();
  for (BMenu* menu : {addMenu, removeMenu}) {
    for (int32 count = menu->CountItems(); count > 0; --count)
      delete menu->RemoveItem(static_cast<int32>(0));
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const MonitorEntry& entry = entries[i];
    BMenu* target = entry.active ? removeMenu : addMenu;
    BMenu* submenu = nullptr;
    for (int32 index = 0; index < target->CountItems() && submenu == nullptr; ++index) {
      if (std::strcmp(target->ItemAt(index)->Label(), entry.category) == 0)
        submenu = target->ItemAt(index)->Submenu();
    }
    if (submenu == nullptr) {
      submenu = new BMenu(entry.category, B_ITEMS_IN_COLUMN);
      target->AddItem(submenu);
    }
    auto* message = new BMessage(entry.active ? 'REM' : 'ADD');
    (void)message->AddInt32("Number", static_cast<int32>(i));
    submenu->AddItem(new BMenuItem(entry.name, message));
  }
  Unlock();
}

void TarvoWin::RedoChartViews()
{
  std::cout << "TarvoWin::RedoChartViews()" << std::endl;
  const size_t count = chartOrder.size();
  Lock();
  for (size_t p = 0; p < count; ++p) {
    ChartView* chart = entries[chartOrder[p]].chart;
    // A chart that is not attached yet is simply not found.
    (void)RemoveChild(chart);
    const float width = Bounds().right;
    const float left = static_cast<float>(p) * width / static_cast<float>(count);
    const float right = static_cast<float>(p + 1) * width / static_cast<float>(count);
    const float top = menuBar->Frame().bottom;
    const float bottom = statusBar->Frame().top;
    chart->MoveTo(left, top);
    chart->ResizeTo(right - left, bottom - top);
    AddChild(chart);
  }
  Unlock();
}

void TarvoWin::AddChart(const BMessage* message)
{
  int32 n = 0;
  if (message->FindInt32("Number", &n) != B_OK) {
    std::cout << "OOPS" << std::endl;
    return;
  }
  std::cout << "  Add requested for " << n << std::endl;
  if (n < 0 || static_cast<size_t>(n) >= entries.size() || entries[n].active)
    return;
  MonitorEntry& entry = entries[n];

  // Loaded for the chart and kept: the chart calls into the add-on's code
  // for as long as the process runs.
  addonImage = load_add_on(entry.addonPath);
  std::string why;
  infoFactory = FindFactory(addonImage, why);
  if (infoFactory == nullptr) {
    Complain(entry.addonName, "no chart, " + why);
    // Nothing uses an image without a factory (an invalid id is refused).
    (void)unload_add_on(addonImage);
    return;
  }
  std::cout << "  Adding " << entry.name << "[" << entry.infoIndex << "] ... " << std::endl;
  info = MakeInfo(infoFactory, entry.addonName);
  if (info == nullptr) {
    (void)unload_add_on(addonImage);
    return;
  }
  KeepForProcess(info);
  // The file may have been replaced since the scan.
  if (entry.infoIndex >= info->NumberOfInfos()) {
    Complain(entry.addonName, "no chart, it no longer offers info " +
                                std::to_string(entry.infoIndex));
    return;
  }

  entry.chart = new ChartView(BRect(0, 0, 0, 0), "chartView", info, entry.infoIndex);
  entry.active = true;
  chartOrder.push_back(n);
  RedoChartViews();
  UpdateMenu();
}

void TarvoWin::RemoveChart(const BMessage* message)
{
  int32 n = 0;
  if (message->FindInt32("Number", &n) != B_OK) {
    std::cout << "OOPS" << std::endl;
    return;
  }
  if (n < 0 || static_cast<size_t>(n) >= entries.size() || !entries[n].active)
    return;
  MonitorEntry& entry = entries[n];
  std::cout << "  Removing " << n << " : " << entry.name << "[" << entry.infoIndex << "] ... "
            << std::endl;
  entry.active = false;

  Lock();
  std::cout << "Result of RemoveChild:";
  const bool removed = RemoveChild(entry.chart);
  std::cout << (removed ? 1 : 0) << std::endl;
  delete entry.chart;
  Unlock();
  entry.chart = nullptr;
  std::cout << "Still alive" << std::endl;

  const auto found = std::find(chartOrder.begin(), chartOrder.end(), n);
  if (found == chartOrder.end()) {
    std::cerr << "TarvoWin: the chart of row " << n << " is on show but not laid out\n";
    std::abort();
  }
  for (auto passed = chartOrder.begin(); passed != found; ++passed)
    std::cout << "Advancing pointer by 1, p = " << *passed << std::endl;
  // The position past the last one: the number of charts still counted.
  std::cout << "end() = " << chartOrder.size() << std::endl;
  std::cout << "Still alive" << std::endl;
  std::cout << "p = " << n << std::endl;
  chartOrder.erase(found);
  std::cout << "Still alive" << std::endl;

  RedoChartViews();
  UpdateMenu();
}

Session TarvoWin::CurrentSession() const
{
  Session session;
  const auto pixels = [](float side) {
    return std::clamp(static_cast<int32>(std::lround(side)) + 1, int32{1}, Session::largestSide);
  };
  session.width = pixels(Bounds().Width());
  session.height = pixels(Bounds().Height());
  for (const int32 n : chartOrder) {
    const MonitorEntry& entry = entries[n];
    session.charts.push_back({entry.addonName, entry.name, entry.category});
  }
  return session;
}

void TarvoWin::RestoreSession(const Session& session)
{
  ResizeWithinLimits(static_cast<float>(session.width - 1), static_cast<float>(session.height - 1));
  std::vector<bool> asked(entries.size(), false);
  for (const Session::Chart& chart : session.charts) {
    // How near the rows came, for the line that says why none fits.
    enum class Nearest { NoAddOn, OtherInfos, AllAsked } nearest = Nearest::NoAddOn;
    size_t row = 0;
    for (; row < entries.size(); ++row) {
      const MonitorEntry& entry = entries[row];
      if (chart.addOn != entry.addonName)
        continue;
      if (chart.name != entry.name || chart.category != entry.category) {
        nearest = std::max(nearest, Nearest::OtherInfos);
        continue;
      }
      if (!asked[row])
        break;
      nearest = Nearest::AllAsked;
    }
    if (row == entries.size()) {
      const char* why = nearest == Nearest::NoAddOn      ? "no add-on of that name was found"
                        : nearest == Nearest::OtherInfos ? "the add-on offers no such info"
                                                         : "it is on show already";
      std::cerr << "Vantler: session: chart \"" << Session::Escaped(chart.name) << "\" in \""
                << Session::Escaped(chart.category) << "\" of add-on "
                << Session::Escaped(chart.addOn) << " skipped, " << why << std::endl;
      continue;
    }
    asked[row] = true;
    BMessage add('ADD');
    (void)add.AddInt32("Number", static_cast<int32>(row));
    (void)PostMessage(&add);
  }
}

void TarvoWin::ResizeWithinLimits(float width, float height)
{
  const BRect bounds = Bounds();
  const BScreen screen(this);
  if (screen.IsValid()) {
    width = std::min(width, screen.Frame().right - Frame().left);
    height = std::min(height, screen.Frame().bottom - Frame().top);
  }
  // Every menu title, and a row of pixels for the charts between the menu
  // bar and the status bar, which keeps its height on the bottom edge.
  float titlesWidth = 0;
  float barHeight = 0;
  menuBar->GetPreferredSize(&titlesWidth, &barHeight);
  const float statusBarPart = bounds.bottom - statusBar->Frame().top;
  width = std::max(width, std::ceil(titlesWidth));
  height = std::max(height, menuBar->Frame().bottom + statusBarPart + 1);
  if (width == bounds.Width() && height == bounds.Height())
    return;
  ResizeTo(width, height);
  if (!chartOrder.empty())
    RedoChartViews();
}

void TarvoWin::ShowAbout()
{
  // Lives on its own until its button closes it; every command opens
  // another one.
  auto* about = new AboutWin(BRect(150, 150, 300, 300), "About Vantler 0.6a");
  about->Show();
}

void TarvoWin::ShowHelp()
{
  auto* alert = new BAlert("How does it work?", helpText, "I feel enlightened now", nullptr,
                           nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
  alert->SetShortcut(0, B_ESCAPE);
  // Runs on its own and deletes itself once its button is pressed.
  (void)alert->Go(nullptr);
}
