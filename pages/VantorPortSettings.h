#pragma once
// The "Port Settings" page: baud rate, protocol, data bits, stop bits and parity of the unit's serial
// ports "Port I", "Port II" and "USB". The page keeps no values of its own: whoever fills or reads it
// works on the selection of each combo box, reached by port and field.

#include <array>

#include "ui/Controls.h"
#include "ui/Dialog.h"

enum class SerialPort { PortI, PortII, Usb };
enum class SerialField { BaudRate, Protocol, DataBits, StopBits, Parity };

class VantorPortSettings : public ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kPortCount = 3;
    static constexpr int kFieldCount = 5;

    VantorPortSettings();

    // Enables or disables the fifteen combo boxes.
    void EnableControls(bool enable);

    // The combo box of one port's field (bound once the page window exists). Its list holds, in order:
    // baud rate "9600" "19200" "38400" "57600" "115200" "230400"; protocol "Quendal" "SkyCommander"
    // "ServoCAT" "SkyTracker"; data bits "8" "9"; stop bits "1" "2"; parity "No" "Odd" "Even".
    ui::ComboBox& Combo(SerialPort port, SerialField field);
    const ui::ComboBox& Combo(SerialPort port, SerialField field) const;
    // The control id of that combo box in template 133.
    static int ComboId(SerialPort port, SerialField field);

protected:
    void DoDataExchange(ui::DataExchange& dx) override;

private:
    // By port, then by field in SerialField order.
    std::array<std::array<ui::ComboBox, kFieldCount>, kPortCount> m_combos;
};
