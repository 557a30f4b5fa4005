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
  // The main window as it is at every start without a session: empty, and
  // nothing saved at quitting; its add-ons from the folder beside the
  // program file and places.
  explicit TarvoApp(AddOnPlaces places = {});
  // The main window keeps its session in sessionFile when it quits, and
  // starts from the one saved there unless start is Fresh; it finds its
  // add-ons in places too.
  TarvoApp(const SessionFile& sessionFile, SessionStart start, AddOnPlaces places = {});

  // Once the screen is known: a restored window that reaches past it is
  // made to fit.
  void ReadyToRun() override;

private:
  TarvoApp(std::optional<SessionFile> sessionFile, SessionStart start, AddOnPlaces places);

  TarvoWin* mainWindow; // deletes itself when it quits
  BMessenger mainMessenger; // reaches it, or fails once it has quit
  bool restored = false;
};
