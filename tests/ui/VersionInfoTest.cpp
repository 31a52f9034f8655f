// The product version read back from an executable's own file.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ui/VersionInfo.h"

using namespace ui;

namespace {

// kTexts holds alternating key and value strings, each ended by a NUL, which the found info
// exposes as texts[key]; the std::array's bytes are copied into a QByteArray.
QByteArray BlockBytes(version::Version file, version::Version product) {
    static constexpr char kTexts[] = "CompanyName\0Quendal\0ProductName\0Vantor Configuration Utility\0";
    std::array block = version::MakeVersionBlock(file, product, kTexts);
    return QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
}

TEST(VersionBlock, IsFoundAnywhereInAFileAndItsChecksumMustHold) {
    const QByteArray block = BlockBytes({1, 0, 0, 12}, {1, 0, 0, 12});
    const QByteArray noise(1000, 'x');
    // A lone marker (as the reader's own constants hold it) comes first and is passed over.
    const QByteArray marker(reinterpret_cast<const char*>(version::kMarker.data()), version::kMarker.size());

    std::optional<VersionInfo> info = FindVersionInfo(noise + marker + noise + block + noise);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->productVersion.revision, 12);
    EXPECT_EQ(info->texts["CompanyName"], "Quendal");
    EXPECT_EQ(info->texts["ProductName"], "Vantor Configuration Utility");

    QByteArray damaged = block;
    // Changes one byte near the end of the block, so the checksum no longer holds and the block
    // must be rejected.
    damaged[damaged.size() - 10] = 'Z';
    EXPECT_FALSE(FindVersionInfo(noise + damaged + noise));
    // Without its last two bytes the block is incomplete and is not found.
    EXPECT_FALSE(FindVersionInfo(block.left(block.size() - 2)));
    EXPECT_FALSE(FindVersionInfo(noise));
}

// Zero padding on both sides shows the block is searched for inside a file; of the two versions
// only the product version is returned, and a missing file yields an empty string.
TEST(VersionBlock, ProductVersionWinsOverFileVersion) {
    QTemporaryDir dir;
    const QString path = dir.filePath("program");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(64, '\0') + BlockBytes({1, 0, 0, 0}, {2, 3, 4, 5}) + QByteArray(64, '\0'));
    f.close();
    EXPECT_EQ(ProductVersionOf(path), "2.3.4.5");
    EXPECT_EQ(ProductVersionOf(dir.filePath("missing")), "");
}

// Waits at most 30 seconds; on timeout it returns a text that matches no bracketed version.
QString RunProbe(const QString& program) {
    QProcess p;
    p.start(program, {});
    if (!p.waitForFinished(30000)) return "did not finish";
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The brackets come from the probe's printf, so an empty version would show as "[]".
TEST(VersionBlock, TheRunningExecutableReadsItsOwnBlock) {
    EXPECT_EQ(RunProbe(VERSION_PROBE), "[1.0.0.12]");
    EXPECT_EQ(RunProbe(OTHER_VERSION_PROBE), "[2.3.4.5]");
    // This test program carries no block.
    EXPECT_EQ(ReadProductVersion(), "");
}

TEST(VersionBlock, ARenamedExecutableStillFindsItsBlock) {
    QTemporaryDir dir;
    const QString renamed = dir.filePath("Renamed Copy");
    ASSERT_TRUE(QFile::copy(VERSION_PROBE, renamed));
    // Gives the copy the probe's permissions so it can still be run.
    QFile::setPermissions(renamed, QFile::permissions(VERSION_PROBE));
    EXPECT_EQ(RunProbe(renamed), "[1.0.0.12]");
}

}  // namespace
