/*
 * Finds and decodes the version block that MakeVersionBlock writes, working from a file's raw
 * bytes. FindVersionInfo looks for the marker with a Boyer-Moore-Horspool searcher and passes each
 * match to ParseBlock. ParseBlock checks the size field and the FNV-1a checksum, then reads the
 * two little-endian versions and the name/value text table. ReadVersionInfo loads the whole file
 * into memory before searching. ProductVersionOf and ReadProductVersion turn the product version
 * into four dotted numbers, or return empty when no block is found.
 */
#include "ui/VersionInfo.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <functional>

namespace ui {

namespace {

// Little-endian, the same byte order MakeVersionBlock writes with its shifts by 8 * i.
uint32_t Read32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

version::Version ReadVersion(const unsigned char* p) {
    return {Read16(p), Read16(p + 2), Read16(p + 4), Read16(p + 6)};
}

// Parses a block at `p` (the marker already matched); nullopt when the rest is not a valid block.
std::optional<VersionInfo> ParseBlock(const unsigned char* p, const unsigned char* end) {
    using namespace version;
    if (end - p < static_cast<ptrdiff_t>(kHeaderSize)) return std::nullopt;
    const uint32_t payload = Read32(p + kMarker.size());
    // The bounds are checked before anything is read past the header. A payload smaller than
    // kFixedSize cannot hold the two versions, and the checksum needs 4 more bytes after the
    // payload.
    if (payload < kFixedSize || static_cast<size_t>(end - p) < kHeaderSize + payload + 4) return std::nullopt;
    const unsigned char* body = p + kHeaderSize;
    if (Fnv1a(body, payload) != Read32(body + payload)) return std::nullopt;
    VersionInfo info;
    info.fileVersion = ReadVersion(body);
    info.productVersion = ReadVersion(body + 8);
    const char* text = reinterpret_cast<const char*>(body + kFixedSize);
    const char* textEnd = reinterpret_cast<const char*>(body + payload);
    // The loop stops at an empty name, which is the table's closing NUL, or at the payload end. A
    // name with no NUL after it is dropped, and a value that runs to the end is cut there. A
    // repeated name keeps its last value.
    while (text < textEnd && *text) {
        const char* nameEnd = std::find(text, textEnd, '\0');
        if (nameEnd == textEnd) break;
        const char* value = nameEnd + 1;
        const char* valueEnd = std::find(value, textEnd, '\0');
        info.texts[QString::fromUtf8(text, nameEnd - text)] = QString::fromUtf8(value, valueEnd - value);
        text = valueEnd == textEnd ? textEnd : valueEnd + 1;
    }
    return info;
}

}  // namespace

std::optional<VersionInfo> FindVersionInfo(const QByteArray& bytes) {
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = begin + bytes.size();
    const std::boyer_moore_horspool_searcher search(version::kMarker.begin(), version::kMarker.end());
    for (const unsigned char* at = begin;;) {
        at = std::search(at, end, search);
        if (at == end) return std::nullopt;
        // The marker also stands in the reader's own constants; only a block whose checksum holds counts.
        if (auto info = ParseBlock(at, end)) return info;
        // Steps on by one byte, so a failed match cannot hide a real block that starts just after
        // it.
        ++at;
    }
}

std::optional<VersionInfo> ReadVersionInfo(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return FindVersionInfo(file.readAll());
}

QString ProductVersionOf(const QString& path) {
    std::optional<VersionInfo> info = ReadVersionInfo(path);
    if (!info) return {};
    const version::Version& v = info->productVersion;
    return QStringLiteral("%1.%2.%3.%4").arg(v.major).arg(v.minor).arg(v.build).arg(v.revision);
}

QString ReadProductVersion() {
    // Without an application object, applicationFilePath is not called. The path falls back to the
    // process's own executable link, which QFile can open directly.
    QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (path.isEmpty()) path = QStringLiteral("/proc/self/exe");
    return ProductVersionOf(path);
}

}  // namespace ui
