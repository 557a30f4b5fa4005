#pragma once

// Reading numbers out of kernel text without copying it: each function looks
// at the part of the text it is given and nothing beyond.

#include <cstdint>
#include <optional>
#include <string_view>

// The line of text that starts with start (at the text's start or just after
// a newline), without its newline; nullopt when there is none.
std::optional<std::string_view> FindLine(std::string_view text, std::string_view start);

// Skips blanks (spaces and tabs), then reads an unsigned decimal number and
// moves cursor past it. nullopt, cursor unmoved, when there is no number or
// it does not fit in 64 bits.
std::optional<uint64_t> ReadNumber(std::string_view& cursor);

// Skips blanks, then reads a decimal number, whole or with a fraction
// ("3", "-2.75", "0.52", ".5"; no exponent, infinity or NaN), and moves
// cursor past it. nullopt, cursor unmoved, when there is none.
std::optional<double> ReadDecimal(std::string_view& cursor);

// The fieldIndex-th (0 first) whitespace-separated unsigned number of line.
std::optional<uint64_t> NumberField(std::string_view line, int fieldIndex);
// The same for a decimal number, as the load averages of "0.52 0.58 0.59
// 1/1234 5678".
std::optional<double> DecimalField(std::string_view line, int fieldIndex);

// The number that follows key on the line starting with key, as in
// "MemTotal:       24680640 kB".
std::optional<uint64_t> NumberAfter(std::string_view text, std::string_view key);
// The same for a decimal number, as in "some avg10=1.25 avg60=0.80".
std::optional<double> DecimalAfter(std::string_view text, std::string_view key);
