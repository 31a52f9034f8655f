/*
 * Binds the controls of the Info / DSC Parameters page to its members through data exchange, and
 * checks both encoder resolutions against the bounds of their fields.
 */
#include "pages/VantorInfo.h"

#include "config/FieldTable.h"
#include "ui/DataExchange.h"

using namespace ui;

VantorInfo::VantorInfo() : ui::Dialog(130) {}

void VantorInfo::DoDataExchange(DataExchange& dx) {
    // Looked up once, on the first exchange, and kept for the rest of the process.
    static const config::FieldInfo& az = config::Field("AZENCRES");
    static const config::FieldInfo& alt = config::Field("ALTENCRES");
    DDX_Text(dx, IDC_AZ_ENCODER_RESOLUTION, m_azEncoderResolution);
    // Each check follows the exchange of the value it tests, so it sees the number just read from
    // the edit.
    DDV_MinMaxUInt(dx, m_azEncoderResolution, static_cast<uint32_t>(az.min), static_cast<uint32_t>(az.max));
    DDX_Text(dx, IDC_ALT_ENCODER_RESOLUTION, m_altEncoderResolution);
    DDV_MinMaxUInt(dx, m_altEncoderResolution, static_cast<uint32_t>(alt.min), static_cast<uint32_t>(alt.max));
    DDX_Text(dx, IDC_SERIAL_NUMBER, m_serialNumber);
    DDX_Text(dx, IDC_FIRMWARE_VERSION, m_firmwareVersion);
    DDX_Control(dx, IDC_AZ_ENCODER_RESOLUTION, m_azEncoderResolutionEdit);
    DDX_Control(dx, IDC_ALT_ENCODER_RESOLUTION, m_altEncoderResolutionEdit);
    DDX_CBIndex(dx, IDC_AZ_DRIVE_SIGN, m_azDriveSignIndex);
    DDX_CBIndex(dx, IDC_ALT_DRIVE_SIGN, m_altDriveSignIndex);
    DDX_Control(dx, IDC_AZ_DRIVE_SIGN, m_azDriveSignCombo);
    DDX_Control(dx, IDC_ALT_DRIVE_SIGN, m_altDriveSignCombo);
}

void VantorInfo::EnableControls(bool enable) {
    // The serial number and firmware version are left out, so they keep whatever enabled state
    // they have.
    for (int id : {IDC_AZ_ENCODER_RESOLUTION, IDC_ALT_ENCODER_RESOLUTION, IDC_AZ_DRIVE_SIGN, IDC_ALT_DRIVE_SIGN})
        EnableItem(id, enable);
}
