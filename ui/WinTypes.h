#pragma once
// The small vocabulary of window messages, notifications, styles and results that the program's
// dialogs are written in. Values are the classic ones, so tables read the same everywhere.

#include <cstdint>

namespace ui {

using UINT = unsigned int;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Message-box styles and results.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_ICONMASK = 0xF0;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDRETRY = 4;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Window messages.
inline constexpr UINT WM_USER = 0x0400;

// System commands.
inline constexpr UINT SC_CLOSE = 0xF060;

// Control notifications (command codes and notify codes).
inline constexpr int BN_CLICKED = 0;
inline constexpr int CBN_SELCHANGE = 1;
inline constexpr int EN_CHANGE = 0x0300;
inline constexpr int IPN_FIELDCHANGED = -860;
inline constexpr int TCN_SELCHANGE = -551;

// Results of the combo-box operations.
inline constexpr int CB_ERR = -1;

struct NMHDR {
    int idFrom = 0;
    int code = 0;
};

struct NMIPADDRESS {
    NMHDR hdr;
    int iField = 0;
    int iValue = 0;
};

}  // namespace ui
