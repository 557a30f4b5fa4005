#pragma once

// What an add-on tells the user about its own troubles, on stderr, in the
// program's form: "Vantler: add-on <its file's name>: <what>".

#include <string>

// Writes the line once for each what in this add-on's image, however many
// objects run into the same trouble. The image remembers: once the program
// has unloaded it (after its scan), loading it again says it once more.
void LogOnce(const std::string& what);
