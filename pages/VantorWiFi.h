#pragma once

#include "ui/Dialog.h"

class VantorWiFi : public ui::Dialog {
    Q_OBJECT
public:
    VantorWiFi();

    // Enables or disables the page's editable controls.
    void EnableControls(bool enable);
};
