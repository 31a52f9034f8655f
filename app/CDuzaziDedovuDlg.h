#pragma once
// The main window: the device address, the Load and Save buttons, and the five pages under their tabs.

#include <QIcon>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

#include "config/ConfigLink.h"
#include "config/UnitTransfer.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"

class VantorInfo;
class VantorWiFi;
class VantorPortSettings;
class VantorPortRouting;
class CVantorAlign;
namespace ui {
class BackgroundTask;
}

class CDuzaziDedovuDlg : public ui::Dialog {
    Q_OBJECT
public:
    CDuzaziDedovuDlg();
    ~CDuzaziDedovuDlg() override;

    // Places all five pages over the tab control's display area and shows the selected one.
    void LayoutPages();
    // Enables or disables the editable controls of the four configuration pages.
    void EnableConfigPages(bool enable);

    void OnLoadConfiguration();
    void OnSaveConfiguration();

    // Time-outs of the configuration link.
    ConfigLinkOptions m_linkOptions;

    QIcon m_hIcon;
    std::array<int, 5> m_pageIds;
    std::array<ui::Dialog*, 5> m_pages;
    VantorInfo* m_pInfo;
    VantorWiFi* m_pWiFi;
    VantorPortSettings* m_pPortSettings;
    VantorPortRouting* m_pPortRouting;
    CVantorAlign* m_pAlign;
    uint32_t m_address = 0;
    QString m_version;
    ui::TabCtrl m_tab;

    // Whether a page holds an edit made since the last successful Load or Save.
    bool HasUnsavedEdits() const;

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnSysCommand(ui::UINT id, ui::LPARAM lParam) override;
    void OnIpFieldChanged(ui::NMHDR* header, ui::LRESULT* result);
    void OnTabSelChange(ui::NMHDR* header, ui::LRESULT* result);
    // Esc, Exit, the close box and Enter close the window, after asking when edits would be lost.
    void OnOK() override;
    void OnCancel() override;

private:
    // The window menu's configuration-file commands work on the pages as Save does.
    friend class ConfigFileCommands;

    // How a transfer run by `task` connects, tells its progress and asks to retry.
    ConfigLinkOptions TransferOptions(const ui::BackgroundTask& task) const;
    config::TransferHooks TransferHooksFor(ui::BackgroundTask& task);
    // Decodes the table into the pages and shows it there; the pages then hold nothing unsaved.
    void ShowTableInPages();
    // Asks before a Save writes the configuration read from one unit to another; true to go on.
    bool ConfirmWritingToAnotherUnit();
    // Asks whether to close although the pages hold unsaved edits; true to close.
    bool ConfirmDiscardingEdits();
    QStringList PagesState() const;
    void RememberPagesAsSaved();

    // The unit the pages' values came from: the last Load, or the unit the last Save wrote to.
    std::optional<uint32_t> m_configSource;
    // What the pages showed after the last successful Load or Save.
    QStringList m_savedPagesState;
    // Reads every page and the address; false when a page refused a field (it is then on display).
    bool TakePagesIntoMembers();
    // Stores the pages' values into the table; false when a value cannot be stored.
    bool EncodeFromPages();
};
