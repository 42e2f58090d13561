/*
 * Turns text a user typed into a pin's value bytes and renders enumeration items for messages.
 * pinBytes is the base conversion: a shape text on a blob pin goes through shapeBlob, anything
 * else through the host's encodePinValue. typedValue adds lookup of an enumeration item by name,
 * plus a check that the value is one of the list's values. enumItems and itemName read the same
 * "list" attribute through it_enum_list.
 */
#include "pin_values.h"

#include "shape_value.h"

#include "it_enum_list.h"
#include "mp_sdk_common.h"
#include "processing_host.h"

#include <cstring>

namespace qwtool
{
namespace
{
bool hasList(const qwhost::PinInfo& pin)
{
    return pin.datatype == gmpi::MP_ENUM && pin.has("list");
}

// "range A,B" lists: the whole numbers from A to B.
bool isRangeList(const std::string& list)
{
    // Compares only the first five characters, so any list text beginning "range" counts.
    return list.compare(0, 5, "range") == 0;
}
} // namespace

bool pinBytes(const qwhost::PinInfo& pin, const std::string& text, std::vector<uint8_t>& bytes, std::string& why)
{
    // A shape text that fails to convert is not retried as plain bytes; the error is reported with
    // the text.
    if (pin.datatype == gmpi::MP_BLOB && looksLikeShape(text))
    {
        if (shapeBlob(text, bytes, why))
            return true;
        why = "'" + text + "' is not a shape text: " + why;
        return false;
    }
    return qwhost::encodePinValue(pin.datatype, text, bytes, why);
}

bool typedValue(const qwhost::PinInfo& pin, const std::string& text, std::vector<uint8_t>& bytes, std::string& why)
{
    if (!hasList(pin))
        return pinBytes(pin, text, bytes, why);
    const std::wstring list = gmpi_sdk::fromUtf8(pin.attribute("list"));
    it_enum_list items(list);
    const std::wstring name = gmpi_sdk::fromUtf8(text);
    // An item name matches only among type-0 items; its numeric value is then encoded as text, so
    // typing "High Pass" for an item of value 1 encodes "1".
    for (items.First(); !items.IsDone(); items.Next())
        if (items.current().getType() == 0 && items.current().text == name)
            return pinBytes(pin, std::to_string(items.current().value), bytes, why);
    // No name matched, so the text is read as a number; if that fails, the item list is appended
    // to the reason.
    if (!pinBytes(pin, text, bytes, why))
    {
        why += "; its items: " + enumItems(pin);
        return false;
    }
    int32_t v;
    // Reads the encoded value back as an int32_t, relying on an enumeration encoding to at least
    // four bytes.
    std::memcpy(&v, bytes.data(), sizeof v);
    // A number that parses but is not offered, such as "7" on a two-item list, is refused with the
    // items.
    if (!it_enum_list::IsValidValue(list, v))
    {
        why = "'" + text + "' is none of its items: " + enumItems(pin);
        return false;
    }
    return true;
}

std::string enumItems(const qwhost::PinInfo& pin)
{
    if (!hasList(pin))
        return {};
    const std::string text = pin.attribute("list");
    it_enum_list items(gmpi_sdk::fromUtf8(text));
    // A range is summarised by its first and last values rather than listing every number; if the
    // last cannot be located, `last` equals `first`.
    if (isRangeList(text))
    {
        items.First();
        if (items.IsDone())
            return "none";
        const int32_t first = items.current().value;
        const int32_t last = items.FindIndex(items.size() - 1) ? items.current().value : first;
        return std::to_string(first) + " to " + std::to_string(last);
    }
    std::string s;
    for (items.First(); !items.IsDone(); items.Next())
        if (items.current().getType() == 0)
            s += (s.empty() ? "" : ", ") + std::to_string(items.current().value) + " " +
                 gmpi_sdk::toUtf8(items.current().text);
    return s.empty() ? "none" : s;
}

std::string itemName(const qwhost::PinInfo& pin, const std::string& value)
{
    std::vector<uint8_t> bytes;
    std::string why;
    // Range lists and values that do not encode yield no name.
    if (!hasList(pin) || isRangeList(pin.attribute("list")) || !pinBytes(pin, value, bytes, why))
        return {};
    int32_t v;
    std::memcpy(&v, bytes.data(), sizeof v);
    it_enum_list items(gmpi_sdk::fromUtf8(pin.attribute("list")));
    // FindValue positions `current()` on the matching item when it returns true.
    return items.FindValue(v) ? gmpi_sdk::toUtf8(items.current().text) : std::string();
}

std::string pinList(const std::vector<std::string>& names)
{
    if (names.empty())
        return "it has no pins";
    std::string s = "its pins: ";
    for (size_t i = 0; i < names.size(); ++i)
        s += (i ? ", " : "") + names[i];
    return s;
}
} // namespace qwtool
