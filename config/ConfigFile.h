#pragma once
// A unit's configuration as a file: written by `vantorctl backup` and the window's "Save Configuration
// to File…", read by `vantorctl diff`/`restore` and "Open Configuration File…". One reader and one
// writer for both, so a file from either opens in the other.
//
// The document is JSON (UTF-8):
//
//   {
//     "format": "vantor-configuration",      always this text
//     "version": 1,                          the layout below; a reader refuses any other
//     "address": "192.168.1.20",             the unit the values came from
//     "serialNumber": "VT-2107-00419",       SERIALN and FWVERSION again, as readable text (null when
//     "firmwareVersion": "2.13.4",           the row is), for people and tools that skim files
//     "saved": "2025-03-01T21:07:33Z",       when, in UTC
//     "values": {                            all 43 rows by their key on the wire, in table order
//       "SERIALN": "VT-2107-00419",
//       "SSID": {"hex": "537465726e77e4727465"},
//       "MOUNTERR": null,
//       ...
//     }
//   }
//
// A row's value is the exact bytes the unit holds:
// - a JSON string when the bytes are valid UTF-8 (a JSON string can hold nothing else);
// - {"hex": "…"} when they are not, e.g. Windows-1252 text an 8-bit client left in the unit: two
//   lowercase hexadecimal digits per byte, so every byte comes back as it was;
// - null when the value is not known (the window had not loaded that row); such a row is never
//   written to a unit.
// Every key must be present, and nothing else may be: a misspelt or missing key is an error rather
// than a row silently left out of a restore. Each value must pass the field table's checks (a
// read-only row: no line break or NUL), so a file a reader accepts never sends a unit a value it
// cannot take.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/ParamTable.h"

namespace config {

inline constexpr const char* kConfigFileFormat = "vantor-configuration";
inline constexpr int kConfigFileVersion = 1;
// Far more than any configuration needs; a larger file is not one.
inline constexpr size_t kMaxConfigFileBytes = 1 << 20;

struct ConfigFile {
    uint32_t address = 0;  // first octet in the top byte
    std::string saved;     // UTC, ISO 8601: "2025-03-01T21:07:33Z"
    ParamValues values;    // table order; exact bytes

    const std::optional<std::string>& value(const char* key) const;
};

// "2025-03-01T21:07:33Z" for the current time.
std::string UtcTimestamp();

// The document as JSON text, ending in a newline.
std::string FormatConfigFile(const ConfigFile& file);

struct ConfigFileParse {
    std::optional<ConfigFile> file;
    // Why the text is no configuration file, naming the key at fault: `"PORT 3": PORT 3 takes a
    // whole number from 128 to 65535.`
    std::string error;
    bool ok() const { return file.has_value(); }
};

// Reads and validates a document: format, version, every key and every value.
ConfigFileParse ParseConfigFile(const std::string& text);

// The file at `path`, read and validated; errors name the file's problem ("cannot read …").
ConfigFileParse ReadConfigFile(const std::string& path);

enum class FileWrite { Written, Exists, Failed };

// Writes `text` to `path` whole or not at all (a temporary file in the same folder, then renamed or
// linked into place), readable by its owner only since it holds the Wi-Fi password. Without
// `overwrite` an existing file is left alone and the result is Exists.
FileWrite WriteFileAtomically(const std::string& path, const std::string& text, bool overwrite, std::string* error);

// The rows a unit holding `from` must be sent to hold `to`: writable rows `to` knows whose value
// `from` does not show the same, in table order.
std::vector<ParamAddress> DifferingRows(const ParamValues& from, const ParamValues& to);

}  // namespace config
