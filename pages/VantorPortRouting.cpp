#include "pages/VantorPortRouting.h"

#include "ui/DataExchange.h"

using namespace ui;

VantorPortRouting::VantorPortRouting() : ui::Dialog(132) {}

void VantorPortRouting::DoDataExchange(DataExchange& dx) {
    for (int n = 0; n < kPortCount; ++n) {
        PortEntry& port = m_ports[static_cast<size_t>(n)];
        DDX_Control(dx, ConnectComboId(n), port.m_connectCombo);
        DDX_Text(dx, TcpPortEditId(n), port.m_tcpPort);
        // The number is signed but checked unsigned, so negative numbers land above the upper bound,
        // all except -2147483648, whose bits equal the bound itself: refuse that one too, with the
        // prompt the other negative numbers get.
        DDV_MinMaxUInt(dx, static_cast<uint32_t>(port.m_tcpPort), kMinTcpPort, kMaxTcpPort);
        if (dx.saving() && !dx.failed() && port.m_tcpPort < 0)
            dx.Fail(PromptForPositiveIntegerBetween(kMinTcpPort, kMaxTcpPort));
    }
    for (int n = 0; n < kPortCount; ++n) DDX_Control(dx, TcpPortEditId(n), m_tcpPortEdits[static_cast<size_t>(n)]);
}

void VantorPortRouting::EnableControls(bool enable) {
    for (int n = 0; n < kPortCount; ++n) EnableItem(ConnectComboId(n), enable);
    for (int n = 0; n < kPortCount; ++n) EnableItem(TcpPortEditId(n), enable);
}
