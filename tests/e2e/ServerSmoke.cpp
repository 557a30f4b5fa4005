// A window on the real display, for the server's end-to-end test. It shows a
// known pattern at the frame given on the command line, prints each input
// event it receives as one line on standard output, and takes commands on
// standard input from a thread of its own, as a window thread would call the
// server:
//
//   server_smoke LEFT TOP RIGHT BOTTOM
//   popup X Y     a 60 by 40 popup at that screen position ("popup shown")
//   resize W H    resizes the main window from the program ("resized W H")
//   cursor        sets a bitmap cursor and then the hand, both synchronously
//                 ("cursor set" once both calls have returned)
//   cursor cross  the bitmap cursor alone ("cursor set")
//   quit
//
// The pattern: background 0x2060a0, a 20 by 20 square of 0xff8000 at 10,10.
// The popup is 0x00c000. "painted W H" follows each repaint of the main
// window, once it is presented.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppServerPort.h"
#include "FrameBuffer.h"
#include "ServerPort.h"

namespace {

constexpr uint32 Background = 0x2060a0;
constexpr uint32 Marker = 0xff8000;
constexpr uint32 PopupColor = 0x00c000;
constexpr bigtime_t Forever = std::numeric_limits<bigtime_t>::max();

std::mutex printLock; // guards standard output

void Print(const std::string& line)
{
  std::scoped_lock lock(printLock);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string Describe(const InputEvent& event)
{
  auto at = [&event](const char* kind) {
    return std::string(kind) + " " + std::to_string(static_cast<int>(event.where.x)) + " " +
           std::to_string(static_cast<int>(event.where.y)) + " b" + std::to_string(event.buttons);
  };
  auto hex = [](const BString& bytes) {
    std::string text;
    char digits[3];
    for (int32 i = 0; i < bytes.Length(); ++i) {
      std::snprintf(digits, sizeof digits, "%02x", static_cast<uint8>(bytes.ByteAt(i)));
      text += digits;
    }
    return text;
  };
  using Kind = InputEvent::Kind;
  switch (event.kind) {
  case Kind::MouseDown: return at("MouseDown") + " c" + std::to_string(event.clicks);
  case Kind::MouseUp: return at("MouseUp");
  case Kind::MouseMoved: return at("MouseMoved");
  case Kind::MouseExited: return "MouseExited";
  case Kind::KeyDown: return "KeyDown " + hex(event.bytes);
  case Kind::KeyUp: return "KeyUp " + hex(event.bytes);
  case Kind::Resized:
    return "Resized " + std::to_string(event.width) + " " + std::to_string(event.height);
  case Kind::Moved:
    return "Moved " + std::to_string(static_cast<int>(event.screenWhere.x)) + " " +
           std::to_string(static_cast<int>(event.screenWhere.y));
  case Kind::CloseRequested: return "CloseRequested";
  case Kind::Activated: return event.active ? "Activated 1" : "Activated 0";
  case Kind::MouseWheel:
    return at("MouseWheel") + " " + std::to_string(static_cast<int>(event.wheelX)) + " " +
           std::to_string(static_cast<int>(event.wheelY));
  case Kind::Rescaled: return "Rescaled";
  }
  return "?";
}

struct Image {
  void Paint(int32 width, int32 height, uint32 color, bool marker)
  {
    frame->BeginDrawing();
    if (frame->Resize(width, height)) {
      auto* words = reinterpret_cast<uint32*>(frame->Pixels());
      std::fill_n(words, static_cast<size_t>(width) * height, color);
      for (int32 y = 10; marker && y < 30 && y < height; ++y)
        for (int32 x = 10; x < 30 && x < width; ++x)
          words[static_cast<size_t>(y) * width + x] = Marker;
    }
    frame->Finish();
  }
  void Post(int32 window) const
  {
    server_port().PostFrame(window, frame, BRect(0, 0, WindowSpec::MaxSide, WindowSpec::MaxSide));
  }

  std::shared_ptr<FrameBuffer> frame = std::make_shared<FrameBuffer>();
};

// What the main loop has to do next; set by the sinks and the command thread.
struct Requests {
  std::atomic<bool> quit = false;
  std::atomic<bool> popupShown = false;
  std::atomic<int32> resizedWidth = 0; // by the user; 0 for none
  std::atomic<int32> resizedHeight = 0;
  std::atomic<int32> commandedWidth = 0; // by "resize"; 0 for none
  std::atomic<int32> commandedHeight = 0;
};

class PrintingSink : public WindowSink {
public:
  PrintingSink(const char* name, Requests& requests) : name(name), requests(requests) {}

  void DeliverInput(const InputEvent& event) override
  {
    Print(name + " " + Describe(event));
    if (event.kind != InputEvent::Kind::Resized)
      return;
    requests.resizedHeight = event.height;
    requests.resizedWidth = event.width;
    app_server_port().Wake();
  }

private:
  std::string name;
  Requests& requests;
};

void ReadCommands(Requests& requests, PrintingSink& popupSink, std::vector<int32>& popups,
                  int32 window)
{
  std::string line;
  while (std::getline(std::cin, line)) {
    int a = 0;
    int b = 0;
    if (std::sscanf(line.c_str(), "popup %d %d", &a, &b) == 2) {
      WindowSpec windowSpec;
      windowSpec.frame = BRect(a, b, a + 59, b + 39);
      windowSpec.title = "ServerSmokePopup";
      windowSpec.popup = true;
      int32 popup = server_port().CreateWindow(windowSpec, &popupSink);
      popups.push_back(popup);
      server_port().ShowWindow(popup);
      Image image;
      image.Paint(60, 40, PopupColor, false);
      image.Post(popup);
      requests.popupShown = true;
    } else if (std::sscanf(line.c_str(), "resize %d %d", &a, &b) == 2) {
      server_port().ResizeTo(window, a, b);
      requests.commandedHeight = b;
      requests.commandedWidth = a;
    } else if (line == "cursor" || line == "cursor cross") {
      CursorBitmap cross;
      for (int row = 0; row < 16; ++row) {
        cross.image[2 * row] = row == 7 ? 0xff : 0x01;
        cross.image[2 * row + 1] = row == 7 ? 0xff : 0x00;
        cross.mask[2 * row] = 0xff;
        cross.mask[2 * row + 1] = 0xff;
      }
      cross.hotX = 7;
      cross.hotY = 7;
      app_server_port().SetCursor(cross, true);
      if (line == "cursor")
        app_server_port().SetCursor(SystemCursor::Hand, true);
      Print("cursor set");
    } else if (line == "icon") {
      // Two by two: red, green, blue, half-transparent white.
      const uint32 icon[] = {2, 2, 0xffff0000, 0xff00ff00, 0xff0000ff, 0x80ffffff};
      app_server_port().SetIcon(icon);
      Print("icon set");
    } else if (line == "quit") {
      break;
    }
    app_server_port().Wake();
  }
  requests.quit = true;
  app_server_port().Wake();
}

} // namespace

int main(int argc, char** argv)
{
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  if (argc != 5 || std::sscanf(argv[1], "%d", &left) != 1 || std::sscanf(argv[2], "%d", &top) != 1 ||
      std::sscanf(argv[3], "%d", &right) != 1 || std::sscanf(argv[4], "%d", &bottom) != 1) {
    std::fprintf(stderr, "usage: server_smoke LEFT TOP RIGHT BOTTOM\n");
    return 2;
  }

  BString whyNot;
  if (app_server_port().Open(whyNot) != B_OK) {
    std::fprintf(stderr, "server_smoke: %s\n", whyNot.String());
    return 1;
  }

  Requests requests;
  PrintingSink mainSink("main", requests);
  PrintingSink popupSink("popup", requests);
  WindowSpec windowSpec;
  windowSpec.frame = BRect(left, top, right, bottom);
  windowSpec.title = "ServerSmoke";
  int32 window = server_port().CreateWindow(windowSpec, &mainSink);
  server_port().ShowWindow(window);

  Image image;
  // Painted on a thread of its own, as a window's thread paints, while
  // this one serves the display: the frame may still be being shown.
  auto paint = [&](int32 width, int32 height) {
    std::future<void> painting = std::async(std::launch::async, [&] {
      image.Paint(width, height, Background, true);
      image.Post(window);
    });
    while (painting.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      app_server_port().WaitForEvents(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count() +
                                      1000);
    painting.get();
    app_server_port().WaitForEvents(0);
    Print("painted " + std::to_string(width) + " " + std::to_string(height));
  };
  paint(right - left + 1, bottom - top + 1);
  Print("ready");

  std::vector<int32> popups;
  std::thread commands(ReadCommands, std::ref(requests), std::ref(popupSink), std::ref(popups), window);
  while (!requests.quit) {
    app_server_port().WaitForEvents(Forever);
    if (requests.popupShown.exchange(false)) {
      app_server_port().WaitForEvents(0);
      Print("popup shown");
    }
    if (int32 width = requests.commandedWidth.exchange(0); width != 0) {
      paint(width, requests.commandedHeight);
      Print("resized " + std::to_string(width) + " " + std::to_string(requests.commandedHeight));
    }
    if (int32 width = requests.resizedWidth.exchange(0); width != 0)
      paint(width, requests.resizedHeight);
  }
  commands.join();

  for (int32 popup : popups)
    server_port().DestroyWindow(popup);
  server_port().DestroyWindow(window);
  app_server_port().Close();
  return 0;
}
