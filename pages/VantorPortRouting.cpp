#include "pages/VantorPortRouting.h"

#include "config/FieldTable.h"
#include "ui/DataExchange.h"

using namespace ui;

VantorPortRouting::VantorPortRouting() : ui::Dialog(132) {}

void VantorPortRouting::DoDataExchange(DataExchange& dx) {
    for (int n = 0; n < kPortCount; ++n) {
        PortEntry& port = m_ports[static_cast<size_t>(n)];
        DDX_Control(dx, ConnectComboId(n), port.m_connectCombo);
        // The number is signed but checked unsigned, so every negative number lands above the upper
        // bound, which is the largest TCP port: nothing above it reaches the unit.
        static const config::FieldInfo& field = config::Field("PORT 0");
        DDX_Text(dx, TcpPortEditId(n), port.m_tcpPort);
        DDV_MinMaxUInt(dx, static_cast<uint32_t>(port.m_tcpPort), static_cast<uint32_t>(field.min),
                       static_cast<uint32_t>(field.max));
    }
    for (int n = 0; n < kPortCount; ++n) DDX_Control(dx, TcpPortEditId(n), m_tcpPortEdits[static_cast<size_t>(n)]);
}

void VantorPortRouting::EnableControls(bool enable) {
    for (int n = 0; n < kPortCount; ++n) EnableItem(ConnectComboId(n), enable);
    for (int n = 0; n < kPortCount; ++n) EnableItem(TcpPortEditId(n), enable);
}
