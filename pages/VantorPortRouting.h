#pragma once

#include "ui/Dialog.h"

class VantorPortRouting : public ui::Dialog {
    Q_OBJECT
public:
    VantorPortRouting();

    // Enables or disables the page's editable controls.
    void EnableControls(bool enable);
};
