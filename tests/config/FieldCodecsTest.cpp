// The decode and encode rules that tie parameter texts to page values, in one table per direction.
#include <gtest/gtest.h>

#include "config/FieldCodecs.h"

using namespace codec;

namespace {

TEST(FieldCodecs, Decoding) {
    EXPECT_EQ(DecodeText(std::nullopt), "0") << "a row without value decodes as \"0\"";
    EXPECT_EQ(DecodeText(std::string(" 1")), " 1");

    const struct {
        const char* text;
        int32_t toInt;
        int sign, dhcp, ntype;
        uint32_t ip;
    } cases[] = {
        // text          atoi         sign dhcp ntype ip
        {"", 0, 1, 0, 0, 0xFFFFFFFF},
        {"0", 0, 1, 0, 0, 0x00000000},
        {"-1", -1, 0, -1, -1, 0xFFFFFFFF},
        {" 1", 1, 1, 1, 0, 0xFFFFFFFF},
        {"1", 1, 1, 1, 0, 0x00000001},
        {"2", 2, 1, 2, -1, 0x00000002},
        {"3", 3, 1, 3, -1, 0x00000003},
        {"4", 4, 1, 2, 1, 0x00000004},
        {"7", 7, 1, 7, 2, 0x00000007},
        {"9", 9, 1, 9, -1, 0x00000009},
        {"8192", 8192, 1, 8192, -1, 0x00002000},
        {"-2147483648", INT32_MIN, 1, INT32_MIN, -1, 0xFFFFFFFF},
        {"99999999999", INT32_MAX, 1, INT32_MAX, -1, 0xFFFFFFFF},
        {"-99999999999", INT32_MIN, 1, INT32_MIN, -1, 0xFFFFFFFF},
        {"12abc", 12, 1, 12, -1, 0xFFFFFFFF},
        {"abc", 0, 1, 0, 0, 0xFFFFFFFF},
        {"192.168.4.1", 192, 1, 192, -1, 0xC0A80401},
        {"255.255.255.0", 255, 1, 255, -1, 0xFFFFFF00},
        {"1.2.3", 1, 1, 1, 0, 0x01020003},
        {"300.1.1.1", 300, 1, 300, -1, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(ToInt(c.text), c.toInt);
        EXPECT_EQ(DecodeSign(c.text), c.sign);
        EXPECT_EQ(DecodeDhcp(c.text), c.dhcp);
        EXPECT_EQ(DecodeNetworkType(c.text), c.ntype);
        EXPECT_EQ(DecodeIp(c.text), c.ip);
    }
    // An encoder resolution of 2^31 comes back through the signed text into the unsigned member.
    EXPECT_EQ(static_cast<uint32_t>(ToInt("-2147483648")), 2147483648u);
}

// Texts travel as the unit holds them: UTF-8, or Windows-1252 from an 8-bit client. Whatever the bytes,
// decoding and encoding again give them back exactly, so a text nobody edited goes back unchanged.
TEST(FieldCodecs, UnitTextsKeepEveryByte) {
    std::string everyHighByte;
    for (int b = 0x80; b <= 0xFF; ++b) everyHighByte += static_cast<char>(b);
    const struct {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
        std::string shown;  // as UTF-8
    } cases[] = {
        {"ASCII", "Sternwarte 1", TextEncoding::Utf8, "Sternwarte 1"},
        {"empty", "", TextEncoding::Utf8, ""},
        {"UTF-8", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", TextEncoding::Utf8, "Café € 😀"},
        {"Windows-1252", "Caf\xE9", TextEncoding::Windows1252, "Café"},
        {"Windows-1252 euro and quotes", "\x80 \x93x\x94", TextEncoding::Windows1252, "€ “x”"},
        {"bytes Windows-1252 leaves out", "\x81\x8D\x8F\x90\x9D", TextEncoding::Windows1252,
         "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"overlong UTF-8 is no UTF-8", "\xC0\xAF", TextEncoding::Windows1252, "À¯"},
        {"encoded surrogate is no UTF-8", "\xED\xA0\x80", TextEncoding::Windows1252, "í\xC2\xA0€"},
        {"cut-off sequence", "ok\xE2\x82", TextEncoding::Windows1252, "okâ‚"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", TextEncoding::Windows1252, "ô\xC2\x90€€"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodingOf(c.bytes), c.encoding);
        EXPECT_EQ(UnitTextAsUtf8(c.bytes), c.shown);
        EXPECT_EQ(EncodeUnitText(DecodeUnitText(c.bytes), c.encoding), c.bytes);
    }
    EXPECT_EQ(EncodingOf(everyHighByte), TextEncoding::Windows1252);
    EXPECT_EQ(EncodeUnitText(DecodeUnitText(everyHighByte), TextEncoding::Windows1252), everyHighByte);
    EXPECT_EQ(DecodeUnitText(everyHighByte).size(), everyHighByte.size()) << "one character per byte";
}

TEST(FieldCodecs, EncodingEditedTexts) {
    const std::u16string cafe = u"Café", smile = u"\U0001F600", lone = u"a\xD800" u"b";
    EXPECT_EQ(EncodeUnitText(cafe, TextEncoding::Utf8), "Caf\xC3\xA9");
    EXPECT_EQ(EncodeUnitText(cafe, TextEncoding::Windows1252), "Caf\xE9");
    EXPECT_EQ(EncodeUnitText(u"€", TextEncoding::Windows1252), "\x80");
    EXPECT_EQ(EncodeUnitText(smile, TextEncoding::Utf8), "\xF0\x9F\x98\x80");
    EXPECT_EQ(EncodeUnitText(smile, TextEncoding::Windows1252), std::nullopt);
    EXPECT_EQ(EncodeUnitText(lone, TextEncoding::Utf8), std::nullopt);
    // A Windows-1252 text that gets a character the code page lacks goes over to UTF-8 as a whole.
    EXPECT_EQ(EncodeUnitTextPreferring(cafe + smile, TextEncoding::Windows1252), "Caf\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(EncodeUnitTextPreferring(cafe, TextEncoding::Windows1252), "Caf\xE9");
    EXPECT_EQ(EncodeUnitTextPreferring(lone, TextEncoding::Windows1252), std::nullopt);
    EXPECT_EQ(CodePoints(smile + u"ab"), 3u);
    EXPECT_EQ(CodePoints(lone), 3u);
}

}  // namespace
