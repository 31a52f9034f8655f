// Renders the main window with each tab selected, and the About box, to PNG files, so anyone can look
// at the layout without a display:  QT_QPA_PLATFORM=offscreen snapshot [--scale N] <folder>
// Each tab is rendered twice: as the program starts (main-*.png), and holding values as a Load
// leaves them (loaded-*.png), with a serial number too long for its place. --scale renders at that
// many device pixels per pixel, as on a high-density screen.
// The settings store is pointed at a temporary folder; nothing connects anywhere.
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "app/CAboutDlg.h"
#include "app/CDuzaziDedovuDlg.h"
#include "pages/VantorInfo.h"
#include "pages/VantorPortRouting.h"
#include "pages/VantorPortSettings.h"
#include "pages/VantorWiFi.h"
#include "ui/VersionInfo.h"
#include "ui/WinApp.h"

namespace {

bool Save(QWidget* w, const QString& file) {
    if (!w->grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

// Values of a unit, put into the pages the way a Load puts them.
void FillAsLoaded(CDuzaziDedovuDlg& dlg) {
    VantorInfo& info = *dlg.m_pInfo;
    info.m_azEncoderResolution = 8192;
    info.m_altEncoderResolution = 8192;
    info.m_serialNumber = QStringLiteral("VTR-2301-04578-ABCDE");
    info.m_firmwareVersion = QStringLiteral("2.4.17-rc3+b1");
    info.m_azDriveSignIndex = 1;
    info.m_altDriveSignIndex = 0;

    VantorWiFi& wifi = *dlg.m_pWiFi;
    wifi.m_ssid = QStringLiteral("Observatory");
    wifi.m_password = QStringLiteral("orion-m42-2024");
    wifi.m_ipAddress = 0xC0A80114;  // 192.168.1.20
    wifi.m_ipMask = 0xFFFFFF00;
    wifi.m_dhcpIndex = 2;
    wifi.m_networkTypeIndex = 2;
    wifi.m_channel = 6;
    wifi.m_transmissionPower = 12;

    const int settings[5] = {4, 1, 0, 0, 2};  // 115200, SkyCommander, 8, 1, Even
    for (SerialPort port : {SerialPort::PortI, SerialPort::PortII, SerialPort::Usb})
        for (int field = 0; field < 5; ++field)
            dlg.m_pPortSettings->Combo(port, static_cast<SerialField>(field)).SetCurSel(settings[field]);

    for (int port = 0; port < VantorPortRouting::kPortCount; ++port) {
        dlg.m_pPortRouting->ConnectCombo(port).SetCurSel((port * 3) % 10);
        dlg.m_pPortRouting->m_ports[static_cast<size_t>(port)].m_tcpPort = 4030 + port;
    }
    for (int i = 0; i < 4; ++i) dlg.m_pages[i]->UpdateData(false);
    dlg.EnableConfigPages(true);
}

}  // namespace

int main(int argc, char** argv) {
    const char* folderArg = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            qputenv("QT_SCALE_FACTOR", argv[++i]);
        } else {
            folderArg = argv[i];
        }
    }
    QApplication qt(argc, argv);
    const QString folder = folderArg ? QString::fromLocal8Bit(folderArg) : QStringLiteral("snapshots");
    QDir().mkpath(folder);

    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    ui::WinApp app(QStringLiteral("DuzaziDedovu"));
    app.SetRegistryKey(QStringLiteral("Local AppWizard-Generated Applications"));

    CDuzaziDedovuDlg dlg;
    dlg.m_version = QStringLiteral("1.0.0.12");
    dlg.Create(dlg.templateId(), nullptr);
    dlg.show();

    static const char* const kNames[] = {"info", "wifi", "port-settings", "port-routing", "align"};
    bool ok = true;
    const auto allTabs = [&](const char* prefix, int tabs) {
        for (int i = 0; i < tabs; ++i) {
            dlg.m_tab.SetCurSel(i);
            dlg.LayoutPages();
            QApplication::processEvents();
            ok &= Save(&dlg, QStringLiteral("%1/%2-%3.png").arg(folder, QString::fromLatin1(prefix), kNames[i]));
        }
    };
    allTabs("main", 5);
    FillAsLoaded(dlg);
    allTabs("loaded", 4);

    CAboutDlg about(&dlg);
    QTimer::singleShot(0, &about, [&] {
        ok &= Save(&about, QStringLiteral("%1/about.png").arg(folder));
        about.EndDialog(ui::IDOK);
    });
    about.DoModal();
    return ok ? 0 : 1;
}
