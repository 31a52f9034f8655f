#include "pages/VantorWiFi.h"

#include "ui/DataExchange.h"

using namespace ui;

namespace {

bool HasLineBreakOrNul(const QString& text) {
    for (QChar ch : text)
        if (ch == u'\r' || ch == u'\n' || ch == QChar(0)) return true;
    return false;
}

// Reads a text that goes to the unit as the value of one request. A CR or LF would end that request
// early and start another one on the unit, a NUL would cut it short, and the transfer carries no more
// than kMaxUnitTextChars characters; such a text is refused like any other bad field, and the member
// keeps what it held.
void ExchangeUnitText(DataExchange& dx, int id, QString& member, const QString& lineBreakPrompt) {
    QString text = member;
    DDX_Text(dx, id, text);
    if (!dx.saving() || dx.failed()) return;
    if (HasLineBreakOrNul(text)) {
        dx.Fail(lineBreakPrompt);
        return;
    }
    if (text.toUcs4().size() > VantorWiFi::kMaxUnitTextChars) {
        dx.Fail(PromptForMaxChars(VantorWiFi::kMaxUnitTextChars));
        return;
    }
    member = text;
}

}  // namespace

VantorWiFi::VantorWiFi() : ui::Dialog(131) {}

void VantorWiFi::DoDataExchange(DataExchange& dx) {
    ExchangeUnitText(dx, IDC_SSID, m_ssid,
                     QStringLiteral("The SSID cannot contain line breaks or NUL characters."));
    ExchangeUnitText(dx, IDC_PASSWORD, m_password,
                     QStringLiteral("The password cannot contain line breaks or NUL characters."));
    DDX_IPAddress(dx, IDC_IP_ADDRESS, m_ipAddress);
    DDX_IPAddress(dx, IDC_IP_MASK, m_ipMask);
    DDX_CBIndex(dx, IDC_DHCP, m_dhcpIndex);
    DDX_CBIndex(dx, IDC_NETWORK_TYPE, m_networkTypeIndex);
    DDX_Control(dx, IDC_CHANNEL, m_channelEdit);
    DDX_Control(dx, IDC_TRANSMISSION_POWER, m_transmissionPowerEdit);
    DDX_Control(dx, IDC_NETWORK_TYPE, m_networkTypeCombo);
    DDX_Control(dx, IDC_SSID, m_ssidEdit);
    DDX_Control(dx, IDC_PASSWORD, m_passwordEdit);
    DDX_Control(dx, IDC_IP_ADDRESS, m_ipAddressCtrl);
    DDX_Control(dx, IDC_IP_MASK, m_ipMaskCtrl);
    DDX_Text(dx, IDC_CHANNEL, m_channel);
    DDV_MinMaxInt(dx, m_channel, 0, kMaxChannel);
    DDX_Text(dx, IDC_TRANSMISSION_POWER, m_transmissionPower);
    DDV_MinMaxInt(dx, m_transmissionPower, 0, kMaxTransmissionPower);
    DDX_Control(dx, IDC_DHCP, m_dhcpCombo);
}

void VantorWiFi::EnableControls(bool enable) {
    for (int id : {IDC_CHANNEL, IDC_TRANSMISSION_POWER, IDC_NETWORK_TYPE, IDC_SSID, IDC_PASSWORD, IDC_DHCP,
                   IDC_IP_ADDRESS, IDC_IP_MASK})
        EnableItem(id, enable);
}
