#pragma once

// The application object: it makes and shows the main window.

#include <Application.h>

class TarvoWin;

class TarvoApp : public BApplication {
public:
  TarvoApp();

private:
  TarvoWin* mainWindow; // deletes itself when it quits
};
