#pragma once
// How each parameter's value text becomes a page value when loading, and back when saving. The
// combo-box rules that need a widget (select by text, select by index) live with Load and Save.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace codec {

// The text a row decodes from: its value, or "0" when it has none.
const std::string& DecodeText(const std::optional<std::string>& value);

// The leading whole number of a text as the C library's atoi reads it (blanks, sign, digits), but
// clamped to the 32-bit range instead of overflowing. 0 when there is none.
int32_t ToInt(const std::string& text);

// A plain decimal number: an optional minus sign and up to 11 digits, nothing else (no blanks, no
// plus sign). Nothing for any other text.
std::optional<int64_t> PlainDecimal(std::string_view text);

// A dotted address (first octet in the top byte). Text that is no valid address gives
// 255.255.255.255; "0" gives 0.0.0.0.
uint32_t DecodeIp(const std::string& text);

// Combo indexes of the drive-sign, DHCP and network-type lists; the values each entry is written as
// are the field table's.
int DecodeSign(const std::string& text);          // -1 → 0 ("-1"), anything else → 1 ("1")
int DecodeDhcp(const std::string& text);          // 4 → 2, anything else is the index itself
// 0 and 1 → 0 (infrastructure), 4 → 1, 7 → 2, anything else → -1: a number the list has no entry for
// shows none, so a save without an edit gives it back unchanged instead of turning it into another.
int DecodeNetworkType(const std::string& text);
// "%d.%d.%d.%d" from the top byte down.
std::string EncodeIp(uint32_t address);

// How a text travels to and from the unit. Units hold UTF-8 as written by this program, but an 8-bit
// client may have left Windows-1252 bytes, which are no valid UTF-8. Such a text is shown decoded as
// Windows-1252 and written back the same way, so every byte comes back as it was.
enum class TextEncoding { Utf8, Windows1252 };

bool IsValidUtf8(std::string_view bytes);
// UTF-8 when the bytes are valid UTF-8, else Windows-1252.
TextEncoding EncodingOf(std::string_view bytes);

// The bytes as UTF-16 by their encoding. Windows-1252 leaves five byte values without a character;
// they map to the control characters of the same value, so no byte is lost.
std::u16string DecodeUnitText(std::string_view bytes);
std::u16string DecodeUnitText(std::string_view bytes, TextEncoding encoding);
// The same as UTF-8, for messages and files.
std::string UnitTextAsUtf8(std::string_view bytes);
// Characters of a UTF-16 text: a surrogate pair counts once.
size_t CodePoints(std::u16string_view text);
// The text in `encoding`; nothing when it holds a character that encoding cannot carry or a lone
// surrogate. Decoding and encoding again give back the bytes exactly.
std::optional<std::string> EncodeUnitText(std::u16string_view text, TextEncoding encoding);
// In `preferred` when it can carry the text, else in UTF-8: a text read as Windows-1252 goes back that
// way, until the user types a character that code page lacks. Nothing for a lone surrogate.
std::optional<std::string> EncodeUnitTextPreferring(std::u16string_view text, TextEncoding preferred);

}  // namespace codec
