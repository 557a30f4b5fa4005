#pragma once

// What the command line asks of the program: to show its help or version,
// or to run, and with which add-ons.

#include <string>

#include "AddOnPlaces.h"

struct ProgramOptions {
  enum class Action {
    Run,
    ShowHelp,    // --help
    ShowVersion, // --version
    Refuse,      // an argument it does not take; problem says which
  };

  Action action = Action::Run;
  // For Refuse: what is wrong with the arguments, in one line.
  std::string problem;
  // Where to look for add-ons: the files named by --add-on, made absolute,
  // or, when none is named, the user's folders (AddOnPlaces::ForUser).
  AddOnPlaces addOnPlaces;

  // Reads the arguments after the program's name (argv[0]): --help and
  // --version, either one decides at once; --add-on FILE or --add-on=FILE,
  // any number of times. Any other argument is refused.
  static ProgramOptions Parse(int argc, const char* const* argv);

  // What --help writes.
  static const char usage[];
};
