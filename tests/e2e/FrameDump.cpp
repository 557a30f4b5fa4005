// The program's main window on the headless display, as the reference the
// X server's pictures of the same window are compared with: it takes the
// add-ons beside this program, gives the window the size asked for, shows
// the charts of the rows asked for, step by step, and writes the window's
// frame as a binary PPM file after each step once its charts have filled.
//
//   frame_dump WIDTH HEIGHT SECONDS STEP...
//
// A step is rows separated by commas, shown in that order ("0", "1,2,3");
// its picture goes to step-N.ppm in the working folder, N from 1, once
// SECONDS have passed after the step. Prints "wrote step-N.ppm" each time.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <Application.h>
#include <Message.h>
#include <Messenger.h>

#include "HandlerRegistry.h"
#include "HeadlessBackend.h"
#include "HeadlessDisplay.h"
#include "TarvoApp.h"

namespace {

bool WritePpm(const HeadlessFrame& frame, const std::string& path)
{
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return false;
  std::fprintf(file, "P6\n%d %d\n255\n", frame.width, frame.height);
  for (int32 y = 0; y < frame.height; ++y) {
    for (int32 x = 0; x < frame.width; ++x) {
      const uint32 colour = frame.At(x, y);
      const unsigned char rgb[3] = {static_cast<unsigned char>(colour >> 16),
                                    static_cast<unsigned char>(colour >> 8),
                                    static_cast<unsigned char>(colour)};
      std::fwrite(rgb, 1, sizeof rgb, file);
    }
  }
  return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 5) {
    std::fprintf(stderr, "usage: frame_dump WIDTH HEIGHT SECONDS STEP...\n");
    return 2;
  }
  const int32 width = std::atoi(argv[1]);
  const int32 height = std::atoi(argv[2]);
  const int seconds = std::atoi(argv[3]);
  std::vector<std::string> steps(argv + 4, argv + argc);

  auto* app = new TarvoApp;
  bool written = true;
  std::thread driver([&] {
    const int32 window = ServerWindow("Vantler");
    // The main window is the one looper running besides the application.
    BMessenger main;
    for (const BMessenger& looper : HandlerRegistry::Get().RunningLoopers())
      if (!(looper == BMessenger(be_app)))
        main = looper;
    Headless().InjectResize(window, width, height);
    for (size_t step = 0; step < steps.size(); ++step) {
      std::stringstream rows(steps[step]);
      for (std::string row; std::getline(rows, row, ',');) {
        BMessage add('ADD');
        (void)add.AddInt32("Number", std::atoi(row.c_str()));
        (void)main.SendMessage(&add);
      }
      std::this_thread::sleep_for(std::chrono::seconds(seconds));
      const std::string path = "step-" + std::to_string(step + 1) + ".ppm";
      written = WritePpm(Headless().FrameOf(window), path) && written;
      std::printf("wrote %s\n", path.c_str());
      std::fflush(stdout);
    }
    (void)be_app->PostMessage(B_QUIT_REQUESTED);
  });
  app->Run();
  driver.join();
  return written ? 0 : 1;
}
