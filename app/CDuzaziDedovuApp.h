#pragma once
// The application: prepares the process, reads the program's version and runs the main window.

#include <QString>

#include <optional>

#include "ui/WinApp.h"

class CDuzaziDedovuDlg;

class CDuzaziDedovuApp : public ui::WinApp {
public:
    CDuzaziDedovuApp();

    // The command line, read before any window system is reached so that --help and --version answer
    // without a display. Empty: run the window. Otherwise the program prints what was asked (or, for
    // any other argument, a usage line on stderr) and ends with the returned status: 0, or 2 for a
    // refused argument.
    static std::optional<int> HandleCommandLine(int argc, char** argv);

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
