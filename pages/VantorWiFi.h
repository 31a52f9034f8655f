#pragma once
// The "WiFi Settings" page: the unit's network name and password, its own address and mask, DHCP mode,
// network type, channel and transmission power.

#include <QString>

#include <cstdint>

#include "config/FieldCodecs.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"

class VantorWiFi : public ui::Dialog {
    Q_OBJECT
public:
    // Control ids of template 131.
    static constexpr int IDC_IP_ADDRESS = 1007;
    static constexpr int IDC_IP_MASK = 1008;
    static constexpr int IDC_SSID = 1009;
    static constexpr int IDC_PASSWORD = 1010;
    static constexpr int IDC_CHANNEL = 1012;
    static constexpr int IDC_TRANSMISSION_POWER = 1016;
    static constexpr int IDC_NETWORK_TYPE = 1017;
    static constexpr int IDC_DHCP = 1018;

    VantorWiFi();

    // Enables or disables the page's editable controls.
    void EnableControls(bool enable);

    QString m_ssid;
    QString m_password;
    // How the unit holds each text: it goes back the same way, so an unedited text keeps its bytes.
    codec::TextEncoding m_ssidEncoding = codec::TextEncoding::Utf8;
    codec::TextEncoding m_passwordEncoding = codec::TextEncoding::Utf8;
    // Addresses with the first octet in the most significant byte.
    uint32_t m_ipAddress = 0;
    uint32_t m_ipMask = 0;
    // List positions: DHCP 0 "DHCP Disabled", 1 "DHCP Enabled", 2 "DHCP Access Point"; network type
    // 0 infrastructure, 1 "Ad-hoc", 2 "Access Point".
    int32_t m_dhcpIndex = 0;
    int32_t m_networkTypeIndex = 0;
    int32_t m_channel = 0;
    int32_t m_transmissionPower = 0;

protected:
    void DoDataExchange(ui::DataExchange& dx) override;

private:
    ui::Edit m_channelEdit;
    ui::Edit m_transmissionPowerEdit;
    ui::ComboBox m_networkTypeCombo;
    ui::Edit m_ssidEdit;
    ui::Edit m_passwordEdit;
    ui::ComboBox m_dhcpCombo;
    ui::IPAddressCtrl m_ipAddressCtrl;
    ui::IPAddressCtrl m_ipMaskCtrl;
};
