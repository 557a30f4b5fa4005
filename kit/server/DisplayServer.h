#pragma once

// The in-process display server: the registry of windows, the commands that
// other threads ask of the display, the frames they post, and the routing of
// input back to the windows. It implements both ports; the display itself is
// behind a DisplayBackend, in logical pixels through a ScaledBackend.
//
// Threads: the thread that calls Open is the display thread; it alone talks
// to the back-end. Other threads queue commands, which the display thread
// runs in order at the start of each round of WaitForEvents, and post the
// damage of their frames into each window's FrameStore.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "DisplayBackend.h"
#include "Guarded.h"
#include "InputRouter.h"
#include "ThreadCheck.h"
#include "WindowStack.h"

class ScaledBackend;

class DisplayServer final : public ServerPort,
                            public AppServerPort,
                            private DisplayBackend::Listener,
                            private InputRouter::Target,
                            private WindowStack::Listener {
public:
  explicit DisplayServer(std::unique_ptr<DisplayBackend> backend);
  // Closes the display if it is still open and the caller is its thread.
  ~DisplayServer();
  DisplayServer(const DisplayServer&) = delete;
  DisplayServer& operator=(const DisplayServer&) = delete;

  // The process's server, made on first use with MakeDisplayBackend().
  static DisplayServer& Default();
  // The display's own back-end, in device pixels.
  DisplayBackend& Device();

  // ServerPort
  int32 CreateWindow(const WindowSpec& windowSpec, WindowSink* sink) override;
  void DestroyWindow(int32 window) override;
  void ShowWindow(int32 window) override;
  void HideWindow(int32 window) override;
  void SetTitle(int32 window, const char* title) override;
  void MoveTo(int32 window, BPoint screenLeftTop) override;
  void ResizeTo(int32 window, int32 width, int32 height) override;
  void SetResizable(int32 window, bool resizable) override;
  using ServerPort::PostFrame;
  void PostFrame(int32 window, const std::shared_ptr<FrameBuffer>& frame,
                 std::span<const BRect> dirty) override;
  BRect ScreenFrame() override;
  float Scale() override { return scale.load(); }
  void StartDrag(int32 window, DragOffer offer, DragSaved saved) override;

  // AppServerPort
  [[nodiscard]] status_t Open(BString& whyNot) override;
  void WaitForEvents(bigtime_t deadline) override;
  void Wake() override;
  void Close() override;
  void SetCursor(const CursorBitmap& cursor, bool sync) override;
  void SetCursor(SystemCursor cursor, bool sync) override;
  void SetClipboard(std::shared_ptr<const BString> text, std::function<void()> lost) override;
  void SetIcon(std::span<const uint32> netWmIcon) override;

private:
  struct Window;
  using Command = std::function<void()>;

  // The cursor last asked for, to skip asking again.
  struct CursorChoice {
    bool system = true;
    SystemCursor systemCursor = SystemCursor::Arrow;
    CursorBitmap bitmap;
    bool operator==(const CursorChoice& other) const = default;
  };

  std::shared_ptr<Window> Find(int32 window);
  // Runs the command on the display thread: at once when the caller is the
  // display thread (after what is queued), otherwise queued; with wait the
  // caller blocks until it has run or the display closed.
  void Submit(Command command, bool wait = false);
  // Display thread.
  void RunCommands();
  void PresentFrames();
  void SetCursorChoice(const CursorChoice& choice, bool sync);
  void QueueFrame(int32 window);
  // Any thread: makes the back-end's wait return, at most once per round.
  void WakeBackend();

  // DisplayBackend::Listener, display thread.
  void HandleEvent(const BackendEvent& event) override;
  // Every window hears that its frame wants the new scale.
  void Rescale();
  void ClipboardLost() override;
  // Another program destroyed the window on the display.
  void WindowDestroyed(const BackendEvent& event);
  // InputRouter::Target, display thread.
  void Deliver(int32 window, const InputEvent& event) override;
  // WindowStack::Listener, display thread: the popup is told that it lost
  // the program's focus.
  void Dismiss(int32 popup) override;

  std::unique_ptr<ScaledBackend> backend;
  ThreadCheck displayThread;
  WindowStack stack;                   // display thread only
  InputRouter router;                  // display thread only
  std::vector<int32> presenting;       // display thread only: the round's frames
  std::function<void()> clipboardLost; // display thread only: for the clipboard we own
  std::atomic<int32> nextId{1};
  std::atomic<bool> backendWakePending{false};
  std::atomic<bool> wakeRequested{false};
  std::atomic<float> scale{1};

  Guarded<std::unordered_map<int32, std::shared_ptr<Window>>> windows; // by id

  // What the display thread is asked to do, and what it knows of the
  // display; also held while backend->Wake is called.
  struct Control {
    bool open = false;
    std::vector<Command> commands;
    uint64 queued = 0; // commands ever; a waiting caller's ticket
    uint64 done = 0;   // ever, dropped ones included
    BRect screenFrame;
    CursorChoice cursor;
    std::vector<uint32> icon;
  };
  Guarded<Control> control;
  std::condition_variable commandsRun; // waits on control

  Guarded<std::vector<int32>> queuedFrames; // to present

  // Held shared by window threads presenting what they posted, exclusively
  // while the display opens or closes.
  Guarded<bool, std::shared_mutex> presentsDirectly{false};
};
