/*
 * Implements the pins command: it loads the bundle and collects the processing half and then the
 * user-interface half, each when it is registered or described. It then prints one aligned table
 * per half. describedModule performs each lookup and throws the reason when a half cannot be
 * described, so the command either prints complete tables or fails with a message. Each row's
 * trailing details come from the pin's attributes, reusing itemName and enumItems for enumeration
 * pins.
 */
#include "pins_command.h"

#include "module_lookup.h"
#include "pin_values.h"
#include "usage_error.h"

#include "bundle.h"
#include "mp_sdk_common.h"

#include <algorithm>
#include <cstdio>

namespace qwtool
{
// Printed alone for --help or -h, and appended to the error when the argument count is wrong.
const char* const kPinsUsage =
    "usage: qwhost pins BUNDLE ID\n"
    "Prints each pin of module ID as the description beside BUNDLE (NAME.meta\n"
    "beside NAME.so) gives it, for each half the module has (processing,\n"
    "user-interface), one line a pin in pin order: index, direction, type, name,\n"
    "then the default of an input, the range a patch can reasonably give it, an\n"
    "enumeration's items (value and name; 'qwhost run', 'draw' and 'ui' take\n"
    "either), and whether the host makes copies of it (auto-duplicating: NAME 1,\n"
    "NAME 2, ...), shares it between both halves (parameter) or it carries a\n"
    "sample.\n"
    "example: qwhost pins signalkit.so QW_Biquad2\n";

namespace
{
// What an empty default stands for.
std::string defaultText(const qwhost::PinInfo& pin)
{
    // Text and blob defaults are always quoted, so an empty one shows as ""; an empty bool shows
    // as false and any other empty type as 0.
    const std::string& d = pin.defaultValue;
    switch (pin.datatype)
    {
    case gmpi::MP_STRING:
    case gmpi::MP_BLOB:
        return "\"" + d + "\"";
    case gmpi::MP_BOOL:
        return d.empty() ? "false" : d;
    default:
        return d.empty() ? "0" : d;
    }
}

std::string details(const qwhost::PinInfo& pin)
{
    std::vector<std::string> parts;
    // Only inputs have a default worth showing, and MIDI inputs are skipped.
    if (pin.direction == gmpi::MP_IN && pin.datatype != gmpi::MP_MIDI)
    {
        std::string d = "default " + defaultText(pin);
        // An enumeration default also names its item, such as "default 1 (High Pass)".
        if (const std::string item = itemName(pin, pin.defaultValue); !item.empty())
            d += " (" + item + ")";
        parts.push_back(d);
    }
    // Shows whichever bounds are present: both give "range A to B", one alone "from A" or "up to
    // B".
    if (pin.has("min") && pin.has("max"))
        parts.push_back("range " + pin.attribute("min") + " to " + pin.attribute("max"));
    else if (pin.has("min"))
        parts.push_back("from " + pin.attribute("min"));
    else if (pin.has("max"))
        parts.push_back("up to " + pin.attribute("max"));
    if (const std::string items = enumItems(pin); !items.empty())
        parts.push_back("items " + items);
    if (pin.autoDuplicate)
        parts.push_back("auto-duplicating (" + pin.name + " 1, " + pin.name + " 2, ...)");
    if (pin.parameter)
        parts.push_back("parameter");
    if (pin.has("descriptor"))
        parts.push_back("a sample");
    std::string s;
    for (auto& p : parts)
        s += (s.empty() ? "" : "; ") + p;
    return s;
}

void printHalf(const qwhost::ModuleInfo& m)
{
    std::printf("%s, %s half (subtype %d): %zu pin(s)\n", gmpi_sdk::toUtf8(m.id).c_str(), halfName(m.subtype),
                m.subtype, m.pins.size());
    // Names are padded to the longest name so the details line up in one column; a pin with no
    // details gets no padding.
    size_t nameWidth = 0;
    for (auto& p : m.pins)
        nameWidth = std::max(nameWidth, p.name.size());
    // The index column is as wide as the pin count's digits: 12 pins give width 2, printing " 0"
    // to "11".
    const int indexWidth = static_cast<int>(std::to_string(m.pins.size()).size());
    for (size_t i = 0; i < m.pins.size(); ++i)
    {
        const qwhost::PinInfo& p = m.pins[i];
        const std::string more = details(p);
        std::string line = p.name;
        if (!more.empty())
            line += std::string(nameWidth - p.name.size(), ' ') + "  " + more;
        std::printf("  %*zu  %-3s  %-5s  %s\n", indexWidth, i, p.direction == gmpi::MP_IN ? "in" : "out",
                    qwhost::datatypeName(p.datatype).c_str(), line.c_str());
    }
}
} // namespace

int pinsCommand(const std::vector<std::string>& args)
{
    // Help is recognised only as the sole argument.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
    {
        std::fputs(kPinsUsage, stdout);
        return 0;
    }
    if (args.size() != 2)
        throw UsageError(std::string("pins: BUNDLE and ID are needed\n") + kPinsUsage);
    auto bundle = qwhost::Bundle::load(args[0]);
    const std::wstring id = gmpi_sdk::fromUtf8(args[1]);
    std::vector<const qwhost::ModuleInfo*> halves;
    for (int subtype : {gmpi::MP_SUB_TYPE_AUDIO, gmpi::MP_SUB_TYPE_GUI2})
    {
        bool registered = false;
        for (auto& r : bundle->registrations())
            registered = registered || (r.id == id && r.subtype == subtype);
        // A half counts if registered or described; describedModule then returns it, or throws
        // when it is registered but not described.
        if (registered || (bundle->hasMetadata() && bundle->metadata().find(id, subtype)))
            halves.push_back(&describedModule(*bundle, args[1], subtype, "pins"));
    }
    // With no half found, this call exists only to throw the reason: missing metadata or no module
    // of that identifier.
    if (halves.empty())
        describedModule(*bundle, args[1], gmpi::MP_SUB_TYPE_AUDIO, "pins"); // says why there is none
    for (size_t i = 0; i < halves.size(); ++i)
    {
        // A blank line separates the two halves' tables.
        if (i)
            std::printf("\n");
        printHalf(*halves[i]);
    }
    return 0;
}
} // namespace qwtool
