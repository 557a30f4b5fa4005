// An application with one window on the real display, for the end-to-end
// test of windows and views: the view draws a known pattern and every hook
// writes one line on standard output.
//
//   window_trace LEFT TOP RIGHT BOTTOM
//
// The window, titled "WindowTrace", has that frame (screen coordinates,
// edges included); its one view fills it and follows its size. The pattern:
// background 0x2060a0, a 20 by 20 square of 0xff8000 at 10,10, and a 10 by
// 10 square of 0x00c000 in the bottom right corner. Closing the window asks
// its QuitRequested, which agrees and asks the application to quit, as a
// program's main window does; "Run returned" is the last line.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AppDefs.h"
#include "Application.h"
#include "View.h"
#include "Window.h"

namespace {

// One whole line per call, from the window's thread or the main thread.
void Print(const std::string& line)
{
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string Number(float value)
{
  return std::to_string(static_cast<int>(value));
}

std::string At(BPoint where)
{
  return Number(where.x) + " " + Number(where.y);
}

const char* TransitName(uint32 transit)
{
  switch (transit) {
  case B_ENTERED_VIEW: return "entered";
  case B_INSIDE_VIEW: return "inside";
  case B_EXITED_VIEW: return "exited";
  default: return "outside";
  }
}

int32 Buttons(BView* view)
{
  int32 buttons = 0;
  if (const BMessage* message = view->Window()->CurrentMessage())
    static_cast<void>(message->FindInt32("buttons", &buttons));
  return buttons;
}

class PatternView : public BView {
public:
  explicit PatternView(BRect frame)
      : BView(frame, "pattern", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_PULSE_NEEDED | B_FRAME_EVENTS)
  {
    SetViewColor(0x20, 0x60, 0xa0);
  }

  void AttachedToWindow() override { Print("AttachedToWindow"); }
  void Draw(BRect updateRect) override
  {
    SetHighColor(0xff, 0x80, 0x00);
    FillRect(BRect(10, 10, 29, 29));
    const BRect bounds = Bounds();
    SetHighColor(0x00, 0xc0, 0x00);
    FillRect(BRect(bounds.right - 9, bounds.bottom - 9, bounds.right, bounds.bottom));
    Print("Draw " + Number(updateRect.left) + " " + Number(updateRect.top) + " " +
          Number(updateRect.right) + " " + Number(updateRect.bottom));
  }
  void MouseDown(BPoint where) override
  {
    Print("MouseDown " + At(where) + " b" + std::to_string(Buttons(this)));
  }
  void MouseUp(BPoint where) override
  {
    Print("MouseUp " + At(where) + " b" + std::to_string(Buttons(this)));
  }
  void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
  {
    Print("MouseMoved " + At(where) + " " + TransitName(transit));
  }
  void FrameResized(float width, float height) override
  {
    Print("FrameResized " + Number(width) + " " + Number(height));
  }
  void Pulse() override { Print("Pulse " + std::to_string(++pulses)); }

private:
  int32 pulses = 0;
};

class TraceWindow : public BWindow {
public:
  explicit TraceWindow(BRect frame) : BWindow(frame, "WindowTrace", B_TITLED_WINDOW, 0)
  {
    AddChild(new PatternView(Bounds()));
    SetPulseRate(250000);
  }

  void FrameMoved(BPoint where) override { Print("Window FrameMoved " + At(where)); }
  void FrameResized(float width, float height) override
  {
    Print("Window FrameResized " + Number(width) + " " + Number(height));
  }
  bool QuitRequested() override
  {
    Print("QuitRequested");
    static_cast<void>(be_app->PostMessage(B_QUIT_REQUESTED));
    return true;
  }
};

} // namespace

int main(int argc, char** argv)
{
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s LEFT TOP RIGHT BOTTOM\n", argv[0]);
    return 2;
  }
  const BRect frame(std::strtof(argv[1], nullptr), std::strtof(argv[2], nullptr),
                    std::strtof(argv[3], nullptr), std::strtof(argv[4], nullptr));
  BApplication app("application/x.vnd.vantler-window-trace");
  auto* window = new TraceWindow(frame);
  window->Show();
  app.Run();
  Print("Run returned");
  return 0;
}
