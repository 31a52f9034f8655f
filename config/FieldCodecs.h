#pragma once
// How each parameter's value text becomes a page value when loading, and back when saving. The
// combo-box rules that need a widget (select by text, select by index) live with Load and Save.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace codec {

// The text a row decodes from: its value, or "0" when it has none.
const std::string& DecodeText(const std::optional<std::string>& value);

// The leading whole number of a text as the C library's atoi reads it (blanks, sign, digits), but
// clamped to the 32-bit range instead of overflowing. 0 when there is none.
int32_t ToInt(const std::string& text);

// A dotted address (first octet in the top byte). Text that is no valid address gives
// 255.255.255.255; "0" gives 0.0.0.0.
uint32_t DecodeIp(const std::string& text);

// Combo indexes of the drive-sign, DHCP and network-type lists.
int DecodeSign(const std::string& text);          // -1 → 0 ("-1"), anything else → 1 ("1")
int DecodeDhcp(const std::string& text);          // 4 → 2, anything else is the index itself
int DecodeNetworkType(const std::string& text);   // 4 → 1, 7 → 2, anything else → 0

int32_t EncodeSign(int index);         // 0 → -1, anything else → 1
int32_t EncodeDhcp(int index);         // 2 → 4, 1 → 1, anything else → 0
int32_t EncodeNetworkType(int index);  // 0 → 1, 2 → 7, anything else → 4
// The number at `index` of a list; nothing when no entry (or none in the list) is selected.
std::optional<int32_t> EncodeListEntry(std::span<const int32_t> list, int index);
// "%d.%d.%d.%d" from the top byte down.
std::string EncodeIp(uint32_t address);

}  // namespace codec
