// Pin values as a user types them, and a module's pins by the names the
// commands take.
#pragma once

#include "metadata.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qwtool
{
// The bytes of a value for a pin, read as its datatype reads text: numbers,
// true or false, texts as written (UTF-8); on a blob pin a text starting with
// '(' is a shape text and goes as the shape's blob, any other text as its
// bytes. False with the reason when the text does not fit.
bool pinBytes(const qwhost::PinInfo& pin, const std::string& text, std::vector<uint8_t>& bytes, std::string& why);

// A value the user typed: as pinBytes, and on an enumeration pin with a list
// one of its items, by name or by value (a number the list does not offer is
// refused with the list).
bool typedValue(const qwhost::PinInfo& pin, const std::string& text, std::vector<uint8_t>& bytes, std::string& why);

// An enumeration pin's items, "0 Low Pass, 1 High Pass", or "0 to 9" for a
// range; empty when the pin has no list.
std::string enumItems(const qwhost::PinInfo& pin);

// The name of the item that a value (as text) picks on an enumeration pin
// with a list; empty when there is none.
std::string itemName(const qwhost::PinInfo& pin, const std::string& value);

// The names of a module's pins in pin order: a pin's own name, and "NAME K"
// for copy K (from 1) of an auto-duplicating pin NAME.
template <class Module> std::vector<std::string> pinNames(const Module& m)
{
    std::vector<std::string> names;
    std::map<const qwhost::PinInfo*, int> copies;
    for (int id = 0; id < m.pinCount(); ++id)
    {
        const qwhost::PinInfo& info = m.pinInfo(id);
        names.push_back(info.autoDuplicate ? info.name + " " + std::to_string(++copies[&info]) : info.name);
    }
    return names;
}

// A pin by name: a plain name is the first pin of that name, "NAME K" copy K
// of the auto-duplicating pin NAME. -1 when there is none.
template <class Module> int findPin(const Module& m, const std::string& name)
{
    const std::vector<std::string> names = pinNames(m);
    for (int id = 0; id < m.pinCount(); ++id)
        if (m.pinInfo(id).name == name || names[static_cast<size_t>(id)] == name)
            return id;
    return -1;
}

// "its pins: A, B, C" (or "it has no pins"), for messages about a pin name.
std::string pinList(const std::vector<std::string>& names);
} // namespace qwtool
