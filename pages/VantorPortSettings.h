#pragma once

#include "ui/Dialog.h"

class VantorPortSettings : public ui::Dialog {
    Q_OBJECT
public:
    VantorPortSettings();

    // Enables or disables the page's editable controls.
    void EnableControls(bool enable);
};
