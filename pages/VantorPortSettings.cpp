#include "pages/VantorPortSettings.h"

#include "ui/DataExchange.h"

using namespace ui;

namespace {

// The ids do not follow the field order: Port II's baud rate (1024) sits between Port I's data bits
// and stop bits.
constexpr int kComboIds[VantorPortSettings::kPortCount][VantorPortSettings::kFieldCount] = {
    {1021, 1022, 1023, 1025, 1026},  // Port I
    {1024, 1027, 1028, 1029, 1030},  // Port II
    {1031, 1032, 1033, 1034, 1035},  // USB
};

}  // namespace

VantorPortSettings::VantorPortSettings() : ui::Dialog(133) {}

int VantorPortSettings::ComboId(SerialPort port, SerialField field) {
    return kComboIds[static_cast<int>(port)][static_cast<int>(field)];
}

ComboBox& VantorPortSettings::Combo(SerialPort port, SerialField field) {
    return m_combos[static_cast<size_t>(port)][static_cast<size_t>(field)];
}

const ComboBox& VantorPortSettings::Combo(SerialPort port, SerialField field) const {
    return m_combos[static_cast<size_t>(port)][static_cast<size_t>(field)];
}

void VantorPortSettings::DoDataExchange(DataExchange& dx) {
    for (int port = 0; port < kPortCount; ++port)
        for (int field = 0; field < kFieldCount; ++field)
            DDX_Control(dx, kComboIds[port][field], m_combos[port][field]);
}

void VantorPortSettings::EnableControls(bool enable) {
    for (const auto& port : kComboIds)
        for (int id : port) EnableItem(id, enable);
}
