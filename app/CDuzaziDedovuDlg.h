#pragma once
// The main window: the device address, the Load and Save buttons, and the five pages under their tabs.

#include <QIcon>
#include <QString>

#include <array>
#include <cstdint>

#include "config/ConfigLink.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"

class VantorInfo;
class VantorWiFi;
class VantorPortSettings;
class VantorPortRouting;
class CVantorAlign;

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

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnSysCommand(ui::UINT id, ui::LPARAM lParam) override;
    void OnIpFieldChanged(ui::NMHDR* header, ui::LRESULT* result);
    void OnTabSelChange(ui::NMHDR* header, ui::LRESULT* result);

private:
    // The Retry/Cancel box of a failed connection.
    ConnectionPrompt ConnectionErrorPrompt();
    // Moves the loaded table values into the pages' members and combos.
    void DecodeIntoPages();
    // Reads every page and the address; false when a page refused a field (it is then on display).
    bool TakePagesIntoMembers();
    // Stores the pages' values into the table; false when a value cannot be stored.
    bool EncodeFromPages();
};
