#pragma once
// What the window remembers in its settings store, read where the window writes it: the unit's address
// and the Align page's steps. Nothing here writes.

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

// The address the window remembers, or nothing when it remembers none. *warning is set when a value is
// there but is no address.
std::optional<uint32_t> RememberedAddress(std::string* warning);

struct AlignSettings {
    int32_t azSteps = 10000;
    int32_t altSteps = 10000;
    int32_t altReference = 90;  // degrees: 0 or 90
};
// The Align page's steps and altitude reference, with the page's defaults for what is missing.
AlignSettings StoredAlignSettings();

}  // namespace cli
