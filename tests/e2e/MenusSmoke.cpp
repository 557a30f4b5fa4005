// A window with a menu bar of menus, one with a submenu, and a default
// button, on the X11 back-end. It writes where its menus' items lie on the
// screen ("at NAME X Y"), then one line per message the window gets
// ("got CODE" and "Number=N" when the message has it).

#include <cstdio>
#include <memory>

#include "Alert.h"
#include "Application.h"
#include "Button.h"
#include "MenuBar.h"
#include "MenuItem.h"
#include "MenuModel.h"
#include "Window.h"

namespace {

// ReadyToRun creates the window, whose constructor builds the menus, the panel and its two
// buttons. PrintPlaces then measures those same menus and reports where each entry will lie,
// before Show starts the window's own thread. From then on MessageReceived reports what arrives,
// so a reader of standard output can match each click to its message. Choosing Quit ends the
// application's loop, and "done" follows.
void Print(const char* name, BPoint p)
{
  std::printf("at %s %d %d\n", name, static_cast<int>(p.x), static_cast<int>(p.y));
}

BPoint Centre(BRect r)
{
  return BPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

class SmokeWindow : public BWindow {
public:
  SmokeWindow() : BWindow(BRect(100, 100, 499, 299), "Menus", B_TITLED_WINDOW, 0)
  {
    bar = new BMenuBar(Bounds(), "menuBar");
    auto* file = new BMenu("File");
    file->AddItem(new BMenuItem("About", new BMessage('BOUT')));
    file->AddItem(new BMenuItem("Quit", new BMessage('QUIT'), 'q', B_COMMAND_KEY));
    bar->AddItem(file);
    auto* edit = new BMenu("Edit");
    auto* cut = new BMenuItem("Cut", new BMessage('CUT_'));
    // A disabled item still gets its place printed, but choosing it sends nothing, so a click
    // there should yield no "got CUT_" line.
    cut->SetEnabled(false);
    edit->AddItem(cut);
    edit->AddSeparatorItem();
    auto* more = new BMenu("More");
    more->AddItem(new BMenuItem("Shallow", new BMessage('SHAL')));
    // This is the one menu message with a "Number" field, so choosing Deep reports "got DEEP
    // Number=7".
    auto* deep = new BMessage('DEEP');
    (void)deep->AddInt32("Number", 7);
    more->AddItem(new BMenuItem("Deep", deep));
    edit->AddItem(more);
    bar->AddItem(edit);
    auto* help = new BMenu("Help!");
    help->AddItem(new BMenuItem("How does it work?", new BMessage('HELP')));
    bar->AddItem(help);
    AddChild(bar);

    auto* panel = new BView(BRect(0, bar->Frame().bottom + 1, 399, 199), "panel", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    auto* ok = new BButton(BRect(0, 0, 0, 0), "ok", "Wow", new BMessage('WOW_'));
    ok->ResizeToPreferred();
    // Puts the right edge at x = 300 whatever width the font gives: a width of 75 makes the left
    // edge 225.
    ok->MoveTo(300 - ok->Bounds().Width(), 120);
    ok->MakeDefault(true);
    auto* cancel = new BButton(BRect(0, 0, 0, 0), "cancel", "Cancel", new BMessage('CNCL'));
    cancel->ResizeToPreferred();
    // Needs ok in its final place, since the gap of 10 is measured from its left edge.
    cancel->MoveTo(ok->Frame().left - 10 - cancel->Bounds().Width(), 120);
    panel->AddChild(cancel);
    panel->AddChild(ok);
    AddChild(panel);
  }

  // Where the titles and items will be once the window is on the screen.
  void PrintPlaces()
  {
    const std::unique_ptr<MenuModel> titles = MenuModel::Of(*bar, true);
    const BPoint origin = Frame().LeftTop() + bar->Frame().LeftTop();
    for (std::size_t t = 0; t < titles->entries.size(); ++t) {
      const BRect title = titles->frames[t].OffsetByCopy(origin.x, origin.y);
      Print(titles->entries[t].label.String(), Centre(title));
      const MenuModel& menu = *titles->entries[t].submenu;
      // The menu opens one pixel below the bar: with origin.y 100 and a bar bottom of 19, its top
      // is at 120.
      const BRect menuFrame = menu.bounds.OffsetToCopy(title.left, origin.y + bar->Bounds().bottom + 1);
      for (std::size_t i = 0; i < menu.entries.size(); ++i) {
        const BRect item = menu.frames[i].OffsetByCopy(menuFrame.left, menuFrame.top);
        Print(menu.entries[i].label.String(), Centre(item));
        if (menu.entries[i].submenu == nullptr)
          continue;
        const MenuModel& sub = *menu.entries[i].submenu;
        // The submenu overlaps its parent's right edge by one pixel, and starts a border's height
        // above the item so that its first entry lines up with it.
        const BPoint subTop(menuFrame.right - 1, item.top - MenuModel::Border);
        for (std::size_t s = 0; s < sub.entries.size(); ++s)
          Print(sub.entries[s].label.String(), Centre(sub.frames[s].OffsetByCopy(subTop.x, subTop.y)));
      }
    }
    std::fflush(stdout);
  }

  void MessageReceived(BMessage* message) override
  {
    // The code's first character sits in the highest byte, so shifting from 24 down to 0 spells
    // 'QUIT' in reading order.
    std::printf("got %c%c%c%c", static_cast<char>(message->what >> 24), static_cast<char>(message->what >> 16),
                static_cast<char>(message->what >> 8), static_cast<char>(message->what));
    int32 number = 0;
    if (message->FindInt32("Number", &number) == B_OK)
      std::printf(" Number=%d", static_cast<int>(number));
    std::printf("\n");
    std::fflush(stdout);
    switch (message->what) {
    case 'BOUT': {
      auto* alert = new BAlert("How does it work?",
                               "Right now the menu structure is still not working the way it should be.\n\n"
                               "However, the charts come from add-ons in the add-ons folder.",
                               "I feel enlightened now", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
      // Go with a null invoker returns at once, so the window keeps handling messages while the
      // alert is open; Escape presses its only button.
      alert->SetShortcut(0, B_ESCAPE);
      (void)alert->Go(nullptr);
      return;
    }
    case 'QUIT':
      (void)be_app->PostMessage(B_QUIT_REQUESTED);
      return;
    default:
      BWindow::MessageReceived(message);
    }
  }

  BMenuBar* bar;
};

class SmokeApp : public BApplication {
public:
  SmokeApp() : BApplication("application/x.vnd.vantler-menus-smoke") {}
  void ReadyToRun() override
  {
    auto* window = new SmokeWindow;
    // Printed before Show, so no "got" line can come between the places.
    window->PrintPlaces();
    window->Show();
    std::printf("shown\n");
    std::fflush(stdout);
  }
};

} // namespace

int main()
{
  SmokeApp app;
  (void)app.Run();
  std::printf("done\n");
  return 0;
}
