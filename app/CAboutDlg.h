#pragma once

#include "ui/Dialog.h"

// The About box.
class CAboutDlg : public ui::Dialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* owner = nullptr);
};
