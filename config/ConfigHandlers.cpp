// Load Configuration and Save Configuration: the main window's handlers that move values between the
// unit, the parameter table and the four configuration pages.

#include <QApplication>

#include "app/CDuzaziDedovuDlg.h"
#include "config/ConfigLink.h"
#include "config/ConfigTransfer.h"
#include "config/FieldCodecs.h"
#include "config/ParamTable.h"
#include "pages/VantorInfo.h"
#include "pages/VantorPortRouting.h"
#include "pages/VantorPortSettings.h"
#include "pages/VantorWiFi.h"
#include "ui/MessageBox.h"
#include "ui/WaitCursor.h"

using namespace ui;

namespace {

// Rows of the groups the pages show, as (group, row).
constexpr int kInfo = 0, kDsc = 1, kWiFi = 2, kPorts = 3, kRouting = 4;
constexpr int kSerialN = 0, kFwVersion = 1;
constexpr int kAzEncRes = 0, kAltEncRes = 1, kAzRateSign = 4, kAltRateSign = 5;
constexpr int kSsid = 0, kPassword = 1, kIpAddress = 2, kIpMask = 3, kDhcp = 4, kChannel = 5, kNType = 6,
              kTransPower = 7;

// The port rows come five to a port, in this field order.
constexpr SerialField kPortFields[5] = {SerialField::BaudRate, SerialField::DataBits, SerialField::StopBits,
                                        SerialField::Parity, SerialField::Protocol};
constexpr SerialPort kSerialPorts[3] = {SerialPort::PortI, SerialPort::PortII, SerialPort::Usb};
constexpr int kRoutedPorts = 6;

const QString kSuccessCaption = QStringLiteral("Success!");

const std::string& ValueText(int group, int row) { return codec::DecodeText(ParamAt(group, row)->value); }
QString WideText(int group, int row) { return QString::fromUtf8(ValueText(group, row)); }

// Numbers of the list a field's combo shows, for the fields whose rows hold list entries.
std::span<const int32_t> ListOf(SerialField field) {
    switch (field) {
    case SerialField::BaudRate: return kBaudRates;
    case SerialField::DataBits: return kDataBits;
    case SerialField::StopBits: return kStopBits;
    default: return {};
    }
}

// Selects the entry that begins with the value text, or leaves the selection when none does. An
// empty text would select whatever entry the search meets first, so it selects nothing.
void SelectByText(ComboBox& combo, const std::string& text) {
    if (!text.empty()) combo.SelectString(0, QString::fromUtf8(text));
}

// While a box is open on top of a transfer, the user gets the normal cursor back.
int ShowBoxOverBusyCursor(QWidget* owner, const QString& text, const QString& caption, UINT style) {
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy) QApplication::restoreOverrideCursor();
    const int answer = ShowMessageBox(owner, text, caption, style);
    if (busy) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    return answer;
}

}  // namespace

ConnectionPrompt CDuzaziDedovuDlg::ConnectionErrorPrompt() {
    return [this] {
        return ShowBoxOverBusyCursor(this, QString::fromUtf8(kConnectionErrorText),
                                     QString::fromUtf8(kConnectionErrorCaption), kConnectionErrorStyle);
    };
}

void CDuzaziDedovuDlg::OnLoadConfiguration() {
    PassReport report;
    {
        WaitCursor busy;
        std::optional<ConfigConnection> link = OpenConfigConnection(m_address, ConnectionErrorPrompt(), m_linkOptions);
        if (!link) return;
        report = GetAllParams(*link);
        link->Close();
        // Only a complete read reaches the pages: a unit that stopped half-way leaves them as they were.
        if (report.ok()) {
            DecodeIntoPages();
            m_pInfo->UpdateData(false);
            m_pWiFi->UpdateData(false);
            m_pPortSettings->UpdateData(false);
            m_pPortRouting->UpdateData(false);
            UpdateData(false);
            EnableConfigPages(true);
        }
    }
    if (!report.ok()) {
        ShowMessageBox(this, LoadFailureText(report), QStringLiteral("Load Configuration"), MB_OK | MB_ICONERROR);
        return;
    }
    ShowMessageBox(this, QStringLiteral("Current configuration has been loaded from Vantor."), kSuccessCaption,
                   MB_OK | MB_ICONEXCLAMATION);
}

void CDuzaziDedovuDlg::DecodeIntoPages() {
    m_pWiFi->m_channel = codec::ToInt(ValueText(kWiFi, kChannel));
    m_pWiFi->m_transmissionPower = codec::ToInt(ValueText(kWiFi, kTransPower));
    m_pInfo->m_azEncoderResolution = static_cast<uint32_t>(codec::ToInt(ValueText(kDsc, kAzEncRes)));
    m_pInfo->m_altEncoderResolution = static_cast<uint32_t>(codec::ToInt(ValueText(kDsc, kAltEncRes)));
    m_pInfo->m_serialNumber = WideText(kInfo, kSerialN);
    m_pInfo->m_firmwareVersion = WideText(kInfo, kFwVersion);
    m_pInfo->m_azDriveSignIndex = codec::DecodeSign(ValueText(kDsc, kAzRateSign));
    m_pInfo->m_altDriveSignIndex = codec::DecodeSign(ValueText(kDsc, kAltRateSign));
    m_pWiFi->m_ssid = WideText(kWiFi, kSsid);
    m_pWiFi->m_password = WideText(kWiFi, kPassword);
    m_pWiFi->m_ipAddress = codec::DecodeIp(ValueText(kWiFi, kIpAddress));
    m_pWiFi->m_ipMask = codec::DecodeIp(ValueText(kWiFi, kIpMask));
    m_pWiFi->m_dhcpIndex = codec::DecodeDhcp(ValueText(kWiFi, kDhcp));
    m_pWiFi->m_networkTypeIndex = codec::DecodeNetworkType(ValueText(kWiFi, kNType));

    for (int p = 0; p < 3; ++p) {
        for (int f = 0; f < 5; ++f) {
            const std::string& text = ValueText(kPorts, p * 5 + f);
            ComboBox& combo = m_pPortSettings->Combo(kSerialPorts[p], kPortFields[f]);
            if (ListOf(kPortFields[f]).empty()) {
                combo.SetCurSel(codec::ToInt(text));
            } else {
                SelectByText(combo, text);
            }
        }
    }
    for (int n = 0; n < kRoutedPorts; ++n) {
        m_pPortRouting->ConnectCombo(n).SetCurSel(codec::ToInt(ValueText(kRouting, 2 * n)));
        m_pPortRouting->m_ports[n].m_tcpPort = codec::ToInt(ValueText(kRouting, 2 * n + 1));
    }
}

bool CDuzaziDedovuDlg::TakePagesIntoMembers() {
    ui::Dialog* const pages[] = {m_pInfo, m_pWiFi, m_pPortSettings, m_pPortRouting};
    for (int i = 0; i < 4; ++i) {
        if (!pages[i]->UpdateData(true)) {
            // The page has shown its prompt and put the focus on the field: bring it into view.
            m_tab.SetCurSel(i);
            LayoutPages();
            return false;
        }
    }
    return UpdateData(true);
}

bool CDuzaziDedovuDlg::EncodeFromPages() {
    SetParamInt(kDsc, kAzEncRes, static_cast<int32_t>(m_pInfo->m_azEncoderResolution));
    SetParamInt(kDsc, kAltEncRes, static_cast<int32_t>(m_pInfo->m_altEncoderResolution));
    SetParamInt(kDsc, kAzRateSign, codec::EncodeSign(m_pInfo->m_azDriveSignIndex));
    SetParamInt(kDsc, kAltRateSign, codec::EncodeSign(m_pInfo->m_altDriveSignIndex));
    SetParamInt(kWiFi, kChannel, m_pWiFi->m_channel);
    SetParamInt(kWiFi, kTransPower, m_pWiFi->m_transmissionPower);
    // The page refuses texts the unit cannot take; a refusal here would mean a text slipped past it.
    if (SetParamWideText(kSsid, reinterpret_cast<const char16_t*>(m_pWiFi->m_ssid.utf16())) != 0 ||
        SetParamWideText(kPassword, reinterpret_cast<const char16_t*>(m_pWiFi->m_password.utf16())) != 0) {
        ShowMessageBox(this, QStringLiteral("The SSID or password cannot be sent to Vantor."),
                       QStringLiteral("Save Configuration"), MB_OK | MB_ICONERROR);
        return false;
    }
    SetParamText(kIpAddress, codec::EncodeIp(m_pWiFi->m_ipAddress).c_str());
    SetParamText(kIpMask, codec::EncodeIp(m_pWiFi->m_ipMask).c_str());
    SetParamInt(kWiFi, kDhcp, codec::EncodeDhcp(m_pWiFi->m_dhcpIndex));
    SetParamInt(kWiFi, kNType, codec::EncodeNetworkType(m_pWiFi->m_networkTypeIndex));

    for (int p = 0; p < 3; ++p) {
        for (int f = 0; f < 5; ++f) {
            const int index = m_pPortSettings->Combo(kSerialPorts[p], kPortFields[f]).GetCurSel();
            std::span<const int32_t> list = ListOf(kPortFields[f]);
            if (list.empty()) {
                SetParamInt(kPorts, p * 5 + f, index);
            } else if (std::optional<int32_t> number = codec::EncodeListEntry(list, index)) {
                SetParamInt(kPorts, p * 5 + f, *number);
            }
            // A list field without a selection has no number: its row stays as it was.
        }
    }
    for (int n = 0; n < kRoutedPorts; ++n) {
        SetParamInt(kRouting, 2 * n, m_pPortRouting->ConnectCombo(n).GetCurSel());
        SetParamInt(kRouting, 2 * n + 1, m_pPortRouting->m_ports[n].m_tcpPort);
    }
    return true;
}

void CDuzaziDedovuDlg::OnSaveConfiguration() {
    PassReport report;
    {
        WaitCursor busy;
        // A refused field stops the save: its prompt is shown and nothing goes to the unit.
        if (!TakePagesIntoMembers()) return;
        if (!EncodeFromPages()) return;
        std::optional<ConfigConnection> link = OpenConfigConnection(m_address, ConnectionErrorPrompt(), m_linkOptions);
        if (!link) return;
        report = SendChangedParams(*link);
        link->Close();
    }
    if (!report.ok()) {
        ShowMessageBox(this, SaveFailureText(report), QStringLiteral("Save Configuration"), MB_OK | MB_ICONERROR);
        return;
    }
    ShowMessageBox(this, QStringLiteral("Current configuration has been saved to Vantor."), kSuccessCaption,
                   MB_OK | MB_ICONEXCLAMATION);
}
