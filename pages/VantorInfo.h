#pragma once

#include "ui/Dialog.h"

class VantorInfo : public ui::Dialog {
    Q_OBJECT
public:
    VantorInfo();

    // Enables or disables the page's editable controls.
    void EnableControls(bool enable);
};
