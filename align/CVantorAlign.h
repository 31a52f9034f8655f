#pragma once

#include <cstdint>

#include "ui/Dialog.h"

class CVantorAlign : public ui::Dialog {
    Q_OBJECT
public:
    CVantorAlign();

    // The device address the alignment link connects to; written by the main window.
    uint32_t m_address = 0;
};
