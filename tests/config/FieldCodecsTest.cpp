// The decode and encode rules that tie parameter texts to page values, in one table per direction.
#include <gtest/gtest.h>

#include "config/FieldCodecs.h"
#include "config/ParamTable.h"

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
        {"-1", -1, 0, -1, 0, 0xFFFFFFFF},
        {" 1", 1, 1, 1, 0, 0xFFFFFFFF},
        {"1", 1, 1, 1, 0, 0x00000001},
        {"2", 2, 1, 2, 0, 0x00000002},
        {"3", 3, 1, 3, 0, 0x00000003},
        {"4", 4, 1, 2, 1, 0x00000004},
        {"7", 7, 1, 7, 2, 0x00000007},
        {"8192", 8192, 1, 8192, 0, 0x00002000},
        {"-2147483648", INT32_MIN, 1, INT32_MIN, 0, 0xFFFFFFFF},
        {"99999999999", INT32_MAX, 1, INT32_MAX, 0, 0xFFFFFFFF},
        {"-99999999999", INT32_MIN, 1, INT32_MIN, 0, 0xFFFFFFFF},
        {"12abc", 12, 1, 12, 0, 0xFFFFFFFF},
        {"abc", 0, 1, 0, 0, 0xFFFFFFFF},
        {"192.168.4.1", 192, 1, 192, 0, 0xC0A80401},
        {"255.255.255.0", 255, 1, 255, 0, 0xFFFFFF00},
        {"1.2.3", 1, 1, 1, 0, 0x01020003},
        {"300.1.1.1", 300, 1, 300, 0, 0xFFFFFFFF},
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

TEST(FieldCodecs, Encoding) {
    const struct {
        int index;
        int32_t sign, dhcp, ntype;
    } cases[] = {
        {-1, 1, 0, 4}, {0, -1, 0, 1}, {1, 1, 1, 4}, {2, 1, 4, 7}, {3, 1, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(EncodeSign(c.index), c.sign);
        EXPECT_EQ(EncodeDhcp(c.index), c.dhcp);
        EXPECT_EQ(EncodeNetworkType(c.index), c.ntype);
    }
    EXPECT_EQ(EncodeListEntry(kBaudRates, 4), 115200);
    EXPECT_EQ(EncodeListEntry(kBaudRates, 0), 9600);
    EXPECT_EQ(EncodeListEntry(kBaudRates, 6), std::nullopt);
    EXPECT_EQ(EncodeListEntry(kBaudRates, -1), std::nullopt);
    EXPECT_EQ(EncodeListEntry(kDataBits, 1), 9);
    EXPECT_EQ(EncodeListEntry(kStopBits, 2), std::nullopt);
    EXPECT_EQ(EncodeIp(0xC0A80401), "192.168.4.1");
    EXPECT_EQ(EncodeIp(0), "0.0.0.0");
}

TEST(FieldCodecs, RoundTripOfWhatTheUnitSends) {
    // Every value a unit may hold comes back as the same value after a load and a save.
    for (const char* sign : {"-1", " 1"}) EXPECT_EQ(EncodeSign(DecodeSign(sign)), codec::ToInt(sign));
    for (const char* dhcp : {"0", "1", "4"}) EXPECT_EQ(EncodeDhcp(DecodeDhcp(dhcp)), ToInt(dhcp));
    for (const char* ntype : {"4", "7"}) EXPECT_EQ(EncodeNetworkType(DecodeNetworkType(ntype)), ToInt(ntype));
    // The infrastructure entry is written as 1, whatever number selected it.
    EXPECT_EQ(EncodeNetworkType(DecodeNetworkType("0")), 1);
    for (const char* ip : {"0.0.0.0", "169.254.1.1", "255.255.255.0"}) EXPECT_EQ(EncodeIp(DecodeIp(ip)), ip);
}

}  // namespace
