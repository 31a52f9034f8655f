// The field codecs of Load and Save against simple models: a number is read as strtoll reads it,
// clamped to 32 bits; an address as inet_aton reads it; UTF-8 is valid as its byte patterns say;
// any text from the unit comes back byte for byte after decoding and encoding in its encoding.

#include <arpa/inet.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "config/FieldCodecs.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

int32_t ModelInt(const std::string& text) {
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);  // saturates at the 64-bit ends
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(v);
}

// Valid UTF-8 by its byte patterns: shortest forms only, no surrogates, nothing above U+10FFFF.
bool ModelUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        uint32_t c = n == 1 ? b : b & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t >> 6) != 2) return false;
            c = (c << 6) | (t & 0x3F);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

uint32_t ModelIp(const std::string& text) {
    in_addr a{};
    if (::inet_aton(text.c_str(), &a) == 0) return 0xFFFFFFFFu;
    return ntohl(a.s_addr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint32_t address = in.Value<uint32_t>();
    const int32_t number = in.Value<int32_t>();
    const int index = static_cast<int>(in.Value<int16_t>());
    const std::string text = in.Rest();

    // Reading texts the unit sent.
    const int32_t v = codec::ToInt(text);
    FUZZ_CHECK(v == ModelInt(text), "ToInt(\"%s\") = %d, strtoll says %d", fuzz::Shown(text).c_str(), v, ModelInt(text));
    FUZZ_CHECK(codec::DecodeIp(text) == ModelIp(text), "DecodeIp(\"%s\")", fuzz::Shown(text).c_str());
    FUZZ_CHECK(codec::DecodeSign(text) == (v == -1 ? 0 : 1), "DecodeSign(\"%s\")", fuzz::Shown(text).c_str());
    FUZZ_CHECK(codec::DecodeDhcp(text) == (v == 4 ? 2 : v), "DecodeDhcp(\"%s\")", fuzz::Shown(text).c_str());
    FUZZ_CHECK(codec::DecodeNetworkType(text) == (v == 0 || v == 1 ? 0 : v == 4 ? 1 : v == 7 ? 2 : -1), "DecodeNetworkType(\"%s\")",
               fuzz::Shown(text).c_str());
    FUZZ_CHECK(codec::DecodeText(std::optional<std::string>(text)) == text, "DecodeText");
    FUZZ_CHECK(codec::DecodeText(std::nullopt) == "0", "DecodeText of no value");

    // Writing: what Save sends reads back as what the page held.
    const std::string dotted = codec::EncodeIp(address);
    FUZZ_CHECK(codec::DecodeIp(dotted) == address, "EncodeIp(%08x) = \"%s\" reads back differently", address,
               dotted.c_str());
    FUZZ_CHECK(codec::ToInt(std::to_string(number)) == number, "ToInt(to_string(%d))", number);

    // Texts: whatever bytes the unit holds are shown and written back unchanged.
    const bool utf8 = ModelUtf8(text);
    FUZZ_CHECK(codec::IsValidUtf8(text) == utf8, "IsValidUtf8(\"%s\")", fuzz::Shown(text).c_str());
    const codec::TextEncoding encoding = codec::EncodingOf(text);
    FUZZ_CHECK(encoding == (utf8 ? codec::TextEncoding::Utf8 : codec::TextEncoding::Windows1252), "EncodingOf");
    const std::u16string shown = codec::DecodeUnitText(text);
    FUZZ_CHECK(codec::EncodeUnitText(shown, encoding) == text, "\"%s\" does not come back", fuzz::Shown(text).c_str());
    FUZZ_CHECK(codec::EncodeUnitTextPreferring(shown, encoding) == text, "\"%s\" does not come back preferring",
               fuzz::Shown(text).c_str());
    const std::u16string asCp1252 = codec::DecodeUnitText(text, codec::TextEncoding::Windows1252);
    FUZZ_CHECK(asCp1252.size() == text.size(), "Windows-1252 is one character per byte");
    FUZZ_CHECK(codec::EncodeUnitText(asCp1252, codec::TextEncoding::Windows1252) == text,
               "\"%s\" does not come back through Windows-1252", fuzz::Shown(text).c_str());
    if (utf8) {
        size_t codePoints = 0;
        for (unsigned char b : text) codePoints += (b >> 6) != 2;
        FUZZ_CHECK(codec::CodePoints(shown) == codePoints, "CodePoints of \"%s\"", fuzz::Shown(text).c_str());
    }
    FUZZ_CHECK(ModelUtf8(codec::UnitTextAsUtf8(text)), "UnitTextAsUtf8 of \"%s\" is no UTF-8", fuzz::Shown(text).c_str());
    if (utf8) FUZZ_CHECK(codec::UnitTextAsUtf8(text) == text, "UTF-8 \"%s\" changed", fuzz::Shown(text).c_str());
    // A UTF-16 text with a lone surrogate has no encoding at all.
    std::u16string lone = shown;
    lone.insert(lone.begin() + static_cast<long>(index < 0 ? 0 : static_cast<size_t>(index) % (lone.size() + 1)),
                static_cast<char16_t>(0xD800 + (number & 0x7FF)));
    const bool paired = [&] {
        for (size_t i = 0; i < lone.size(); ++i) {
            const bool high = lone[i] >= 0xD800 && lone[i] <= 0xDBFF, low = lone[i] >= 0xDC00 && lone[i] <= 0xDFFF;
            if (high && (i + 1 >= lone.size() || lone[i + 1] < 0xDC00 || lone[i + 1] > 0xDFFF)) return false;
            if (high) ++i;
            else if (low) return false;
        }
        return true;
    }();
    if (!paired) FUZZ_CHECK(!codec::EncodeUnitText(lone, codec::TextEncoding::Utf8), "a lone surrogate encoded");
    return 0;
}
