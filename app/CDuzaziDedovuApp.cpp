#include "app/CDuzaziDedovuApp.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "app/CDuzaziDedovuDlg.h"
#include "net/Socket.h"
#include "res/Resource.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/VersionInfo.h"

CDuzaziDedovuApp::CDuzaziDedovuApp() = default;

std::optional<int> CDuzaziDedovuApp::HandleCommandLine(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Reads, edits and saves the configuration of a Vantor digital-setting-circles unit over the network,\n"
        "and aligns the telescope with it. The unit's address is typed in the window and remembered."));
    // Our own options rather than addHelpOption(): its --help-all would list Qt's window-system options,
    // which this program does not take (Qt's environment variables do the same job).
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and end."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Print the program's version and end."));
    parser.addOption(help);
    parser.addOption(version);
    // "-platform" reads as one unknown option, not as the letters p, l, a, ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const bool parsed = parser.parse(arguments);
    const bool stray = parsed && !parser.positionalArguments().isEmpty();
    if (parsed && !stray && !parser.isSet(help) && !parser.isSet(version)) return std::nullopt;

    // Only to print: the texts below name the program by its executable, as the usage line must.
    int coreArgc = argc;
    QCoreApplication core(coreArgc, argv);
    const QString name = QCoreApplication::applicationName();
    if (!parsed || stray) {
        const QString error = parsed ? QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first())
                                     : parser.errorText();
        std::fprintf(stderr, "%s: %s\nUsage: %s [--help] [--version]\nTry '%s --help' for more information.\n",
                     qPrintable(name), qPrintable(error), qPrintable(name), qPrintable(name));
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
    } else {
        // The same text the window's caption shows after " - version: ".
        std::fputs(qPrintable(QStringLiteral("%1 %2\n").arg(name, ui::ReadProductVersion())), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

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
