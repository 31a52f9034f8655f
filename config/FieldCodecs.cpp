/*
 * Converts between the unit's reply texts and the values the pages use. Numbers are parsed by
 * ToInt, which saturates, or by PlainDecimal, which is strict. Addresses go through inet_addr and
 * net::FormatAddress, and the small Decode functions map raw codes to list positions. A text from
 * the unit is read as UTF-8 when all of it is valid UTF-8, and as Windows-1252 otherwise.
 * DecodeUnitText, UnitTextAsUtf8 and EncodeUnitText convert between those bytes and UTF-16 through
 * the private NextUtf8, AppendUtf16, AppendUtf8 and ToWindows1252 helpers.
 */
#include "config/FieldCodecs.h"

#include <arpa/inet.h>

#include <cctype>
#include <charconv>
#include <climits>

#include "net/Socket.h"

namespace codec {

// A row with no value reads as "0"; the static lets the returned reference outlive the call.
const std::string& DecodeText(const std::optional<std::string>& value) {
    static const std::string kZero = "0";
    return value ? *value : kZero;
}

// Skips leading whitespace, takes one sign and then digits up to the first other character, so
// "12abc" gives 12 and "" gives 0. Out-of-range values saturate: "-2147483648" gives INT_MIN and
// "99999999999" gives INT_MAX.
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

// Accepts only an optional '-' followed by digits that fill the whole text. "-5" gives -5, while "
// 5", "+5", "5x" and texts longer than 12 characters give nothing.
std::optional<int64_t> PlainDecimal(std::string_view text) {
    if (text.empty() || text.size() > 12 || text[0] == '+') return std::nullopt;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

uint32_t DecodeIp(const std::string& text) {
    // inet_addr's reading of the text (it also takes the short and hexadecimal forms); its
    // "no address" result is 255.255.255.255.
    return ntohl(::inet_addr(text.c_str()));
}

// Only -1 maps to 0; every other text maps to 1, including text that does not parse, since it
// reads as 0.
int DecodeSign(const std::string& text) { return ToInt(text) == -1 ? 0 : 1; }

// 4 maps to 2; every other value passes through unchanged, negative ones included.
int DecodeDhcp(const std::string& text) {
    const int32_t v = ToInt(text);
    return v == 4 ? 2 : v;
}

// Codes 0 and 1 share position 0, 4 gives 1 and 7 gives 2; anything else gives -1.
int DecodeNetworkType(const std::string& text) {
    switch (ToInt(text)) {
    case 0:
    case 1: return 0;
    case 4: return 1;
    case 7: return 2;
    default: return -1;
    }
}

std::string EncodeIp(uint32_t address) { return net::FormatAddress(address); }

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the five bytes the code page leaves out keep their own value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The code point starting at bytes[i] of valid UTF-8, advancing i; nothing when the bytes there are
// not a shortest-form, non-surrogate sequence.
std::optional<char32_t> NextUtf8(std::string_view bytes, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // The lead byte gives the count of continuation bytes, its payload bits, and the smallest code
    // point that sequence length may carry.
    int extra;
    char32_t c, min;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    // Every continuation byte must lie inside the text.
    if (i + extra >= bytes.size()) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms: C0 80 decodes to 0, which is below the two-byte minimum of 0x80.
    // Code points past U+10FFFF and surrogates are rejected too. i moves only on success.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    i += extra + 1;
    return c;
}

// For U+1F600, subtracting 0x10000 leaves 0xF600, which gives the pair 0xD83D, 0xDE00.
void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Code units below 0x80 and from 0xA0 to 0xFF are the same byte. Others are looked up in the
// table, and a match at index k gives byte 0x80 + k. Anything else, surrogates included, cannot be
// written.
std::optional<char> ToWindows1252(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] == c) return static_cast<char>(0x80 + k);
    return std::nullopt;
}

}  // namespace

// An empty text is valid, so EncodingOf calls it UTF-8.
bool IsValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();)
        if (!NextUtf8(bytes, i)) return false;
    return true;
}

// Plain ASCII is valid UTF-8 and decodes the same either way; a single byte that breaks UTF-8
// makes the whole text read as Windows-1252.
TextEncoding EncodingOf(std::string_view bytes) {
    return IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

std::u16string DecodeUnitText(std::string_view bytes) { return DecodeUnitText(bytes, EncodingOf(bytes)); }

// NextUtf8 advances i only on success; on failure i stays put, and the byte at i is then taken
// alone as Windows-1252.
std::u16string DecodeUnitText(std::string_view bytes, TextEncoding encoding) {
    std::u16string text;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (encoding == TextEncoding::Utf8) {
            if (std::optional<char32_t> c = NextUtf8(bytes, i)) {
                AppendUtf16(text, *c);
                continue;
            }
        }
        // Windows-1252, and the odd byte of a text said to be UTF-8 that is not.
        text.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b));
        ++i;
    }
    return text;
}

// DecodeUnitText emits surrogates only as complete pairs, so each high surrogate here is followed
// by its low one, and the two join into one code point.
std::string UnitTextAsUtf8(std::string_view bytes) {
    std::string out;
    const std::u16string text = DecodeUnitText(bytes);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        AppendUtf8(out, c);
    }
    return out;
}

// A text that Windows-1252 cannot hold goes as UTF-8 instead. Nothing comes back only when UTF-8
// also fails, which happens on an unpaired surrogate.
std::optional<std::string> EncodeUnitTextPreferring(std::u16string_view text, TextEncoding preferred) {
    if (std::optional<std::string> bytes = EncodeUnitText(text, preferred)) return bytes;
    return EncodeUnitText(text, TextEncoding::Utf8);
}

// A low surrogate right after a high one is not counted, so a pair counts once: "a" followed by a
// two-unit character gives 2. An unpaired surrogate counts as one.
size_t CodePoints(std::u16string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool pairEnd = text[i] >= 0xDC00 && text[i] <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
        if (!pairEnd) ++n;
    }
    return n;
}

std::optional<std::string> EncodeUnitText(std::u16string_view text, TextEncoding encoding) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Windows-1252 is written one code unit at a time, so a surrogate pair fails the whole
        // text.
        if (encoding == TextEncoding::Windows1252) {
            std::optional<char> b = ToWindows1252(text[i]);
            if (!b) return std::nullopt;
            out.push_back(*b);
            continue;
        }
        // A high surrogate needs a low one right after it, and the two join into one code point; a
        // low surrogate on its own fails.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return std::nullopt;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace codec
