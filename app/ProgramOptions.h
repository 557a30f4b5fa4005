#pragma once

// What the command line asks of the program. Every argument is one of the
// options below; anything else is refused, so that a mistyped option does
// not go unnoticed.

#include <string>

#include "AddOnPlaces.h"

class ProgramOptions {
public:
  enum class Request {
    Run,     // start the program
    Help,    // --help: print HelpText
    Version, // --version: print the name and version
    Refuse,  // an argument that is no option: say Refusal
  };

  ProgramOptions(int argc, const char* const* argv);

  Request What() const { return request; }
  // --fresh: start with the empty window and leave the saved session as it
  // is until the program quits.
  bool Fresh() const { return fresh; }
  // Where the main window looks for add-ons: the files that --add-on FILE
  // (or --add-on=FILE, any number of times) names, made absolute, and no
  // folder; without any, the user's folders (AddOnPlaces::ForUser).
  const AddOnPlaces& Places() const { return places; }
  // Why the arguments are refused, in a few words naming the argument.
  const std::string& Refusal() const { return refusal; }

  // What --help prints: the usage, the options and the session file.
  static const char* HelpText();

private:
  void Refuse(std::string why);

  Request request = Request::Run;
  bool fresh = false;
  AddOnPlaces places;
  std::string refusal;
};
