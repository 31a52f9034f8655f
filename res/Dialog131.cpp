/*
 * Lays out the WiFi page (template 131) using the ids that VantorWiFi names as IDC_ constants:
 * SSID and password edits, IP address and mask controls, DHCP and network-type lists, and channel
 * and transmission-power edits.
 */
#include "res/Templates.h"

namespace res {

using namespace ui;

namespace {
// Used by the four edits: SSID, password, channel and transmission power.
constexpr unsigned kEditStyle = kBorder | kTabStop | kAutoHScroll;
// The item order of each list is the index that VantorWiFi exchanges through DDX_CBIndex, so
// reordering items here changes what a stored m_dhcpIndex or m_networkTypeIndex means.
constexpr unsigned kComboStyle = kVScroll | kTabStop;
}  // namespace

// WiFi Settings page.
const DialogTemplate kWiFiPage = {
    131, 316, 183, "", "MS Shell Dlg", 8, true,
    {
        {1009, ControlKind::Edit, "", 37, 20, 90, 14, kEditStyle, {}},
        {1010, ControlKind::Edit, "", 173, 20, 110, 14, kEditStyle, {}},
        {1007, ControlKind::IpAddress, "", 63, 47, 100, 15, kTabStop, {}},
        {1018, ControlKind::ComboDropDown, "", 177, 47, 105, 30, kComboStyle,
         {"DHCP Disabled", "DHCP Enabled", "DHCP Access Point"}},
        {1008, ControlKind::IpAddress, "", 63, 66, 100, 15, kTabStop, {}},
        {1012, ControlKind::Edit, "", 251, 66, 31, 14, kEditStyle, {}},
        {1017, ControlKind::ComboDropDown, "", 63, 87, 100, 30, kComboStyle,
         {"Infrastracture", "Ad-hoc", "Access Point"}},
        {1016, ControlKind::Edit, "", 251, 86, 32, 14, kEditStyle, {}},
        {-1, ControlKind::Label, "SSID:", 15, 23, 21, 8, kNone, {}},
        {-1, ControlKind::Label, "Password:", 135, 23, 35, 8, kNone, {}},
        {-1, ControlKind::Label, "IP address:", 15, 50, 38, 8, kNone, {}},
        {-1, ControlKind::Label, "IP mask:", 15, 66, 28, 8, kNone, {}},
        {-1, ControlKind::Label, "Wi-Fi channel:", 175, 68, 46, 8, kNone, {}},
        {-1, ControlKind::Label, "Transmission Power:", 175, 89, 66, 8, kNone, {}},
        {-1, ControlKind::Label, "Network Type:", 15, 89, 48, 8, kNone, {}},
    },
};

}  // namespace res
