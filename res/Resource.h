#pragma once
// Resource numbers shared by code and resources.

namespace res {

// Dialogs.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_DUZAZIDEDOVU_DIALOG = 102;
inline constexpr int IDD_VANTOR_INFO = 130;
inline constexpr int IDD_VANTOR_WIFI = 131;
inline constexpr int IDD_VANTOR_PORT_ROUTING = 132;
inline constexpr int IDD_VANTOR_PORT_SETTINGS = 133;
inline constexpr int IDD_VANTOR_ALIGN = 137;

// Strings.
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDP_SOCKETS_INIT_FAILED = 103;

// Icon.
inline constexpr int IDR_MAINFRAME = 128;

// System command of the About item.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;

// Main window controls.
inline constexpr int IDC_IPADDRESS = 1000;
inline constexpr int IDC_LOAD_CONFIGURATION = 1002;
inline constexpr int IDC_SAVE_CONFIGURATION = 1003;
inline constexpr int IDC_TAB = 1020;

}  // namespace res
