#include "res/Templates.h"

namespace res {

using namespace ui;

namespace {
// Shared by all fifteen lists of the page.
constexpr unsigned kComboStyle = kVScroll | kTabStop;
// The lists of every serial port, in list order.
const std::vector<const char*> kBaudRates = {"9600", "19200", "38400", "57600", "115200", "230400"};
// Every port's protocol list is this same vector, in the order the VantorPortSettings header
// gives, so an index means the same protocol on every port.
const std::vector<const char*> kProtocols = {"Quendal", "SkyCommander", "ServoCAT", "SkyTracker"};
// Two entries, so a data-bits selection is index 0 for 8 and index 1 for 9.
const std::vector<const char*> kDataBits = {"8", "9"};
// Index 0 is one stop bit and index 1 is two.
const std::vector<const char*> kStopBits = {"1", "2"};
// Index 0 is no parity, 1 is odd and 2 is even.
const std::vector<const char*> kParities = {"No", "Odd", "Even"};
}  // namespace

// Port Settings page: a group per serial port (Port I, Port II, USB) with its five line settings.
const DialogTemplate kPortSettingsPage = {
    133, 316, 183, "", "MS Shell Dlg", 8, true,
    {
        {-1, ControlKind::GroupBox, "Port I", 9, 7, 280, 55, kNone, {}},
        {-1, ControlKind::Label, "Baudrate:", 14, 20, 45, 8, kNone, {}},
        {-1, ControlKind::Label, "Protocol:", 15, 41, 30, 8, kNone, {}},
        {-1, ControlKind::Label, "Data Bits:", 166, 18, 32, 8, kNone, {}},
        {-1, ControlKind::Label, "Stop Bits:", 166, 32, 32, 8, kNone, {}},
        {-1, ControlKind::Label, "Parity:", 166, 46, 22, 8, kNone, {}},
        {1021, ControlKind::ComboDropDown, "", 68, 17, 64, 30, kComboStyle, kBaudRates},
        {1022, ControlKind::ComboDropDown, "", 68, 39, 78, 30, kComboStyle, kProtocols},
        {1023, ControlKind::ComboDropDown, "", 222, 15, 48, 30, kComboStyle, kDataBits},
        {1025, ControlKind::ComboDropDown, "", 222, 30, 48, 30, kComboStyle, kStopBits},
        {1026, ControlKind::ComboDropDown, "", 222, 44, 48, 30, kComboStyle, kParities},
        {-1, ControlKind::GroupBox, "Port II", 8, 63, 280, 55, kNone, {}},
        {-1, ControlKind::Label, "Baudrate:", 13, 76, 45, 8, kNone, {}},
        {-1, ControlKind::Label, "Protocol:", 14, 97, 30, 8, kNone, {}},
        {-1, ControlKind::Label, "Data Bits:", 165, 74, 32, 8, kNone, {}},
        {-1, ControlKind::Label, "Stop Bits:", 165, 88, 32, 8, kNone, {}},
        {-1, ControlKind::Label, "Parity:", 165, 102, 22, 8, kNone, {}},
        {1024, ControlKind::ComboDropDown, "", 67, 74, 64, 30, kComboStyle, kBaudRates},
        {1027, ControlKind::ComboDropDown, "", 67, 95, 78, 30, kComboStyle, kProtocols},
        {1028, ControlKind::ComboDropDown, "", 221, 71, 48, 30, kComboStyle, kDataBits},
        {1029, ControlKind::ComboDropDown, "", 221, 86, 48, 30, kComboStyle, kStopBits},
        {1030, ControlKind::ComboDropDown, "", 221, 101, 48, 30, kComboStyle, kParities},
        {-1, ControlKind::GroupBox, "USB", 8, 119, 280, 55, kNone, {}},
        {-1, ControlKind::Label, "Baudrate:", 13, 133, 45, 8, kNone, {}},
        {-1, ControlKind::Label, "Protocol:", 14, 154, 30, 8, kNone, {}},
        {-1, ControlKind::Label, "Data Bits:", 165, 130, 32, 8, kNone, {}},
        {-1, ControlKind::Label, "Stop Bits:", 165, 144, 32, 8, kNone, {}},
        {-1, ControlKind::Label, "Parity:", 165, 159, 22, 8, kNone, {}},
        {1031, ControlKind::ComboDropDown, "", 67, 130, 64, 30, kComboStyle, kBaudRates},
        {1032, ControlKind::ComboDropDown, "", 67, 151, 78, 30, kComboStyle, kProtocols},
        {1033, ControlKind::ComboDropDown, "", 221, 127, 48, 30, kComboStyle, kDataBits},
        {1034, ControlKind::ComboDropDown, "", 221, 143, 48, 30, kComboStyle, kStopBits},
        {1035, ControlKind::ComboDropDown, "", 221, 157, 48, 30, kComboStyle, kParities},
    },
};

}  // namespace res
