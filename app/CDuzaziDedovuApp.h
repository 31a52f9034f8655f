#pragma once
// The application: prepares the process, reads the program's version and runs the main window.

#include <QString>

#include "ui/WinApp.h"

class CDuzaziDedovuDlg;

class CDuzaziDedovuApp : public ui::WinApp {
public:
    CDuzaziDedovuApp();

    // Start-up. Always false: the program ends when the main window has closed (or could not open).
    bool InitInstance() override;
    int ExitInstance() override;
    // Fills m_version from the running executable's version block.
    void ReadProductVersion();

    QString m_version;

protected:
    // Starts sockets for the process. Replaceable so the failure can be shown.
    virtual bool SocketInit();
    // Runs the main window modally.
    virtual int RunMainWindow(CDuzaziDedovuDlg& dlg);
};
