#include "TarvoApp.h"

#include <iostream>

#include "TarvoWin.h"

TarvoApp::TarvoApp(const ProgramOptions& options)
  : BApplication("application/x.vnd.tolvane.vantler")
{
  std::cout << "TarvoApp::TarvoApp" << std::endl;
  mainWindow = new TarvoWin(options.addOnPlaces);
  mainWindow->Show();
}
