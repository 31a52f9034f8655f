// The Info / DSC Parameters page: what it shows before any Load, how reading it checks the encoder
// resolutions, which members a refused field leaves alone, and which controls it enables.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include "pages/PageFixture.h"
#include "pages/VantorInfo.h"
#include "ui/DataExchange.h"

using namespace pages_test;

namespace {

constexpr int kAz = VantorInfo::IDC_AZ_ENCODER_RESOLUTION;
constexpr int kAlt = VantorInfo::IDC_ALT_ENCODER_RESOLUTION;
// For a number that parses but lies outside 128..2147483648; the second prompt is for text that is
// no unsigned whole number.
const QString kRangePrompt = QStringLiteral("Please enter a positive integer between 128 and 2147483648.");
const QString kWholeNumberPrompt = QStringLiteral("Please enter a positive integer.");

class VantorInfoTest : public PageTest {
protected:
    // The info page of the fixture's main window, and its combos by control id.
    VantorInfo& page() { return *dlg->m_pInfo; }
    QComboBox* combo(int id) { return page().itemAs<QComboBox>(id); }
};

TEST_F(VantorInfoTest, BeforeAnyLoadShowsInitialValuesAndIsReadOnly) {
    EXPECT_EQ(page().metaObject()->className(), std::string("VantorInfo"));
    EXPECT_TRUE(page().isVisible()) << "the first tab's page is on display";
    // The resolutions start at 0, shown as "0", below the accepted range, so reading straight
    // after start-up fails.
    EXPECT_EQ(Text(page(), kAz), "0");
    EXPECT_EQ(Text(page(), kAlt), "0");
    // The first exchange replaces the template's "?" with the empty texts.
    EXPECT_EQ(Text(page(), VantorInfo::IDC_SERIAL_NUMBER), "");
    EXPECT_EQ(Text(page(), VantorInfo::IDC_FIRMWARE_VERSION), "");
    for (int id : {VantorInfo::IDC_AZ_DRIVE_SIGN, VantorInfo::IDC_ALT_DRIVE_SIGN}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Entries(page(), id), Strings({"-1", "1"}));
        EXPECT_EQ(combo(id)->currentIndex(), 0);
        EXPECT_EQ(combo(id)->currentText(), "-1");
        EXPECT_FALSE(combo(id)->isEditable()) << "a drive sign is chosen, never typed";
    }
    // Before any Load the four input controls are disabled, the rest enabled, and no control
    // reaches outside the page.
    ExpectEditableControls(page(), {kAz, kAlt, VantorInfo::IDC_AZ_DRIVE_SIGN, VantorInfo::IDC_ALT_DRIVE_SIGN},
                           false);
    EXPECT_EQ(ControlsOutsidePage(page()), std::vector<std::string>{});
}

TEST_F(VantorInfoTest, EnableControlsLeavesTheLabelsAlone) {
    const std::initializer_list<int> editable = {kAz, kAlt, VantorInfo::IDC_AZ_DRIVE_SIGN,
                                                 VantorInfo::IDC_ALT_DRIVE_SIGN};
    page().EnableControls(true);
    ExpectEditableControls(page(), editable, true);
    page().EnableControls(false);
    ExpectEditableControls(page(), editable, false);
}

// Fields are read in order and reading stops at the first refusal: the azimuth resolution, still
// "0", fails its range check, so the later members keep their values though their controls were
// changed.
TEST_F(VantorInfoTest, ReadingStraightAfterStartUpFailsAtTheFirstField) {
    // What the later fields hold must not reach their members.
    SetText(page(), kAlt, "5000");
    SetText(page(), VantorInfo::IDC_SERIAL_NUMBER, "SN-1");
    combo(VantorInfo::IDC_AZ_DRIVE_SIGN)->setCurrentIndex(1);
    page().m_altEncoderResolution = 777;
    page().m_serialNumber = "kept";

    EXPECT_FALSE(page().UpdateData(true));
    EXPECT_EQ(Prompts(), std::vector<QString>{kRangePrompt});
    // A parsed number is stored even when its range check refuses it.
    EXPECT_EQ(page().m_azEncoderResolution, 0u) << "a field that fails its range check holds the value read";
    EXPECT_EQ(page().m_altEncoderResolution, 777u);
    EXPECT_EQ(page().m_serialNumber, "kept");
    EXPECT_EQ(page().m_firmwareVersion, "");
    EXPECT_EQ(page().m_azDriveSignIndex, 0);
}

TEST_F(VantorInfoTest, EncoderResolutionBounds) {
    // Each case gives the two texts, whether reading succeeds, the one expected prompt, the
    // control that must then hold the focus, and both members after reading, which start at 10 and
    // 11; e.g. "4294967296" does not fit 32 bits and leaves 10 with the whole-number prompt.
    struct Case {
        const char* az;
        const char* alt;
        bool ok;
        QString prompt;
        int failingId;
        uint32_t azAfter;
        uint32_t altAfter;
    } cases[] = {
        {"128", "2147483648", true, "", 0, 128, 2147483648u},
        {"2147483648", "128", true, "", 0, 2147483648u, 128},
        {" 4096 ", "+4096", true, "", 0, 4096, 4096},
        {"127", "4096", false, kRangePrompt, kAz, 127, 11},
        {"2147483649", "4096", false, kRangePrompt, kAz, 2147483649u, 11},
        {"4294967295", "4096", false, kRangePrompt, kAz, 4294967295u, 11},
        {"4096", "127", false, kRangePrompt, kAlt, 4096, 127},
        {"4096", "2147483649", false, kRangePrompt, kAlt, 4096, 2147483649u},
        // Text that is no unsigned whole number leaves its member as it was.
        {"", "4096", false, kWholeNumberPrompt, kAz, 10, 11},
        {"abc", "4096", false, kWholeNumberPrompt, kAz, 10, 11},
        {"12.5", "4096", false, kWholeNumberPrompt, kAz, 10, 11},
        {"-200", "4096", false, kWholeNumberPrompt, kAz, 10, 11},
        {"4294967296", "4096", false, kWholeNumberPrompt, kAz, 10, 11},
        {"4096", "x1", false, kWholeNumberPrompt, kAlt, 4096, 11},
    };
    // The pages are enabled and the tab shown so a refused field can take the focus.
    EnablePages();
    ShowTab(kInfoTab);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.az) + " / " + c.alt);
        // Clears the prompts of the previous case so each case expects exactly one.
        boxes_.Reset();
        page().m_azEncoderResolution = 10;
        page().m_altEncoderResolution = 11;
        page().m_serialNumber = "before";
        SetText(page(), kAz, c.az);
        SetText(page(), kAlt, c.alt);
        EXPECT_EQ(page().UpdateData(true), c.ok);
        EXPECT_EQ(page().m_azEncoderResolution, c.azAfter);
        EXPECT_EQ(page().m_altEncoderResolution, c.altAfter);
        if (c.ok) {
            EXPECT_EQ(boxes_.count(), 0);
            // The serial number label is empty, so a full read replaces "before" with "".
            EXPECT_EQ(page().m_serialNumber, "");
            continue;
        }
        EXPECT_EQ(Prompts(), std::vector<QString>{c.prompt});
        EXPECT_EQ(page().m_serialNumber, "before") << "fields after the failing one are not read";
        // The refused field takes the focus with its text selected, ready to be retyped.
        auto* edit = page().itemAs<QLineEdit>(c.failingId);
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), edit->text());
    }
}

// An index reads as its list position: 0 is "-1", 1 is "1". Valid resolutions let the read get
// past the first fields.
TEST_F(VantorInfoTest, DriveSignsReadAsListPositions) {
    struct Case {
        int az;
        int alt;
    } cases[] = {{0, 1}, {1, 0}, {1, 1}};
    SetText(page(), kAz, "4000");
    SetText(page(), kAlt, "4000");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.az) + "," + std::to_string(c.alt));
        combo(VantorInfo::IDC_AZ_DRIVE_SIGN)->setCurrentIndex(c.az);
        combo(VantorInfo::IDC_ALT_DRIVE_SIGN)->setCurrentIndex(c.alt);
        ASSERT_TRUE(page().UpdateData(true));
        EXPECT_EQ(page().m_azDriveSignIndex, c.az);
        EXPECT_EQ(page().m_altDriveSignIndex, c.alt);
    }
    // Writing an index the list does not have leaves the box empty, and it reads back as none.
    page().m_azDriveSignIndex = 5;
    // UpdateData(false) writes the members to the controls; index 5 is past the two entries.
    page().UpdateData(false);
    EXPECT_EQ(combo(VantorInfo::IDC_AZ_DRIVE_SIGN)->currentText(), "");
    ASSERT_TRUE(page().UpdateData(true));
    EXPECT_EQ(page().m_azDriveSignIndex, -1);
}

// The serial number and firmware labels are read back into their members too, and the upper bound
// 2147483648 survives the trip through text.
TEST_F(VantorInfoTest, TheUnitsTextsRoundTripThroughTheLabels) {
    page().m_serialNumber = "VX-00042";
    page().m_firmwareVersion = "2.1b";
    page().m_azEncoderResolution = 8192;
    page().m_altEncoderResolution = 2147483648u;
    page().UpdateData(false);
    EXPECT_EQ(Text(page(), VantorInfo::IDC_SERIAL_NUMBER), "VX-00042");
    EXPECT_EQ(Text(page(), kAlt), "2147483648");
    page().m_serialNumber.clear();
    page().m_firmwareVersion.clear();
    ASSERT_TRUE(page().UpdateData(true));
    EXPECT_EQ(page().m_serialNumber, "VX-00042");
    EXPECT_EQ(page().m_firmwareVersion, "2.1b");
    EXPECT_EQ(page().m_altEncoderResolution, 2147483648u);
}

}  // namespace
