/*
 * Turns the bytes a unit holds into text fit for a terminal or for JSON. Escaped first converts
 * the bytes with codec::UnitTextAsUtf8, then writes each C0 control, DEL and C1 control as \xNN,
 * and when quoting also escapes quotes and backslashes; Printable and Quoted are thin wrappers
 * over it. ShownValue picks between them by the field's codec and by blanks at either end, and
 * ShownValueWithMeaning adds the field table's meaning after it. JsonValue keeps valid UTF-8 as a
 * JSON string and otherwise gives an object holding lowercase hex.
 */
#include "cli/Text.h"

#include <cstdio>

#include "config/FieldCodecs.h"

namespace cli {

namespace {

std::string Escaped(std::string_view bytes, bool quoting) {
    const std::string text = codec::UnitTextAsUtf8(bytes);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // C0 controls, DEL, and the C1 controls (U+0080 to U+009F, C2 80 to C2 9F in UTF-8).
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (c < 0x20 || c == 0x7F || c1) {
            // For a C1 control the code printed is the second byte, and i is advanced past it here
            // so the loop does not visit it again.
            const unsigned code = c1 ? static_cast<unsigned char>(text[++i]) : c;
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", code);
            out += hex;
        } else if (quoting && (c == '"' || c == '\\')) {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool IsText(const config::FieldInfo& field) {
    return field.codec == config::FieldCodec::Text || field.codec == config::FieldCodec::Raw;
}

}  // namespace

std::string Printable(std::string_view bytes) { return Escaped(bytes, false); }

std::string Quoted(std::string_view bytes) {
    // Appended rather than added up: GCC 12 misreports the sum as an overlapping copy when optimising.
    std::string quoted = "\"";
    quoted += Escaped(bytes, true);
    quoted += '"';
    return quoted;
}

std::string ShownValue(const config::FieldInfo& field, const std::optional<std::string>& value) {
    if (!value) return "(none)";
    // A blank at either end forces quotes, so the value " 11" prints as " 11" in quotes rather
    // than as an easily misread 11.
    const bool blankAtEnd = !value->empty() && (value->front() == ' ' || value->back() == ' ');
    if (IsText(field) || value->empty() || blankAtEnd) return Quoted(*value);
    return Printable(*value);
}

std::string ShownValueWithMeaning(const config::FieldInfo& field, const std::optional<std::string>& value) {
    std::string shown = ShownValue(field, value);
    if (!value || field.entries.empty()) return shown;
    const std::string meaning = config::Meaning(field, *value);
    // A meaning identical to the value adds nothing, so it is not repeated after the dash.
    if (meaning == *value) return shown;
    if (!meaning.empty()) return shown + " \xE2\x80\x94 " + meaning;
    // An empty meaning is flagged for every codec except ListEntry; a ListEntry value is flagged
    // only when CheckValue also rejects it, and otherwise it prints plain.
    if (field.codec != config::FieldCodec::ListEntry || config::CheckValue(field, *value))
        return shown + " \xE2\x80\x94 not in the list";
    return shown;
}

Json JsonValue(const std::optional<std::string>& value) {
    if (!value) return nullptr;
    if (codec::IsValidUtf8(*value)) return *value;
    // Each byte becomes two lowercase digits, high nibble first, so the byte 0xFF becomes "ff".
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : *value) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0xF];
    }
    return Json{{"hex", hex}};
}

}  // namespace cli
