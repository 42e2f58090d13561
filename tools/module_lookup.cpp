/*
 * Finds the description of one half of a module in a bundle's metadata. When it is absent, the
 * function works out the most specific reason and throws it. The checks run in a fixed order:
 * missing metadata, then a direct match, then registrations and the other half.
 */
#include "module_lookup.h"

#include "usage_error.h"

#include "bundle.h"
#include "mp_sdk_common.h"

namespace qwtool
{
const char* halfName(int subtype)
{
    // Any subtype other than the processing one is named "user-interface".
    return subtype == gmpi::MP_SUB_TYPE_AUDIO ? "processing" : "user-interface";
}

const qwhost::ModuleInfo& describedModule(const qwhost::Bundle& bundle, const std::string& id, int subtype,
                                          const std::string& command)
{
    const std::string& name = bundle.path();
    if (!bundle.hasMetadata())
        throw qwhost::Error(command + ": bundle '" + name + "' has no module description: '" +
                            qwhost::metadataPathFor(name) + "' is not beside it");
    const std::wstring wide = gmpi_sdk::fromUtf8(id);
    if (const qwhost::ModuleInfo* info = bundle.metadata().find(wide, subtype))
        return *info;
    // Registrations with this identifier set `registered` when their subtype matches and
    // `otherHalf` when it does not; the ternary picks which flag to set.
    bool registered = false, otherHalf = false;
    for (auto& r : bundle.registrations())
        if (r.id == wide)
            (r.subtype == subtype ? registered : otherHalf) = true;
    const int other = subtype == gmpi::MP_SUB_TYPE_AUDIO ? gmpi::MP_SUB_TYPE_GUI2 : gmpi::MP_SUB_TYPE_AUDIO;
    // The other half also counts when only the metadata describes it.
    otherHalf = otherHalf || bundle.metadata().find(wide, other);
    // A registered half takes precedence: the bundle itself is inconsistent (Error), whereas the
    // remaining cases are the user asking for something absent (UsageError).
    if (registered)
        throw qwhost::Error(command + ": bundle '" + name + "' registers " + id + " as a " + halfName(subtype) +
                            " module, but '" + qwhost::metadataPathFor(name) + "' does not describe it");
    if (otherHalf)
        throw UsageError(command + ": module " + id + " of bundle '" + name + "' has no " + halfName(subtype) +
                         " half, only a " + halfName(other) + " one");
    throw UsageError(command + ": bundle '" + name + "' has no module " + id + "; 'qwhost list " + name +
                     "' lists its modules");
}
} // namespace qwtool
