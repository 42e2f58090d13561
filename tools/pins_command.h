// qwhost pins: each pin of a module as the description beside its bundle
// gives it.
#pragma once

#include <string>
#include <vector>

namespace qwtool
{
// The command's own help text.
extern const char* const kPinsUsage;

// args: everything after "pins". Throws qwhost::Error as the other commands
// do; returns the exit code.
int pinsCommand(const std::vector<std::string>& args);
} // namespace qwtool
