#include "pages/VantorWiFi.h"

#include "config/FieldTable.h"
#include "ui/DataExchange.h"

using namespace ui;

namespace {

// Reads a text that goes to the unit as the value of one request. A CR or LF would end that request
// early and start another one on the unit, a NUL would cut it short, and the unit takes no more than
// the field's length once encoded; such a text is refused like any other bad field, and the member
// keeps what it held.
void ExchangeUnitText(DataExchange& dx, int id, QString& member, codec::TextEncoding encoding, const char* key) {
    QString text = member;
    DDX_Text(dx, id, text);
    if (!dx.saving() || dx.failed()) return;
    std::optional<std::string> bytes = codec::EncodeUnitTextPreferring(text.toStdU16String(), encoding);
    std::optional<std::string> problem =
        bytes ? config::CheckText(config::Field(key), *bytes) : std::string("This text holds a broken character.");
    if (problem) {
        dx.Fail(QString::fromStdString(*problem));
        return;
    }
    member = text;
}

}  // namespace

VantorWiFi::VantorWiFi() : ui::Dialog(131) {}

void VantorWiFi::DoDataExchange(DataExchange& dx) {
    ExchangeUnitText(dx, IDC_SSID, m_ssid, m_ssidEncoding, "SSID");
    ExchangeUnitText(dx, IDC_PASSWORD, m_password, m_passwordEncoding, "PASSWORD");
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
    static const config::FieldInfo& channel = config::Field("CHANNEL");
    static const config::FieldInfo& power = config::Field("TRANSPOWER");
    DDX_Text(dx, IDC_CHANNEL, m_channel);
    DDV_MinMaxInt(dx, m_channel, static_cast<int32_t>(channel.min), static_cast<int32_t>(channel.max));
    DDX_Text(dx, IDC_TRANSMISSION_POWER, m_transmissionPower);
    DDV_MinMaxInt(dx, m_transmissionPower, static_cast<int32_t>(power.min), static_cast<int32_t>(power.max));
    DDX_Control(dx, IDC_DHCP, m_dhcpCombo);
}

void VantorWiFi::EnableControls(bool enable) {
    for (int id : {IDC_CHANNEL, IDC_TRANSMISSION_POWER, IDC_NETWORK_TYPE, IDC_SSID, IDC_PASSWORD, IDC_DHCP,
                   IDC_IP_ADDRESS, IDC_IP_MASK})
        EnableItem(id, enable);
}
