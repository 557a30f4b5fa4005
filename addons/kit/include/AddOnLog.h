#pragma once

// What an add-on tells the user about its own troubles, on stderr, in the
// program's form: "Vantler: add-on <its file's name>: <what>".

#include <string>

// Writes the line once for each what in this add-on's image, however many
// objects run into the same trouble.
void LogOnce(const std::string& what);
