// The per-user settings store: 32-bit values round-trip, and bad stored values read as the default.
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include "support/GuiFixtures.h"
#include "ui/WinApp.h"

using testing_support::SettingsSandbox;

namespace {

// Each value is written as the int with the same bits and read back unsigned, e.g. 0x80000000 goes
// in as INT_MIN, and static_cast<uint32_t>(-10000) must read back as 4294957296.
TEST(Settings, ValuesRoundTripAsThirtyTwoBits) {
    SettingsSandbox sandbox;
    ui::WinApp app(QStringLiteral("DuzaziDedovu"));
    app.SetRegistryKey(QStringLiteral("Local AppWizard-Generated Applications"));
    const uint32_t values[] = {0xA9FE0101u, 0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu,
                               static_cast<uint32_t>(-10000)};
    for (uint32_t v : values) {
        ASSERT_TRUE(app.WriteProfileInt("SECTION", "Value", static_cast<int>(v)));
        EXPECT_EQ(app.GetProfileInt("SECTION", "Value", 5), v) << v;
    }
    // The loop's last value is still stored, so the unsigned read keeps all 32 bits and casts back
    // to -10000.
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("SECTION", "Value", 5)), -10000);
    EXPECT_EQ(app.GetProfileInt("SECTION", "Missing", 10000), 10000u);
    EXPECT_EQ(app.GetProfileInt("OTHER", "Value", 7), 7u) << "values are per section";
    // Kept under the registry key and the application name.
    EXPECT_TRUE(QFile::exists(sandbox.file("DuzaziDedovu")));
}

// The default 42 comes back for text, empty, trailing junk, a hex prefix and numbers outside 32
// bits on either side; surrounding spaces are accepted, and "-1" reads as its 32-bit pattern.
TEST(Settings, AStoredValueThatIsNotANumberReadsAsTheDefault) {
    SettingsSandbox sandbox;
    ui::WinApp app(QStringLiteral("DuzaziDedovu"));
    app.SetRegistryKey(QStringLiteral("Local AppWizard-Generated Applications"));
    // Opens the same store the application uses, with the registry key as organization and the app
    // name as application, so raw strings land where GetProfileInt looks.
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, app.registryKey(), app.appName());
    const struct {
        const char* stored;
        uint32_t read;
    } cases[] = {
        {"abc", 42}, {"", 42}, {"12abc", 42}, {"4294967296", 42}, {"-2147483649", 42}, {"0x10", 42},
        {" 17 ", 17}, {"-1", 0xFFFFFFFFu}, {"4294967295", 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        raw.setValue("ALIGNMENT_DATA/FirstStar", QString::fromUtf8(c.stored));
        // Flushes so the application's read sees the newly stored string.
        raw.sync();
        EXPECT_EQ(app.GetProfileInt("ALIGNMENT_DATA", "FirstStar", 42), c.read) << '"' << c.stored << '"';
    }
}

}  // namespace
