#pragma once
// The version block that an executable carries inside its own file: a marker, the fixed file and
// product versions, a table of version texts and a checksum. MakeVersionBlock builds it at compile time;
// a program defines one with VANTOR_VERSION_BLOCK and reads it back with ReadProductVersion.

#include <array>
#include <cstddef>
#include <cstdint>

namespace ui::version {

inline constexpr std::array<unsigned char, 16> kMarker = {0xFE, 'V', 'A', 'N', 'T', 'O', 'R', '-',
                                                          'V', 'E', 'R', 'S', 'I', 'O', 'N', 0x01};
// marker, payload size (4), payload: file version (8), product version (8), texts; checksum (4).
inline constexpr size_t kHeaderSize = 16 + 4;
inline constexpr size_t kFixedSize = 16;

struct Version {
    uint16_t major, minor, build, revision;
};

constexpr uint32_t Fnv1a(const unsigned char* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 16777619u;
    }
    return h;
}

// texts: "Name\0Value\0Name\0Value\0" as a string literal (its own final NUL ends the table).
template <size_t N>
constexpr std::array<unsigned char, kHeaderSize + kFixedSize + N + 4> MakeVersionBlock(
    Version file, Version product, const char (&texts)[N]) {
    std::array<unsigned char, kHeaderSize + kFixedSize + N + 4> b{};
    size_t at = 0;
    for (unsigned char c : kMarker) b[at++] = c;
    const uint32_t payload = static_cast<uint32_t>(kFixedSize + N);
    for (int i = 0; i < 4; ++i) b[at++] = static_cast<unsigned char>(payload >> (8 * i));
    auto put16 = [&](uint16_t v) {
        b[at++] = static_cast<unsigned char>(v & 0xFF);
        b[at++] = static_cast<unsigned char>(v >> 8);
    };
    for (Version v : {file, product}) {
        put16(v.major);
        put16(v.minor);
        put16(v.build);
        put16(v.revision);
    }
    for (size_t i = 0; i < N; ++i) b[at++] = static_cast<unsigned char>(texts[i]);
    const uint32_t sum = Fnv1a(b.data() + kHeaderSize, payload);
    for (int i = 0; i < 4; ++i) b[at++] = static_cast<unsigned char>(sum >> (8 * i));
    return b;
}

}  // namespace ui::version

// Defines the executable's version block. Use once, in a source compiled into the executable itself.
#define VANTOR_VERSION_BLOCK(file, product, texts)                                           \
    [[gnu::used]] static constexpr auto kVantorVersionBlock =                                \
        ::ui::version::MakeVersionBlock(file, product, texts)
