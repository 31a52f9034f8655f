#pragma once
// The "Port Routing" page: for each of the unit's six routed ports, what it is connected to and its
// TCP/IP port number. The connect-to choice has no member: whoever fills or reads the page works on
// the selection of each port's combo box (ConnectCombo).

#include <array>
#include <cstdint>

#include "ui/Controls.h"
#include "ui/Dialog.h"

class VantorPortRouting : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kPortCount = 6;

    struct PortEntry {
        // Its list: "Quendals", "SkyCommander", "ServoCAT", "Configuration", "Port I", "Port II",
        // "USB", "NO Connection", "SkyTracker", "Stellarium".
        ui::ComboBox m_connectCombo;
        int32_t m_tcpPort = 0;
    };

    VantorPortRouting();

    // Enables or disables the six combo boxes, then the six port-number edits.
    void EnableControls(bool enable);

    // The connect-to combo box of port 0 to 5 (bound once the page window exists).
    ui::ComboBox& ConnectCombo(int port) { return m_ports[static_cast<size_t>(port)].m_connectCombo; }
    // Control ids in template 132 of port n's combo box and edit.
    static constexpr int ConnectComboId(int port) { return 1027 + 2 * port; }
    static constexpr int TcpPortEditId(int port) { return 1028 + 2 * port; }

    std::array<PortEntry, kPortCount> m_ports;

protected:
    void DoDataExchange(ui::DataExchange& dx) override;

private:
    std::array<ui::Edit, kPortCount> m_tcpPortEdits;
};
