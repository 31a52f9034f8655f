/*
 * Maps entries of the configuration table to the pages, in both directions. Fields are addressed
 * by group and row, and `ParamIndex` turns such an address into a slot of `ParamValues`.
 * `FieldControl` finds the control that shows a field, and `Shown` turns that control into text
 * for before-and-after comparison. `ValuesOnPages` builds a full value set from the pages' members
 * and port combos on top of a base. Callers exchange the pages into their members first.
 * `ShowValuesOnPages` writes the present values into the members and then pushes all four
 * configuration pages to their controls.
 */
#include "app/ConfigFilePages.h"

#include <QComboBox>
#include <QLineEdit>

#include <charconv>

#include "app/CDuzaziDedovuDlg.h"
#include "config/FieldCodecs.h"
#include "pages/VantorInfo.h"
#include "pages/VantorPortRouting.h"
#include "pages/VantorPortSettings.h"
#include "pages/VantorWiFi.h"
#include "ui/IpAddressWidget.h"

namespace config_pages {

namespace {

// Group numbers of the field table; no other group has a control on these pages.
constexpr int kDsc = 1, kWiFi = 2, kPorts = 3, kRouting = 4;
// DSC rows 2 and 3 have no control here; `FieldControl` gives them a zero id.
constexpr int kAzEncRes = 0, kAltEncRes = 1, kAzRateSign = 4, kAltRateSign = 5;
constexpr int kSsid = 0, kPassword = 1, kIpAddress = 2, kIpMask = 3, kDhcp = 4, kChannel = 5, kNType = 6,
              kTransPower = 7;
// The port rows come five to a port, in this field order.
constexpr SerialField kPortFields[5] = {SerialField::BaudRate, SerialField::DataBits, SerialField::StopBits,
                                        SerialField::Parity, SerialField::Protocol};
// Indexed by row / 5, so rows 0–4 belong to port I, rows 5–9 to port II and rows 10–14 to USB.
constexpr SerialPort kSerialPorts[3] = {SerialPort::PortI, SerialPort::PortII, SerialPort::Usb};

// Example: row 7 gives port II (7 / 5 = 1) and the stop-bits combo (7 % 5 = 2).
ui::ComboBox& PortCombo(CDuzaziDedovuDlg& dlg, int row) {
    return dlg.m_pPortSettings->Combo(kSerialPorts[row / 5], kPortFields[row % 5]);
}

// An encoder resolution up to 2^31, which Save writes as the signed -2147483648.
uint32_t Resolution(const std::string& text) {
    // Parsed as a 64-bit value, so both the signed and the unsigned 32-bit forms fit.
    // "-2147483648" becomes 2147483648. Text that does not parse whole, or lies outside
    // INT32_MIN..UINT32_MAX, goes to `codec::ToInt` instead.
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc() && end == text.data() + text.size() && v >= INT32_MIN && v <= UINT32_MAX)
        return static_cast<uint32_t>(v);
    return static_cast<uint32_t>(codec::ToInt(text));
}

// Passes the QString's UTF-16 units without copying. It yields nullopt when a character cannot be
// encoded, and `ValuesOnPages` then reports an error.
std::optional<std::string> Encoded(const QString& text, codec::TextEncoding encoding) {
    return codec::EncodeUnitTextPreferring(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                               static_cast<size_t>(text.size())),
                                           encoding);
}

}  // namespace

QWidget* FieldControl(CDuzaziDedovuDlg& dlg, const config::FieldInfo& field) {
    // Read-only fields and fields that are not on a page have no control, so they are never
    // compared or shown.
    if (!field.writable || !field.onPage) return nullptr;
    const int row = field.at.row;
    switch (field.at.group) {
    case kDsc: {
        const int ids[6] = {VantorInfo::IDC_AZ_ENCODER_RESOLUTION, VantorInfo::IDC_ALT_ENCODER_RESOLUTION, 0, 0,
                            VantorInfo::IDC_AZ_DRIVE_SIGN, VantorInfo::IDC_ALT_DRIVE_SIGN};
        // Rows whose id is zero (DSC rows 2 and 3) give nullptr.
        return ids[row] ? dlg.m_pInfo->item(ids[row]) : nullptr;
    }
    case kWiFi: {
        const int ids[8] = {1009, 1010, 1007, 1008, 1018, 1012, 1017, 1016};
        return dlg.m_pWiFi->item(ids[row]);
    }
    case kPorts: return PortCombo(dlg, row).combo();
    case kRouting:
        // Even routing rows are the connect combo of port row / 2. Odd rows are the edit with id
        // 1028 + row - 1: row 1 gives 1028, row 3 gives 1030.
        return row % 2 == 0 ? static_cast<QWidget*>(dlg.m_pPortRouting->ConnectCombo(row / 2).combo())
                            : dlg.m_pPortRouting->item(1028 + row - 1);
    default: return nullptr;
    }
}

QString Shown(const QWidget* control) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return QString::number(combo->currentIndex()) + u'|' + combo->currentText();
    if (const auto* ip = qobject_cast<const ui::IpAddressWidget*>(control)) return QString::number(ip->address());
    // Null or unknown controls give an empty string, which then always compares equal.
    return {};
}

// `base` is taken by value, and every row not set here keeps its base value. The function returns
// nullopt only when the SSID or password cannot be encoded, and it writes the reason through
// `error`, which must then not be null.
std::optional<ParamValues> ValuesOnPages(CDuzaziDedovuDlg& dlg, ParamValues base, std::string* error) {
    ParamValues& v = base;
    const auto set = [&](int group, int row, std::string text) {
        v[static_cast<size_t>(ParamIndex({group, row}))] = std::move(text);
    };
    const auto setEntry = [&](int group, int row, int entry) {
        // No entry selected: the row keeps what it holds, as Save keeps it.
        if (std::optional<int32_t> value = config::ValueOfEntry(config::FieldAt({group, row}), entry))
            set(group, row, std::to_string(*value));
    };
    // The cast to int32_t makes a resolution of 2^31 print as "-2147483648", which `Resolution`
    // reads back as 2^31.
    const auto number = [](auto n) { return std::to_string(static_cast<int32_t>(n)); };

    set(kDsc, kAzEncRes, number(dlg.m_pInfo->m_azEncoderResolution));
    set(kDsc, kAltEncRes, number(dlg.m_pInfo->m_altEncoderResolution));
    setEntry(kDsc, kAzRateSign, dlg.m_pInfo->m_azDriveSignIndex);
    setEntry(kDsc, kAltRateSign, dlg.m_pInfo->m_altDriveSignIndex);
    const std::optional<std::string> ssid = Encoded(dlg.m_pWiFi->m_ssid, dlg.m_pWiFi->m_ssidEncoding);
    const std::optional<std::string> password = Encoded(dlg.m_pWiFi->m_password, dlg.m_pWiFi->m_passwordEncoding);
    // Both texts are checked before either is stored, and on failure the partly filled copy is
    // dropped.
    if (!ssid || !password) {
        *error = "The SSID or password holds a character that cannot be sent to Vantor.";
        return std::nullopt;
    }
    set(kWiFi, kSsid, *ssid);
    set(kWiFi, kPassword, *password);
    set(kWiFi, kIpAddress, codec::EncodeIp(dlg.m_pWiFi->m_ipAddress));
    set(kWiFi, kIpMask, codec::EncodeIp(dlg.m_pWiFi->m_ipMask));
    setEntry(kWiFi, kDhcp, dlg.m_pWiFi->m_dhcpIndex);
    set(kWiFi, kChannel, number(dlg.m_pWiFi->m_channel));
    setEntry(kWiFi, kNType, dlg.m_pWiFi->m_networkTypeIndex);
    set(kWiFi, kTransPower, number(dlg.m_pWiFi->m_transmissionPower));
    // The port and routing combos are read directly from the controls, not from page members.
    for (int row = 0; row < 15; ++row) setEntry(kPorts, row, PortCombo(dlg, row).GetCurSel());
    for (int n = 0; n < VantorPortRouting::kPortCount; ++n) {
        setEntry(kRouting, 2 * n, dlg.m_pPortRouting->ConnectCombo(n).GetCurSel());
        set(kRouting, 2 * n + 1, number(dlg.m_pPortRouting->m_ports[static_cast<size_t>(n)].m_tcpPort));
    }
    // Only a copy is returned; the table itself is not touched.
    return v;
}

void ShowValuesOnPages(CDuzaziDedovuDlg& dlg, const ParamValues& values) {
    const auto value = [&](int group, int row) -> const std::optional<std::string>& {
        return values[static_cast<size_t>(ParamIndex({group, row}))];
    };
    // Dereferences the value, so it is called only after that value has been checked to be
    // present.
    const auto entry = [&](int group, int row) { return config::EntryOf(config::FieldAt({group, row}), *value(group, row)); };
    VantorInfo& info = *dlg.m_pInfo;
    VantorWiFi& wifi = *dlg.m_pWiFi;

    // A value missing from `values` leaves the member as it was; the same holds for every field
    // below.
    if (value(kDsc, kAzEncRes)) info.m_azEncoderResolution = Resolution(*value(kDsc, kAzEncRes));
    if (value(kDsc, kAltEncRes)) info.m_altEncoderResolution = Resolution(*value(kDsc, kAltEncRes));
    if (value(kDsc, kAzRateSign)) info.m_azDriveSignIndex = entry(kDsc, kAzRateSign);
    if (value(kDsc, kAltRateSign)) info.m_altDriveSignIndex = entry(kDsc, kAltRateSign);
    if (const auto& text = value(kWiFi, kSsid)) {
        // The encoding is kept with the text, so that `ValuesOnPages` can encode it the same way
        // again.
        wifi.m_ssid = QString::fromStdU16String(codec::DecodeUnitText(*text));
        wifi.m_ssidEncoding = codec::EncodingOf(*text);
    }
    if (const auto& text = value(kWiFi, kPassword)) {
        wifi.m_password = QString::fromStdU16String(codec::DecodeUnitText(*text));
        wifi.m_passwordEncoding = codec::EncodingOf(*text);
    }
    if (value(kWiFi, kIpAddress)) wifi.m_ipAddress = codec::DecodeIp(*value(kWiFi, kIpAddress));
    if (value(kWiFi, kIpMask)) wifi.m_ipMask = codec::DecodeIp(*value(kWiFi, kIpMask));
    if (value(kWiFi, kDhcp)) wifi.m_dhcpIndex = entry(kWiFi, kDhcp);
    if (value(kWiFi, kChannel)) wifi.m_channel = codec::ToInt(*value(kWiFi, kChannel));
    if (value(kWiFi, kNType)) wifi.m_networkTypeIndex = entry(kWiFi, kNType);
    if (value(kWiFi, kTransPower)) wifi.m_transmissionPower = codec::ToInt(*value(kWiFi, kTransPower));
    for (int row = 0; row < 15; ++row) {
        if (!value(kPorts, row)) continue;
        // A list of numbers is searched by the text its entries begin with, and keeps its selection
        // when none does; the other lists take the value as their index.
        const int e = entry(kPorts, row);
        // For list entries a negative index means no entry matched, and the combo keeps its
        // selection. For other codecs the index is set even when it is negative.
        if (config::FieldAt({kPorts, row}).codec != config::FieldCodec::ListEntry || e >= 0)
            PortCombo(dlg, row).SetCurSel(e);
    }
    for (int n = 0; n < VantorPortRouting::kPortCount; ++n) {
        if (value(kRouting, 2 * n)) dlg.m_pPortRouting->ConnectCombo(n).SetCurSel(entry(kRouting, 2 * n));
        if (value(kRouting, 2 * n + 1))
            dlg.m_pPortRouting->m_ports[static_cast<size_t>(n)].m_tcpPort = codec::ToInt(*value(kRouting, 2 * n + 1));
    }
    // Must come after all members are set; it is the only step that changes what the four pages
    // display.
    info.UpdateData(false);
    wifi.UpdateData(false);
    dlg.m_pPortSettings->UpdateData(false);
    dlg.m_pPortRouting->UpdateData(false);
}

}  // namespace config_pages
