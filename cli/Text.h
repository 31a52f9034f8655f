#pragma once
// Unit texts for a terminal and for JSON: whatever bytes a unit holds, nothing it sends can move the
// cursor, clear the screen or break a JSON document.

#include <optional>
#include <string>
#include <string_view>

#include "cli/Cli.h"
#include "config/FieldTable.h"

namespace cli {

// The bytes as UTF-8 text (Windows-1252 when they are not UTF-8), control characters as \xNN.
std::string Printable(std::string_view bytes);
// The same in double quotes, with quotes and backslashes escaped.
std::string Quoted(std::string_view bytes);

// A value as `show` and `diff` print it: texts in quotes; other values as they are, in quotes when
// blanks at either end would not show; "(none)" for no value.
std::string ShownValue(const config::FieldInfo& field, const std::optional<std::string>& value);
// ShownValue, and for coded values what they mean: "7 — Access Point".
std::string ShownValueWithMeaning(const config::FieldInfo& field, const std::optional<std::string>& value);

// A value in JSON exactly as the configuration file keeps it: a text when the bytes are UTF-8, else
// {"hex": "…"}; null for none.
Json JsonValue(const std::optional<std::string>& value);

}  // namespace cli
