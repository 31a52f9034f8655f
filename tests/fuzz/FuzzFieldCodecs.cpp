// The field codecs of Load and Save against the C library as the model: a number is read as strtoll
// reads it, clamped to 32 bits; an address as inet_aton reads it; every page index survives its
// way to the unit's text and back.

#include <arpa/inet.h>

#include <array>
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
    FUZZ_CHECK(codec::DecodeNetworkType(text) == (v == 4 ? 1 : v == 7 ? 2 : 0), "DecodeNetworkType(\"%s\")",
               fuzz::Shown(text).c_str());
    FUZZ_CHECK(codec::DecodeText(std::optional<std::string>(text)) == text, "DecodeText");
    FUZZ_CHECK(codec::DecodeText(std::nullopt) == "0", "DecodeText of no value");

    // Writing: what Save sends reads back as what the page held.
    const std::string dotted = codec::EncodeIp(address);
    FUZZ_CHECK(codec::DecodeIp(dotted) == address, "EncodeIp(%08x) = \"%s\" reads back differently", address,
               dotted.c_str());
    FUZZ_CHECK(codec::ToInt(std::to_string(number)) == number, "ToInt(to_string(%d))", number);
    const int32_t sign = codec::EncodeSign(index);
    FUZZ_CHECK(sign == (index == 0 ? -1 : 1), "EncodeSign(%d) = %d", index, sign);
    FUZZ_CHECK(codec::DecodeSign(std::to_string(sign)) == (index == 0 ? 0 : 1), "sign index %d", index);
    const int32_t dhcp = codec::EncodeDhcp(index);
    FUZZ_CHECK(dhcp == 0 || dhcp == 1 || dhcp == 4, "EncodeDhcp(%d) = %d", index, dhcp);
    if (index >= 0 && index <= 2) FUZZ_CHECK(codec::DecodeDhcp(std::to_string(dhcp)) == index, "DHCP index %d", index);
    const int32_t type = codec::EncodeNetworkType(index);
    FUZZ_CHECK(type == 1 || type == 4 || type == 7, "EncodeNetworkType(%d) = %d", index, type);
    if (index >= 0 && index <= 2)
        FUZZ_CHECK(codec::DecodeNetworkType(std::to_string(type)) == (index == 0 ? 0 : index == 1 ? 1 : 2),
                   "network type index %d", index);
    const std::array<int32_t, 6> list{9600, 19200, 38400, 57600, 115200, 230400};
    const auto entry = codec::EncodeListEntry(list, index);
    FUZZ_CHECK(entry.has_value() == (index >= 0 && index < 6), "EncodeListEntry(%d)", index);
    if (entry) FUZZ_CHECK(*entry == list[static_cast<size_t>(index)], "EncodeListEntry(%d)", index);
    return 0;
}
