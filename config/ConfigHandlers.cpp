// Load Configuration and Save Configuration: the main window's handlers that move values between the
// unit, the parameter table and the four configuration pages.

#include "app/CDuzaziDedovuDlg.h"
#include "config/ConfigLink.h"
#include "config/ConfigTransfer.h"
#include "config/FieldCodecs.h"
#include "config/FieldTable.h"
#include "config/ParamTable.h"
#include "config/ReadBack.h"
#include "config/UnitTransfer.h"
#include "net/Socket.h"
#include "pages/VantorInfo.h"
#include "pages/VantorPortRouting.h"
#include "pages/VantorPortSettings.h"
#include "pages/VantorWiFi.h"
#include "ui/BackgroundTask.h"
#include "ui/ControlState.h"
#include "ui/MessageBox.h"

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
const QString kSaveCaption = QStringLiteral("Save Configuration");

const std::string& ValueText(int group, int row) { return codec::DecodeText(ParamAt(group, row)->value); }
// A text as the unit holds it: UTF-8, or Windows-1252 bytes from an 8-bit client.
QString WideText(int group, int row) { return QString::fromStdU16String(codec::DecodeUnitText(ValueText(group, row))); }
codec::TextEncoding EncodingOf(int group, int row) { return codec::EncodingOf(ValueText(group, row)); }

// The list entry a row's value selects on its page, -1 for none.
int EntryOf(int group, int row) { return config::EntryOf(config::FieldAt({group, row}), ValueText(group, row)); }

// Stores the value of the list entry a page shows. With no entry selected (text typed into the box, or
// a value from the unit that no entry shows) the row keeps the value it holds and goes back unchanged:
// a stray keystroke must never become a new value for the unit.
void StoreEntry(int group, int row, int entry) {
    if (std::optional<int32_t> value = config::ValueOfEntry(config::FieldAt({group, row}), entry)) {
        SetParamInt(group, row, *value);
    } else {
        KeepParam(group, row);
    }
}

QString Dotted(uint32_t address) { return QString::fromStdString(net::FormatAddress(address)); }

// What the progress dialog says about a step of a transfer.
QString ProgressText(const config::TransferProgress& p) {
    using Step = config::TransferProgress::Step;
    const auto row = [&p](const char* verb) {
        return QStringLiteral("%1 %2 (%3 of %4)")
            .arg(QString::fromUtf8(verb), QString::fromUtf8(config::FieldAt(p.at).label))
            .arg(p.done + 1)
            .arg(p.total);
    };
    switch (p.step) {
    case Step::Connecting: return QStringLiteral("Connecting to %1…").arg(Dotted(p.address));
    case Step::Reading: return row("Reading");
    case Step::Writing: return row("Writing");
    case Step::Committing: return QStringLiteral("Telling Vantor to take over the new values…");
    case Step::Checking: return row("Checking");
    }
    return QString();
}

}  // namespace

ConfigLinkOptions CDuzaziDedovuDlg::TransferOptions(const ui::BackgroundTask& task) const {
    ConfigLinkOptions options = m_linkOptions;
    options.cancel = &task.token();
    return options;
}

config::TransferHooks CDuzaziDedovuDlg::TransferHooksFor(ui::BackgroundTask& task) {
    config::TransferHooks hooks;
    // Shown on the UI thread for the worker; cancelling the transfer closes it.
    hooks.prompt = [this, &task] {
        return ShowMessageBox(this, QString::fromUtf8(kConnectionErrorText), QString::fromUtf8(kConnectionErrorCaption),
                              kConnectionErrorStyle, &task.token().flag());
    };
    hooks.progress = [&task](const config::TransferProgress& p) {
        task.SetStatus(ProgressText(p), p.done, p.total);
        // Once the commit is out the values are the unit's: Cancel can only skip the check.
        if (p.step == config::TransferProgress::Step::Checking) task.SetCancelText(QStringLiteral("Skip Check"));
    };
    return hooks;
}

void CDuzaziDedovuDlg::OnLoadConfiguration() {
    // Steps 1 to 3 run on a worker while the window waits: the connection with its Retry/Cancel box,
    // then the get pass into a copy of the table.
    ui::BackgroundTask task(this, QStringLiteral("Load Configuration"));
    const uint32_t address = m_address;
    config::LoadResult load;
    task.Run([&] { load = config::LoadUnit(address, ParamTableValues(), TransferOptions(task), TransferHooksFor(task)); });
    // Given up at the connection box, or cancelled: everything stays as it was.
    if (!load.connected || load.cancelled) return;
    SetParamTableValues(load.values);
    // Only a complete read reaches the pages: a unit that stopped half-way leaves them as they were.
    if (!load.pass.ok()) {
        ShowMessageBox(this, LoadFailureText(load.pass), QStringLiteral("Load Configuration"), MB_OK | MB_ICONERROR);
        return;
    }
    ShowTableInPages();
    EnableConfigPages(true);
    m_configSource = address;
    ShowMessageBox(this, QStringLiteral("Current configuration has been loaded from Vantor."), kSuccessCaption,
                   MB_OK | MB_ICONEXCLAMATION);
}

void CDuzaziDedovuDlg::ShowTableInPages() {
    DecodeIntoPages();
    m_pInfo->UpdateData(false);
    m_pWiFi->UpdateData(false);
    m_pPortSettings->UpdateData(false);
    m_pPortRouting->UpdateData(false);
    UpdateData(false);
    RememberPagesAsSaved();
}

void CDuzaziDedovuDlg::DecodeIntoPages() {
    m_pWiFi->m_channel = codec::ToInt(ValueText(kWiFi, kChannel));
    m_pWiFi->m_transmissionPower = codec::ToInt(ValueText(kWiFi, kTransPower));
    m_pInfo->m_azEncoderResolution = static_cast<uint32_t>(codec::ToInt(ValueText(kDsc, kAzEncRes)));
    m_pInfo->m_altEncoderResolution = static_cast<uint32_t>(codec::ToInt(ValueText(kDsc, kAltEncRes)));
    m_pInfo->m_serialNumber = WideText(kInfo, kSerialN);
    m_pInfo->m_firmwareVersion = WideText(kInfo, kFwVersion);
    m_pInfo->m_azDriveSignIndex = EntryOf(kDsc, kAzRateSign);
    m_pInfo->m_altDriveSignIndex = EntryOf(kDsc, kAltRateSign);
    m_pWiFi->m_ssid = WideText(kWiFi, kSsid);
    m_pWiFi->m_ssidEncoding = EncodingOf(kWiFi, kSsid);
    m_pWiFi->m_password = WideText(kWiFi, kPassword);
    m_pWiFi->m_passwordEncoding = EncodingOf(kWiFi, kPassword);
    m_pWiFi->m_ipAddress = codec::DecodeIp(ValueText(kWiFi, kIpAddress));
    m_pWiFi->m_ipMask = codec::DecodeIp(ValueText(kWiFi, kIpMask));
    m_pWiFi->m_dhcpIndex = EntryOf(kWiFi, kDhcp);
    m_pWiFi->m_networkTypeIndex = EntryOf(kWiFi, kNType);

    for (int p = 0; p < 3; ++p) {
        for (int f = 0; f < 5; ++f) {
            const int row = p * 5 + f;
            ComboBox& combo = m_pPortSettings->Combo(kSerialPorts[p], kPortFields[f]);
            const int entry = EntryOf(kPorts, row);
            // A list of numbers is searched by the text its entries begin with, and keeps its
            // selection when none does; the other lists take the value as their index.
            if (config::FieldAt({kPorts, row}).codec != config::FieldCodec::ListEntry || entry >= 0)
                combo.SetCurSel(entry);
        }
    }
    for (int n = 0; n < kRoutedPorts; ++n) {
        m_pPortRouting->ConnectCombo(n).SetCurSel(EntryOf(kRouting, 2 * n));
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
    StoreEntry(kDsc, kAzRateSign, m_pInfo->m_azDriveSignIndex);
    StoreEntry(kDsc, kAltRateSign, m_pInfo->m_altDriveSignIndex);
    SetParamInt(kWiFi, kChannel, m_pWiFi->m_channel);
    SetParamInt(kWiFi, kTransPower, m_pWiFi->m_transmissionPower);
    // The page refuses texts the unit cannot take; a refusal here would mean a text slipped past it.
    if (SetParamWideText(kSsid, reinterpret_cast<const char16_t*>(m_pWiFi->m_ssid.utf16()), m_pWiFi->m_ssidEncoding) !=
            0 ||
        SetParamWideText(kPassword, reinterpret_cast<const char16_t*>(m_pWiFi->m_password.utf16()),
                         m_pWiFi->m_passwordEncoding) != 0) {
        ShowMessageBox(this, QStringLiteral("The SSID or password cannot be sent to Vantor."), kSaveCaption,
                       MB_OK | MB_ICONERROR);
        return false;
    }
    SetParamText(kIpAddress, codec::EncodeIp(m_pWiFi->m_ipAddress).c_str());
    SetParamText(kIpMask, codec::EncodeIp(m_pWiFi->m_ipMask).c_str());
    StoreEntry(kWiFi, kDhcp, m_pWiFi->m_dhcpIndex);
    StoreEntry(kWiFi, kNType, m_pWiFi->m_networkTypeIndex);

    for (int p = 0; p < 3; ++p)
        for (int f = 0; f < 5; ++f)
            StoreEntry(kPorts, p * 5 + f, m_pPortSettings->Combo(kSerialPorts[p], kPortFields[f]).GetCurSel());
    for (int n = 0; n < kRoutedPorts; ++n) {
        StoreEntry(kRouting, 2 * n, m_pPortRouting->ConnectCombo(n).GetCurSel());
        SetParamInt(kRouting, 2 * n + 1, m_pPortRouting->m_ports[n].m_tcpPort);
    }
    return true;
}

bool CDuzaziDedovuDlg::ConfirmWritingToAnotherUnit() {
    if (!m_configSource || *m_configSource == m_address) return true;
    const QString text = QStringLiteral("The pages hold the configuration read from the unit at %1, its IP address "
                                        "and Wi-Fi settings included.\n\nWrite this configuration to the unit at %2?")
                             .arg(Dotted(*m_configSource), Dotted(m_address));
    return ShowMessageBox(this, text, kSaveCaption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

void CDuzaziDedovuDlg::OnSaveConfiguration() {
    // A refused field stops the save: its prompt is shown and nothing goes to the unit.
    if (!TakePagesIntoMembers()) return;
    if (!ConfirmWritingToAnotherUnit()) return;
    if (!EncodeFromPages()) return;

    // The connection, the set pass with the commit, and the read-back run on a worker while the
    // window waits.
    ui::BackgroundTask task(this, kSaveCaption);
    const uint32_t address = m_address;
    const std::vector<RowValue> written = ChangedParams();
    config::SaveResult save;
    task.Run([&] { save = config::SaveUnit(address, written, TransferOptions(task), TransferHooksFor(task)); });

    if (save.cancelledBeforeCommit) {
        ShowMessageBox(this, SaveCancelledText(), kSaveCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!save.connected) return;  // given up at the connection box
    if (!save.pass.ok()) {
        ShowMessageBox(this, SaveFailureText(save.pass), kSaveCaption, MB_OK | MB_ICONERROR);
        return;
    }
    // The unit holds this configuration now, as far as it took it.
    m_configSource = address;
    if (!save.check.complete()) {
        RememberPagesAsSaved();
        ShowMessageBox(this, SaveNotCheckedText(save.pass, save.check, save.checkSkipped), kSaveCaption,
                       MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!save.check.mismatches.empty()) {
        SetParamTableValues(save.check.held);
        ShowTableInPages();
        ShowMessageBox(this, SaveNotTakenText(save.check), kSaveCaption, MB_OK | MB_ICONERROR);
        return;
    }
    RememberPagesAsSaved();
    ShowMessageBox(this, QStringLiteral("Current configuration has been saved to Vantor."), kSuccessCaption,
                   MB_OK | MB_ICONEXCLAMATION);
}

QStringList CDuzaziDedovuDlg::PagesState() const {
    QStringList state;
    for (int i = 0; i < 4; ++i) state << ui::ControlState(*m_pages[static_cast<size_t>(i)]);
    return state;
}

void CDuzaziDedovuDlg::RememberPagesAsSaved() { m_savedPagesState = PagesState(); }

bool CDuzaziDedovuDlg::HasUnsavedEdits() const { return PagesState() != m_savedPagesState; }
