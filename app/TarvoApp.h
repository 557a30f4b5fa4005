#pragma once

// The application object: it makes and shows the main window.

#include <optional>

#include <Application.h>
#include <Messenger.h>

#include "AddOnPlaces.h"
#include "SessionFile.h"

class TarvoWin;

// Whether the main window starts from the saved session or empty.
enum class SessionStart { Saved, Fresh };

class TarvoApp : public BApplication {
public:
  // The main window finds its add-ons in the folder beside the program
  // file and in places. With a sessionFile it keeps its session there when
  // it quits, and starts from the one saved there unless start is Fresh;
  // without one it starts empty and saves nothing.
  explicit TarvoApp(std::optional<SessionFile> sessionFile = std::nullopt,
                    SessionStart start = SessionStart::Fresh, AddOnPlaces places = {});

  // Once the screen is known: a restored window that reaches past it is
  // made to fit.
  void ReadyToRun() override;

private:
  TarvoWin* mainWindow; // deletes itself when it quits
  BMessenger mainMessenger; // reaches it, or fails once it has quit
  bool restored = false;
};
