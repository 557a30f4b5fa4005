// The link label's context menu, its copy to the desktop's clipboard, and
// dragging it into a folder, on the headless display, which records what
// the clipboard offers and plays the drop target. Links open through a
// desktop of the test's own, set up before the program starts: a fake web
// browser and a fake mailer that write each link they are given to a file,
// and no ftp client.

#include <URLView.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <AppDefs.h>
#include <Application.h>
#include <Clipboard.h>
#include <Entry.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <TypeConstants.h>

#include "FakeDesktop.h"
#include "HeadlessDisplay.h"

namespace fs = std::filesystem;

namespace {

// Built before main and destroyed after it, which removes its files. Only http and mailto have a
// handler, so cases for other schemes show what the label falls back to. The visits file is not
// emptied between tests, so they compare counts taken before and after instead of expecting an
// empty file.
const FakeDesktop desk({{"fake-browser", "Fake Browser", {"http"}},
                        {"fake-mailer", "Fake Mailer", {"mailto"}}});

// A count of 0 reads the file as it stands; a larger count waits for that many lines but may still
// return fewer once the wait runs out, so callers check the size.
std::vector<std::string> Visits(size_t count = 0)
{
  return desk.Visits(count);
}

// The extended attributes of the file at path, by name, as stored.
std::map<std::string, std::string> AttributesOf(const fs::path& path)
{
  std::map<std::string, std::string> found;
  char names[4096];
  const ssize_t length = llistxattr(path.c_str(), names, sizeof names);
  // The names come back packed end to end, each closed by a NUL, so the step is the length plus
  // one. A failed call returns -1 and the loop does not run: a missing file yields an empty map,
  // the same as a file without attributes.
  for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    char value[1024];
    // The l forms read a symbolic link itself, not its target. A value over 1024 bytes makes the
    // call fail and is left out of the map.
    const ssize_t size = lgetxattr(path.c_str(), names + at, value, sizeof value);
    if (size >= 0)
      found[names + at] = std::string(value, static_cast<size_t>(size));
  }
  return found;
}

// The string with its NUL, as the attributes store it.
std::string WithNul(const std::string& text)
{
  return text + std::string(1, '\0');
}

class LinkTest : public ::testing::Test {
public:
  static constexpr float kLeft = 10;
  static constexpr float kTop = 20;

  void SetUp() override
  {
    char name[] = "/tmp/vantler-drop-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = fs::canonical(name);
  }
  void TearDown() override
  {
    if (window != nullptr)
      QuitWindow(window);
    desk.WaitForHandlers();
    fs::remove_all(folder);
  }

  void Show(const char* url = "http://vantler.example.org/page", const char* label = "Visit my webpage")
  {
    view = new URLView(BRect(kLeft, kTop, kLeft + 249, kTop + 10), "link", label, url);
    window = new RecordingWindow(BRect(100, 100, 399, 159), title.c_str(), trace);
    auto* parent = new BView(BRect(0, 0, 299, 59), "parent", B_FOLLOW_ALL, B_WILL_DRAW);
    parent->AddChild(view);
    window->AddChild(parent);
    window->Show();
    // The title is the key for finding the display's window id, and 0 means none was found.
    // Waiting for the first presented frame ensures that the window has been drawn before input
    // arrives.
    id = ServerWindow(title.c_str());
    ASSERT_NE(id, 0);
    ASSERT_TRUE(WaitFor([&] { return Headless().PresentCount(id) > 0; }));
  }
  // Shows a new label in a new window, the one before it closed.
  void ShowAnew(const char* url)
  {
    if (window != nullptr) {
      QuitWindow(window);
      // The longer title keeps the lookup in Show from matching the window just closed.
      title += "+";
    }
    Show(url);
  }

  // A point of the label on the display, in device pixels.
  BPoint At(BPoint where) const { return BPoint((where.x + kLeft) * scale, (where.y + kTop) * scale); }
  void Press(BPoint where, int32 buttons = InputEvent::PrimaryButton)
  {
    Headless().InjectMouseDown(id, At(where), buttons);
  }
  void Release(BPoint where, int32 buttons = InputEvent::PrimaryButton)
  {
    Headless().InjectMouseUp(id, At(where), buttons);
  }
  void Move(BPoint where) { Headless().InjectMouseMoved(id, At(where)); }

  // A secondary click on the text: the menu it opens, or 0.
  int32 OpenMenu(BPoint where)
  {
    Press(where, InputEvent::SecondaryButton);
    Release(where, InputEvent::SecondaryButton);
    std::vector<int32> menus;
    if (!WaitFor([&] { return (menus = ShownPopups()).size() == 1; }))
      return 0;
    return menus[0];
  }
  // Chooses the menu's item at index with the keyboard.
  void Choose(int32 menu, int32 index)
  {
    // 0x1f is the down arrow key and no item is marked at first, so index + 1 presses reach the
    // item: one for index 0, two for index 1. Enter then chooses it.
    for (int32 i = 0; i <= index; ++i)
      Headless().InjectKeyDown(menu, "\x1f");
    Headless().InjectKeyDown(menu, "\n");
    ASSERT_TRUE(WaitFor([] { return ShownPopups().empty(); }));
    ASSERT_TRUE(Settled(window));
  }

  // Presses the text at where and drags it away: the drag the display got.
  HeadlessDrag Drag(BPoint where)
  {
    const int32 before = Headless().Drag().drags;
    Press(where);
    // Moving 11 down leaves the label, whose rows run from 0 to 10: from (5, 5) the pointer goes
    // to (5, 16). The button is still down, and Settled lets the window handle the move before the
    // release ends the drag.
    Move(where + BPoint(0, 11));
    EXPECT_TRUE(Settled(window));
    Release(where + BPoint(0, 11));
    EXPECT_TRUE(Settled(window));
    EXPECT_EQ(Headless().Drag().drags, before + 1);
    return Headless().Drag();
  }

  // Answers as a drop target would, with a B_COPY_TARGET message (or what
  // another code) to the view, and waits until it is handled.
  void Reply(const char* directory, const char* name, uint32 what = B_COPY_TARGET)
  {
    // A null directory or name leaves the field out of the message, while an empty name is still
    // added as a field, which lets callers test the two apart.
    BMessage reply(what);
    if (directory != nullptr) {
      entry_ref ref;
      ASSERT_EQ(get_ref_for_path(directory, &ref), B_OK);
      ASSERT_EQ(reply.AddRef("directory", &ref), B_OK);
    }
    if (name != nullptr) {
      ASSERT_EQ(reply.AddString("name", name), B_OK);
    }
    ASSERT_EQ(BMessenger(view).SendMessage(&reply), B_OK);
    ASSERT_TRUE(Settled(window));
  }
  void Touch(const fs::path& path) const { std::ofstream{path}; }

  HeadlessDisplay display;
  BApplication app{"application/x.vnd.test-link-menu"};
  Trace trace;
  std::string title = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  RecordingWindow* window = nullptr;
  URLView* view = nullptr;
  int32 id = 0;
  float scale = 1; // the display's
  fs::path folder;
  // Low enough on the text that the menu's move 6 pixels up stays on it.
  const BPoint onText{5, 7};
};

TEST_F(LinkTest, TheMenuNamesThePreferredProgramForTheKindOfLink)
{
  struct Case {
    const char* url;
    std::vector<std::string> items;
  };
  const std::string copy = "Copy this link to the clipboard";
  const Case cases[] = {
      {"mailto:someone@example.org", {"Send e-mail to this address using fake-mailer", copy}},
      {"http://vantler.example.org/", {"Open this link using fake-browser", copy}},
      {"file:///tmp/index.html", {"Open this link using fake-browser", copy}},
      // No ftp client: the copy item alone.
      {"ftp://ftp.example.org/", {copy}},
      {"gopher://example.org/", {"Open this link using fake-browser", copy}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The label has no window here: the menu can be built from the link alone, and the caller owns
    // it, hence the delete.
    URLView link(BRect(0, 0, 99, 10), "link", "label", c.url);
    BPopUpMenu* menu = link.CreatePopupMenu();
    EXPECT_STREQ(menu->Name(), "URLView Popup");
    std::vector<std::string> items;
    for (int32 i = 0; i < menu->CountItems(); ++i) {
      items.emplace_back(menu->ItemAt(i)->Label());
      EXPECT_EQ(menu->ItemAt(i)->Message(), nullptr);
    }
    EXPECT_EQ(items, c.items);
    delete menu;
  }
}

TEST_F(LinkTest, ASecondaryClickOpensTheMenuSixPixelsAboveTheRelease)
{
  Show();
  const size_t before = Visits().size();
  const int32 menu = OpenMenu(onText);
  ASSERT_NE(menu, 0);
  const BRect frame = Headless().StateOf(menu).frame;
  // The window's corner is at (100, 100) and onText is (15, 25) inside it, so the menu's corner is
  // expected at (115, 119).
  EXPECT_EQ(frame.LeftTop(), BPoint(100, 100) + At(onText) - BPoint(0, 6));
  // Closed without a choice: nothing opens, and the label shows hover.
  Headless().InjectKeyDown(menu, "\x1b");
  ASSERT_TRUE(WaitFor([] { return ShownPopups().empty(); }));
  ASSERT_TRUE(Settled(window));
  EXPECT_EQ(Visits().size(), before);
  const rgb_color shown = Locked(window, [&] { return view->HighColor(); });
  EXPECT_EQ(shown.blue, 120);

  // Off the text, inside the view, a secondary click shows no menu.
  Press(BPoint(200, 5), InputEvent::SecondaryButton);
  Release(BPoint(200, 5), InputEvent::SecondaryButton);
  ASSERT_TRUE(Settled(window));
  EXPECT_TRUE(ShownPopups().empty());
}

TEST_F(LinkTest, TheFirstItemOpensTheLinkOnce)
{
  struct Case {
    const char* url;
    const char* visit;
  };
  const Case cases[] = {
      {"http://vantler.example.org/page", "http://vantler.example.org/page"},
      {"mailto:someone@example.org", "mailto:someone@example.org"},
      // The item promised the web browser: it is given the link.
      {"gopher://example.org/", "gopher://example.org/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ShowAnew(c.url);
    const size_t before = Visits().size();
    const int32 menu = OpenMenu(onText);
    ASSERT_NE(menu, 0);
    Choose(menu, 0);
    // The handler runs as a separate process and may write its line some time after the menu has
    // closed, so this first read waits for it.
    ASSERT_EQ(Visits(before + 1).size(), before + 1);
    EXPECT_EQ(Visits().back(), c.visit);
    // The release itself opened nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Visits().size(), before + 1);
  }
}

TEST_F(LinkTest, CopyingPutsTheImportantPartAloneOnTheClipboard)
{
  struct Case {
    const char* url;
    const char* text;
  };
  const Case cases[] = {
      {"mailto:someone@example.org", "someone@example.org"},
      {"http://vantler.example.org/page", "http://vantler.example.org/page"},
      {"ftp://ftp.example.org/", "ftp://ftp.example.org/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ShowAnew(c.url);
    {
      // Something else on the clipboard first.
      BClipboard clipboard("system");
      ASSERT_TRUE(clipboard.Lock());
      // This stray field must be gone afterwards: the CountNames check below expects one name, so
      // copying has to clear the old data instead of adding to it.
      ASSERT_EQ(clipboard.Data()->AddInt32("other", 1), B_OK);
      ASSERT_EQ(clipboard.Commit(), B_OK);
    }
    const int32 menu = OpenMenu(onText);
    ASSERT_NE(menu, 0);
    const bool single = std::string(c.url).starts_with("ftp");
    // Copying is the second item, except for ftp, whose menu has no opening item in front of it.
    Choose(menu, single ? 0 : 1);
    ASSERT_TRUE(Headless().WaitUntilServed(5000000));
    EXPECT_STREQ(Headless().Clipboard().text.String(), c.text);

    BClipboard clipboard("system");
    ASSERT_TRUE(clipboard.Lock());
    BMessage* data = clipboard.Data();
    EXPECT_EQ(data->CountNames(B_ANY_TYPE), 1);
    const void* bytes = nullptr;
    ssize_t size = 0;
    ASSERT_EQ(data->FindData("text/plain", B_MIME_TYPE, &bytes, &size), B_OK);
    EXPECT_EQ(std::string(static_cast<const char*>(bytes), static_cast<size_t>(size)),
              WithNul(c.text));
    bool fixedSize = false;
    type_code type = 0;
    ASSERT_EQ(data->GetInfo("text/plain", &type, &fixedSize), B_OK);
    EXPECT_TRUE(fixedSize);
  }
}

TEST_F(LinkTest, TheDragMessageOffersABookmarkOrAPerson)
{
  struct Case {
    const char* url;
    const char* fileType;
    const char* description;
    const char* dragUrl; // null: none
    const char* text;
  };
  const Case cases[] = {
      {"http://vantler.example.org/", "application/x-bookmark", "bookmark",
       "http://vantler.example.org/", "http://vantler.example.org/"},
      {"ftp://ftp.example.org/", "application/x-bookmark", "bookmark",
       "ftp://ftp.example.org/", "ftp://ftp.example.org/"},
      {"mailto:someone@example.org", "application/x-person", "person", nullptr,
       "someone@example.org"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const URLView link(BRect(0, 0, 99, 10), "link", "The label", c.url);
    const BMessage message = link.GetDragMessage();
    EXPECT_EQ(message.what, B_MIME_TYPE);
    const char* order[] = {"drag:actions", "drag:types", "drag:filetypes", "drag:type_descriptions",
                           "drag:clip_name"};
    for (int32 i = 0; i < 5; ++i) {
      const char* name = nullptr;
      type_code type = 0;
      ASSERT_EQ(message.GetInfo(B_ANY_TYPE, i, &name, &type), B_OK);
      EXPECT_STREQ(name, order[i]);
    }
    int32 action = 0;
    ASSERT_EQ(message.FindInt32("drag:actions", &action), B_OK);
    EXPECT_EQ(static_cast<uint32>(action), B_COPY_TARGET);
    BString text;
    ASSERT_EQ(message.FindString("drag:types", &text), B_OK);
    EXPECT_STREQ(text.String(), "application/octet-stream");
    ASSERT_EQ(message.FindString("drag:filetypes", &text), B_OK);
    EXPECT_STREQ(text.String(), c.fileType);
    ASSERT_EQ(message.FindString("drag:type_descriptions", &text), B_OK);
    EXPECT_STREQ(text.String(), c.description);
    ASSERT_EQ(message.FindString("drag:clip_name", &text), B_OK);
    EXPECT_STREQ(text.String(), "The label");
    EXPECT_EQ(message.FindString("drag:url", &text) == B_OK, c.dragUrl != nullptr);
    if (c.dragUrl != nullptr) {
      EXPECT_STREQ(text.String(), c.dragUrl);
    }
    const void* bytes = nullptr;
    ssize_t size = 0;
    ASSERT_EQ(message.FindData("text/plain", B_MIME_TYPE, &bytes, &size), B_OK);
    EXPECT_EQ(std::string(static_cast<const char*>(bytes), static_cast<size_t>(size)),
              WithNul(c.text));
  }
}

// The image is the base rectangle widened by the icon, grown to the icon's
// height when it is lower, with the pointer where it held the label.
TEST_F(LinkTest, TheDragImageAndWhereThePointerHoldsIt)
{
  struct Case {
    const char* url;
    icon_size size;
    float fontSize;
  };
  const Case cases[] = {
      {"http://vantler.example.org/page", B_MINI_ICON, 12},
      {"http://vantler.example.org/page", B_LARGE_ICON, 12},
      {"mailto:someone@example.org", B_MINI_ICON, 12},
      // The text is higher than the icon: the image keeps its height.
      {"http://vantler.example.org/page", B_MINI_ICON, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " " + std::to_string(c.size) + " " +
                 std::to_string(c.fontSize));
    ShowAnew(c.url);
    BRect base;
    float textWidth = 0;
    // The view belongs to the window's thread, so it is changed and measured under the window's
    // lock; the returned 0 merely gives Locked a value.
    Locked(window, [&] {
      view->SetIconSize(c.size);
      view->SetFontSize(c.fontSize);
      base = view->IsEmailLink() ? view->GetTextRect() : view->GetURLRect();
      textWidth = view->GetTextRect().Width();
      return 0;
    });
    const float side = static_cast<float>(c.size);
    const float h = base.bottom - base.top;
    // For a base 13 high, a 16 pixel icon gives 13 + 2 * (trunc(1.5) + 1) = 17 and a 32 pixel one
    // 13 + 2 * (trunc(9.5) + 1) = 33. A base at least as high as the icon stays as it is.
    const float height = side > h ? h + 2 * (std::trunc((side - h) * 0.5f) + 1) : h;
    const float right = base.right + side + 4;

    // Held in the label's middle.
    const BPoint middle(std::round(textWidth / 2), 5);
    const HeadlessDrag drag = Drag(middle);
    EXPECT_EQ(drag.window, id);
    EXPECT_STREQ(drag.offer.fileName.String(), "Visit my webpage");
    EXPECT_EQ(drag.offer.width, right + 1);
    EXPECT_EQ(drag.offer.height, height + 1);
    // The pointer keeps its relative place across the wider image: held at 50 of a text 100 wide,
    // it sits at 60 in an image whose right edge is 120.
    EXPECT_EQ(drag.offer.hotSpot.x, std::floor(middle.x / textWidth * right));
    const bool person = std::string(c.url).starts_with("mailto:");
    // The two kinds round differently: with a height of 17, a person is held at floor(11) = 11 and
    // a bookmark at floor(10.5) = 10.
    EXPECT_EQ(drag.offer.hotSpot.y,
              std::floor(person ? (height + 1) * 0.5f + 2 : height * 0.5f + 2));
    // Transparent where nothing is drawn: the bottom right corner.
    EXPECT_EQ(drag.offer.pixels.back() >> 24, 0u);
  }
}

// On a desktop of twice the scale the image is drawn there, not enlarged:
// twice the pixels a side, held at twice the point, about four times the
// ink, and its text and icon are not two by two blocks of one colour.
TEST_F(LinkTest, TheDragImageIsDrawnAtTheDesktopsScale)
{
  struct ResetScale {
    ~ResetScale() { Headless().SetScale(1); }
  } reset;
  const auto ink = [](const DragOffer& offer) {
    double alpha = 0;
    for (uint32 pixel : offer.pixels)
      alpha += pixel >> 24;
    return alpha;
  };
  Show();
  const DragOffer one = Drag(onText).offer;
  Headless().SetScale(2);
  scale = 2;
  ASSERT_TRUE(WaitFor([&] { return Headless().FrameOf(id).width == 600; }));
  const DragOffer two = Drag(onText).offer;
  ASSERT_EQ(two.width, 2 * one.width);
  ASSERT_EQ(two.height, 2 * one.height);
  EXPECT_EQ(two.hotSpot, BPoint(2 * one.hotSpot.x, 2 * one.hotSpot.y));
  EXPECT_NEAR(ink(two) / ink(one), 4, 1);
  int32 ragged = 0;
  for (int32 y = 0; y + 1 < two.height; y += 2)
    for (int32 x = 0; x + 1 < two.width; x += 2) {
      const auto at = [&](int32 dx, int32 dy) {
        return two.pixels[static_cast<size_t>(y + dy) * two.width + x + dx];
      };
      ragged += at(0, 0) != at(1, 0) || at(0, 0) != at(0, 1) || at(0, 0) != at(1, 1);
    }
  EXPECT_GT(ragged, 20);
}

TEST_F(LinkTest, TheBookmarkImageIsUnderlinedInTheLinkColourAtHalfOpacity)
{
  for (const char* url : {"http://vantler.example.org/page", "mailto:someone@example.org"}) {
    SCOPED_TRACE(url);
    ShowAnew(url);
    font_height height;
    Locked(window, [&] {
      view->GetFontHeight(&height);
      return 0;
    });
    const HeadlessDrag drag = Drag(onText);
    const int32 imageHeight = drag.offer.height - 1;
    // With an image height of 17 and a descent of 2.5, the baseline is 8 + 3 = 11 and the sampled
    // row is 12. Column 22 lies past a 16 pixel icon and the gap of 4.
    const int32 baseline = imageHeight / 2 + static_cast<int32>(height.descent + 1);
    // Under the start of the text, clear of the icon.
    const uint32 under = drag.offer.pixels[static_cast<size_t>(baseline + 1) * drag.offer.width + 22];
    if (std::string(url).starts_with("http")) {
      // Half opacity puts alpha near 128, and premultiplying scales a full blue of 255 to the same
      // value; the margin of 2 allows for rounding. Red and green, bits 8 to 23, must be zero.
      EXPECT_NEAR(static_cast<double>(under >> 24), 128, 2);
      EXPECT_NEAR(static_cast<double>(under & 0xff), 128, 2); // blue, premultiplied
      EXPECT_EQ((under >> 8) & 0xffff, 0u);
    } else {
      EXPECT_EQ(under >> 24, 0u);
    }
  }
}

TEST_F(LinkTest, ALabelOfNoWidthIsHeldAtTheImagesLeftEdge)
{
  Show("http://vantler.example.org/", "");
  // With no text width there is nothing to divide the pointer's position by, so the proportional
  // rule cannot apply and 0 is expected. The icon and its gap alone still make the image wider
  // than 20.
  const HeadlessDrag drag = Drag(BPoint(0, 5));
  EXPECT_EQ(drag.offer.hotSpot.x, 0);
  EXPECT_GT(drag.offer.width, 20);
}

TEST_F(LinkTest, TheRepliedFileBecomesABookmarkOrAPerson)
{
  struct Case {
    const char* url;
    std::map<std::string, std::string> attributes;
  };
  const Case cases[] = {
      {"http://vantler.example.org/page",
       {{"user.mime_type", "application/x-bookmark"},
        {"user.META:title", WithNul("Visit my webpage")},
        {"user.META:url", WithNul("http://vantler.example.org/page")}}},
      {"ftp://ftp.example.org/",
       {{"user.mime_type", "application/x-bookmark"},
        {"user.META:title", WithNul("Visit my webpage")},
        {"user.META:url", WithNul("ftp://ftp.example.org/")}}},
      {"mailto:someone@example.org",
       {{"user.mime_type", "application/x-person"},
        {"user.META:name", WithNul("Visit my webpage")},
        {"user.META:email", WithNul("someone@example.org")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ShowAnew(c.url);
    const fs::path file = folder / (std::string("link ") + std::to_string(c.url[0]));
    Touch(file);
    Reply(folder.c_str(), file.filename().c_str());
    EXPECT_EQ(AttributesOf(file), c.attributes);
    EXPECT_EQ(fs::file_size(file), 0u);
  }
}

// Extra pairs come after the file's own two, in the order they were added:
// of two pairs of one name, the later one stays.
TEST_F(LinkTest, ExtraAttributesFollowInTheOrderAdded)
{
  Show();
  Locked(window, [&] {
    view->AddAttribute("META:keyw", "first");
    view->AddAttribute("META:keyw", "second");
    view->AddAttribute("META:nick", "tolvane");
    return 0;
  });
  // Two drops in a row show that the added pairs stay with the view and are written again for the
  // second file.
  for (const char* name : {"one", "two"}) {
    SCOPED_TRACE(name);
    Touch(folder / name);
    Reply(folder.c_str(), name);
    const std::map<std::string, std::string> stored = AttributesOf(folder / name);
    // The type, title and url plus one META:keyw and one META:nick make 5; the second META:keyw
    // replaced the first.
    EXPECT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored.at("user.META:keyw"), WithNul("second"));
    EXPECT_EQ(stored.at("user.META:nick"), WithNul("tolvane"));
  }
}

TEST_F(LinkTest, RepliesThatWriteNothing)
{
  Show();
  Touch(folder / "there");
  fs::create_directory(folder / "sub");
  Touch(folder / "outside target");
  fs::create_symlink(folder / "outside target", folder / "link");
  fs::create_hard_link(folder / "outside target", folder / "sub" / "hard link");
  const fs::path parent = folder.parent_path();
  struct Case {
    const char* why;
    const char* directory;
    const char* name;
    uint32 what;
  };
  const std::string sub = (folder / "sub").string();
  const Case cases[] = {
      {"another code", folder.c_str(), "there", B_SIMPLE_DATA},
      {"a missing file", folder.c_str(), "missing", B_COPY_TARGET},
      {"no name", folder.c_str(), nullptr, B_COPY_TARGET},
      {"an empty name", folder.c_str(), "", B_COPY_TARGET},
      {"the folder itself", folder.c_str(), ".", B_COPY_TARGET},
      {"the folder above", sub.c_str(), "..", B_COPY_TARGET},
      {"a name with a slash", sub.c_str(), "../there", B_COPY_TARGET},
      {"a symbolic link", folder.c_str(), "link", B_COPY_TARGET},
      {"a folder", folder.c_str(), "sub", B_COPY_TARGET},
      {"a hard link", sub.c_str(), "hard link", B_COPY_TARGET},
      {"no folder", nullptr, "there", B_COPY_TARGET},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reply(c.directory, c.name, c.what);
  }
  for (const char* name : {"there", "outside target", "sub"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(AttributesOf(folder / name).empty());
  }
  EXPECT_FALSE(fs::exists(folder / "missing"));
  EXPECT_TRUE(AttributesOf(folder).empty());
  EXPECT_TRUE(AttributesOf(parent).empty());
}

// The whole road: the drop target names a file by its URI, the kit makes
// it, and the reply makes it a bookmark; a URI the kit refuses makes
// nothing and is answered so.
TEST_F(LinkTest, ADropTargetsAnswerBecomesTheFile)
{
  Show();
  (void)Drag(onText);
  // %20 must be decoded, giving a file called "My page"; in the next URI %2F stands for a slash,
  // so the decoded name would climb to folder's parent.
  std::string uri = "file://" + folder.string() + "/My%20page";
  Headless().InjectDirectSave(uri);
  Headless().InjectDirectSave("file://" + folder.string() + "/..%2Fescape");
  Headless().InjectDirectSave("http://example.org/x");
  ASSERT_TRUE(WaitFor([] { return Headless().Drag().answers.size() == 3; }));
  EXPECT_EQ(Headless().Drag().answers, (std::vector<bool>{true, false, false}));
  ASSERT_TRUE(Settled(window));
  const fs::path made = folder / "My page";
  // The answer to the URI may come before the attributes are there, as the reply still has to
  // reach the view; three means type, title and url.
  ASSERT_TRUE(WaitFor([&] { return AttributesOf(made).size() == 3; }));
  EXPECT_EQ(AttributesOf(made).at("user.META:url"), WithNul("http://vantler.example.org/page"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(folder.parent_path() / "escape"));
}

} // namespace
