#pragma once

// The application object: it makes and shows the main window.

#include <Application.h>

#include "ProgramOptions.h"

class TarvoWin;

class TarvoApp : public BApplication {
public:
  // The options' add-on places go to the main window; by default it scans
  // the folder beside the program file alone.
  explicit TarvoApp(const ProgramOptions& options = {});

private:
  TarvoWin* mainWindow; // deletes itself when it quits
};
