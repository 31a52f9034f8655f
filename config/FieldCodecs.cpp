#include "config/FieldCodecs.h"

#include <arpa/inet.h>

#include <cctype>
#include <climits>

#include "net/Socket.h"

namespace codec {

const std::string& DecodeText(const std::optional<std::string>& value) {
    static const std::string kZero = "0";
    return value ? *value : kZero;
}

int32_t ToInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > 1LL + INT_MAX) v = 1LL + INT_MAX;  // stays past every bound without overflowing
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(v);
}

uint32_t DecodeIp(const std::string& text) {
    // inet_addr's reading of the text (it also takes the short and hexadecimal forms); its
    // "no address" result is 255.255.255.255.
    return ntohl(::inet_addr(text.c_str()));
}

int DecodeSign(const std::string& text) { return ToInt(text) == -1 ? 0 : 1; }

int DecodeDhcp(const std::string& text) {
    const int32_t v = ToInt(text);
    return v == 4 ? 2 : v;
}

int DecodeNetworkType(const std::string& text) {
    switch (ToInt(text)) {
    case 4: return 1;
    case 7: return 2;
    default: return 0;
    }
}

int32_t EncodeSign(int index) { return index == 0 ? -1 : 1; }

int32_t EncodeDhcp(int index) {
    switch (index) {
    case 2: return 4;
    case 1: return 1;
    default: return 0;
    }
}

int32_t EncodeNetworkType(int index) {
    switch (index) {
    case 0: return 1;
    case 2: return 7;
    default: return 4;
    }
}

std::optional<int32_t> EncodeListEntry(std::span<const int32_t> list, int index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return std::nullopt;
    return list[static_cast<size_t>(index)];
}

std::string EncodeIp(uint32_t address) { return net::FormatAddress(address); }

}  // namespace codec
