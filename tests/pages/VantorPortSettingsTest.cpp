// The Port Settings page: fifteen combo boxes reached by port and field, empty before any Load, read
// only by their selection, and selected by index or by the beginning of an entry's text.
#include <QComboBox>

#include "pages/PageFixture.h"
#include "pages/VantorPortSettings.h"
#include "ui/WinTypes.h"

using namespace pages_test;

namespace {

constexpr SerialPort kPorts[] = {SerialPort::PortI, SerialPort::PortII, SerialPort::Usb};
constexpr SerialField kFields[] = {SerialField::BaudRate, SerialField::Protocol, SerialField::DataBits,
                                   SerialField::StopBits, SerialField::Parity};

class VantorPortSettingsTest : public PageTest {
protected:
    VantorPortSettings& page() { return *dlg->m_pPortSettings; }
};

TEST_F(VantorPortSettingsTest, CombosAreReachedByPortAndField) {
    // The ids do not follow the field order, so each pair is spelled out.
    struct Case {
        SerialPort port;
        SerialField field;
        int id;
        std::vector<QString> entries;
    } cases[] = {
        {SerialPort::PortI, SerialField::BaudRate, 1021, Strings({"9600", "19200", "38400", "57600", "115200", "230400"})},
        {SerialPort::PortI, SerialField::Protocol, 1022, Strings({"Quendal", "SkyCommander", "ServoCAT", "SkyTracker"})},
        {SerialPort::PortI, SerialField::DataBits, 1023, Strings({"8", "9"})},
        {SerialPort::PortI, SerialField::StopBits, 1025, Strings({"1", "2"})},
        {SerialPort::PortI, SerialField::Parity, 1026, Strings({"No", "Odd", "Even"})},
        {SerialPort::PortII, SerialField::BaudRate, 1024, Strings({"9600", "19200", "38400", "57600", "115200", "230400"})},
        {SerialPort::PortII, SerialField::Protocol, 1027, Strings({"Quendal", "SkyCommander", "ServoCAT", "SkyTracker"})},
        {SerialPort::PortII, SerialField::DataBits, 1028, Strings({"8", "9"})},
        {SerialPort::PortII, SerialField::StopBits, 1029, Strings({"1", "2"})},
        {SerialPort::PortII, SerialField::Parity, 1030, Strings({"No", "Odd", "Even"})},
        {SerialPort::Usb, SerialField::BaudRate, 1031, Strings({"9600", "19200", "38400", "57600", "115200", "230400"})},
        {SerialPort::Usb, SerialField::Protocol, 1032, Strings({"Quendal", "SkyCommander", "ServoCAT", "SkyTracker"})},
        {SerialPort::Usb, SerialField::DataBits, 1033, Strings({"8", "9"})},
        {SerialPort::Usb, SerialField::StopBits, 1034, Strings({"1", "2"})},
        {SerialPort::Usb, SerialField::Parity, 1035, Strings({"No", "Odd", "Even"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(VantorPortSettings::ComboId(c.port, c.field), c.id);
        EXPECT_EQ(page().Combo(c.port, c.field).widget(), page().item(c.id));
        EXPECT_EQ(Entries(page(), c.id), c.entries);
        EXPECT_TRUE(page().itemAs<QComboBox>(c.id)->isEditable()) << "a drop-down box with an edit field";
    }
}

TEST_F(VantorPortSettingsTest, BeforeAnyLoadEveryComboIsEmptyAndDisabled) {
    EXPECT_EQ(page().metaObject()->className(), std::string("VantorPortSettings"));
    std::vector<int> ids;
    for (SerialPort p : kPorts) {
        for (SerialField f : kFields) {
            ui::ComboBox& combo = page().Combo(p, f);
            SCOPED_TRACE(VantorPortSettings::ComboId(p, f));
            EXPECT_EQ(combo.GetCurSel(), ui::CB_ERR);
            EXPECT_EQ(combo.GetWindowText(), "");
            EXPECT_FALSE(combo.IsWindowEnabled());
        }
    }
    ExpectEditableControls(page(), {1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032, 1033,
                                    1034, 1035},
                           false);
    // The page moves no values, so reading it never fails.
    EXPECT_TRUE(page().UpdateData(true));
    EXPECT_EQ(boxes_.count(), 0);
    EXPECT_EQ(page().Combo(SerialPort::Usb, SerialField::Parity).GetCurSel(), ui::CB_ERR);
    EXPECT_EQ(ControlsOutsidePage(page()), std::vector<std::string>{});
}

TEST_F(VantorPortSettingsTest, EnableControlsActsOnEveryCombo) {
    const std::initializer_list<int> editable = {1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028,
                                                 1029, 1030, 1031, 1032, 1033, 1034, 1035};
    page().EnableControls(true);
    ExpectEditableControls(page(), editable, true);
    page().EnableControls(false);
    ExpectEditableControls(page(), editable, false);
}

TEST_F(VantorPortSettingsTest, SelectByIndexAndByText) {
    ui::ComboBox& baud = page().Combo(SerialPort::PortII, SerialField::BaudRate);
    struct Case {
        const char* text;
        int expected;  // the selection afterwards
    } byText[] = {
        {"115200", 4},
        {"9600", 0},   // found after wrapping round from the end of the list
        {"38400", 2},
        {"38400 ", 2},  // no entry begins with it: the selection stays
        {"0", 2},
        {"", 1},         // every entry begins with the empty text: the search starts after entry 0
        {"230400", 5},
    };
    for (const Case& c : byText) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        baud.SelectString(0, c.text);
        EXPECT_EQ(baud.GetCurSel(), c.expected);
    }
    // Selecting by index: an index outside the list leaves no entry selected and the box empty.
    ui::ComboBox& parity = page().Combo(SerialPort::PortI, SerialField::Parity);
    for (int index : {2, 0, 3, -1}) {
        SCOPED_TRACE(index);
        parity.SetCurSel(index);
        const bool inList = index >= 0 && index < 3;
        EXPECT_EQ(parity.GetCurSel(), inList ? index : ui::CB_ERR);
        EXPECT_EQ(parity.GetWindowText(), inList ? parity.GetLBText(index) : QString());
    }
}

TEST_F(VantorPortSettingsTest, TypedTextIsNeverReadAsAValue) {
    EnablePages();
    ShowTab(kPortSettingsTab);
    ui::ComboBox& baud = page().Combo(SerialPort::PortI, SerialField::BaudRate);
    ui::ComboBox& protocol = page().Combo(SerialPort::Usb, SerialField::Protocol);
    baud.SetCurSel(3);
    protocol.SetCurSel(1);
    testing_support::Retype(baud.widget(), "4800");
    testing_support::Retype(protocol.widget(), "Sky");
    ASSERT_TRUE(page().UpdateData(true));
    EXPECT_EQ(baud.GetCurSel(), ui::CB_ERR);
    EXPECT_EQ(protocol.GetCurSel(), ui::CB_ERR);
    // Nor does a page exchange disturb a selection made from outside.
    page().Combo(SerialPort::PortII, SerialField::StopBits).SetCurSel(1);
    page().UpdateData(false);
    ASSERT_TRUE(page().UpdateData(true));
    EXPECT_EQ(page().Combo(SerialPort::PortII, SerialField::StopBits).GetCurSel(), 1);
}

}  // namespace
