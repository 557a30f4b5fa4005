/*
 * Starts the application, then its main window, whose constructor already uses be_app.
 */
#include "TarvoApp.h"

#include <iostream>

#include "TarvoWin.h"

TarvoApp::TarvoApp()
  : BApplication("application/x.vnd.tolvane.vantler")
{
  std::cout << "TarvoApp::TarvoApp" << std::endl;
  mainWindow = new TarvoWin;
  mainWindow->Show();
}
