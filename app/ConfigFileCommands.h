#pragma once
// The window menu's "Save Configuration to File…" and "Open Configuration File…": the pages to and
// from the configuration file vantorctl reads and writes.

#include <vector>

#include "ui/Dialog.h"

class CDuzaziDedovuDlg;

class ConfigFileCommands {
public:
    // System commands of the two items; the window ignores a command's low four bits.
    static constexpr ui::UINT IDM_SAVE_CONFIGURATION_FILE = 0x0020;
    static constexpr ui::UINT IDM_OPEN_CONFIGURATION_FILE = 0x0030;

    // Appends the two items to the window menu.
    static void AddMenuItems(std::vector<ui::Dialog::MenuItem>& menu);
    // Carries out a system command of the two items; false for any other command.
    static bool OnSysCommand(CDuzaziDedovuDlg& dlg, ui::UINT id);

    // Writes the pages' values, once their exchange accepts them, to a file the user names.
    static void SaveConfigurationToFile(CDuzaziDedovuDlg& dlg);
    // Reads a file the user names, checks it whole, and shows its values on the pages, which then
    // hold unsaved edits that Save writes; a box names the fields that changed.
    static void OpenConfigurationFile(CDuzaziDedovuDlg& dlg);
};
