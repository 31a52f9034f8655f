#pragma once
// The "Info / DSC Parameters" page: the unit's serial number and firmware version, and the encoder
// resolution and drive sign of each axis.

#include <QString>

#include <cstdint>

#include "ui/Controls.h"
#include "ui/Dialog.h"

class VantorInfo : public ui::Dialog {
    Q_OBJECT
public:
    // Control ids of template 130.
    static constexpr int IDC_AZ_ENCODER_RESOLUTION = 1004;
    static constexpr int IDC_ALT_ENCODER_RESOLUTION = 1005;
    static constexpr int IDC_SERIAL_NUMBER = 1013;
    static constexpr int IDC_FIRMWARE_VERSION = 1014;
    static constexpr int IDC_AZ_DRIVE_SIGN = 1045;
    static constexpr int IDC_ALT_DRIVE_SIGN = 1046;

    // Encoder resolutions take 128 to 2^31 counts per revolution.

    VantorInfo();

    // Enables or disables the page's editable controls (the two read-only labels stay as they are).
    void EnableControls(bool enable);

    uint32_t m_azEncoderResolution = 0;
    uint32_t m_altEncoderResolution = 0;
    QString m_serialNumber;
    QString m_firmwareVersion;
    // Drive signs as list positions: 0 is the entry "-1", 1 the entry "1".
    int32_t m_azDriveSignIndex = 0;
    int32_t m_altDriveSignIndex = 0;

protected:
    void DoDataExchange(ui::DataExchange& dx) override;

private:
    ui::Edit m_azEncoderResolutionEdit;
    ui::Edit m_altEncoderResolutionEdit;
    ui::ComboBox m_azDriveSignCombo;
    ui::ComboBox m_altDriveSignCombo;
};
