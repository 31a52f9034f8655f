#include "app/CDuzaziDedovuApp.h"

#include "app/CDuzaziDedovuDlg.h"
#include "net/Socket.h"
#include "res/Resource.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/VersionInfo.h"

CDuzaziDedovuApp::CDuzaziDedovuApp() = default;

bool CDuzaziDedovuApp::SocketInit() { return net::SocketStartup(); }

int CDuzaziDedovuApp::RunMainWindow(CDuzaziDedovuDlg& dlg) { return dlg.DoModal(); }

bool CDuzaziDedovuApp::InitInstance() {
    // Qt's widgets need no registration of control classes before use.
    WinApp::InitInstance();

    if (!SocketInit()) {
        ui::AfxMessageBox(ui::LoadStringResource(res::IDP_SOCKETS_INIT_FAILED), ui::MB_OK);
        return false;
    }

    SetRegistryKey(QStringLiteral("Local AppWizard-Generated Applications"));

    CDuzaziDedovuDlg dlg;
    ReadProductVersion();
    // The window puts the version into its caption while it initialises.
    dlg.m_version = m_version;
    RunMainWindow(dlg);
    return false;
}

int CDuzaziDedovuApp::ExitInstance() { return WinApp::ExitInstance(); }

void CDuzaziDedovuApp::ReadProductVersion() { m_version = ui::ReadProductVersion(); }
