// A module of a loaded bundle, found the way every command looks for it: in
// the description (NAME.meta) beside the bundle, by identifier and half.
#pragma once

#include <string>

namespace qwhost
{
class Bundle;
struct ModuleInfo;
} // namespace qwhost

namespace qwtool
{
// The description of the half `subtype` (0 processing, 2 user interface) of
// module `id`. Throws UsageError, its message starting with `command`, when
// the bundle has no module of that identifier or the module has no such
// half; Error when the bundle has no description beside it, or registers the
// module without describing it.
const qwhost::ModuleInfo& describedModule(const qwhost::Bundle& bundle, const std::string& id, int subtype,
                                          const std::string& command);

// "processing" or "user-interface".
const char* halfName(int subtype);
} // namespace qwtool
