#include "TarvoApp.h"

#include <iostream>

#include "TarvoWin.h"

TarvoApp::TarvoApp(std::optional<SessionFile> sessionFile, SessionStart start, AddOnPlaces places)
  : BApplication("application/x.vnd.tolvane.vantler")
{
  std::cout << "TarvoApp::TarvoApp" << std::endl;
  mainWindow = new TarvoWin(std::move(places));
  mainMessenger = BMessenger(mainWindow);
  if (sessionFile) {
    if (start == SessionStart::Saved) {
      if (const std::optional<Session> session = sessionFile->Read()) {
        mainWindow->RestoreSession(*session);
        restored = true;
      }
    }
    mainWindow->SaveSessionAtQuit(std::move(*sessionFile));
  }
  mainWindow->Show();
}

void TarvoApp::ReadyToRun()
{
  // Asked, not done here: this thread serves the display, which a window
  // thread may be waiting for while it holds its lock. The window may have
  // quit already (its close box), hence the messenger.
  if (restored)
    (void)mainMessenger.SendMessage(TarvoWin::keepOnScreen);
}
