// The configuration file reader against a simple model. The first input byte picks the mode:
// - even: the rest is a document as found on disk. Whatever it holds, the reader either refuses it
//   with a message or gives back rows that each pass the field table's check (a read-only row: no
//   line break or NUL), and writing those rows again and reading them back changes nothing.
// - odd: the rest chooses, row by row, no value or some bytes. The model: the writer's document is
//   accepted exactly when every value passes the check, and then every row comes back byte for byte,
//   with the unit's address and the time.

#include <string>

#include "config/ConfigFile.h"
#include "config/FieldTable.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

bool ModelAccepts(const config::FieldInfo& field, const std::string& value) {
    if (field.writable) return !config::CheckValue(field, value);
    return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

void CheckAccepted(const config::ConfigFile& file) {
    for (const config::FieldInfo& field : config::Fields()) {
        const auto& value = file.values[static_cast<size_t>(ParamIndex(field.at))];
        FUZZ_CHECK(!value || ModelAccepts(field, *value), "%s = \"%s\" was accepted", field.key,
                   fuzz::Shown(*value).c_str());
    }
    const config::ConfigFileParse again = config::ParseConfigFile(config::FormatConfigFile(file));
    FUZZ_CHECK(again.ok(), "a document written from accepted rows is refused: %s", again.error.c_str());
    FUZZ_CHECK(again.file->values == file.values && again.file->address == file.address && again.file->saved == file.saved,
               "writing and reading again changed the rows");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    if (in.Byte() % 2 == 0) {
        const config::ConfigFileParse parsed = config::ParseConfigFile(in.Rest());
        FUZZ_CHECK(parsed.ok() || !parsed.error.empty(), "a refusal without a message");
        if (parsed.ok()) CheckAccepted(*parsed.file);
        return 0;
    }
    config::ConfigFile file;
    file.address = in.Value<uint32_t>();
    file.saved = "2025-03-01T21:07:33Z";
    bool acceptable = true;
    for (const config::FieldInfo& field : config::Fields()) {
        auto& value = file.values[static_cast<size_t>(ParamIndex(field.at))];
        if (in.Byte() % 4 == 0) continue;  // no value
        value = in.Text(80);
        acceptable = acceptable && ModelAccepts(field, *value);
    }
    const config::ConfigFileParse parsed = config::ParseConfigFile(config::FormatConfigFile(file));
    FUZZ_CHECK(parsed.ok() == acceptable, "the writer's document was %s: %s", parsed.ok() ? "accepted" : "refused",
               parsed.error.c_str());
    if (!parsed.ok()) return 0;
    FUZZ_CHECK(parsed.file->values == file.values, "a row came back changed");
    FUZZ_CHECK(parsed.file->address == file.address && parsed.file->saved == file.saved, "the address or time changed");
    CheckAccepted(*parsed.file);
    return 0;
}
