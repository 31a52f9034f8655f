// Renders the main window with each tab selected, and the About box, to PNG files, so anyone can look
// at the layout without a display:  QT_QPA_PLATFORM=offscreen snapshot <folder>
// The settings store is pointed at a temporary folder; nothing connects anywhere.
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include "app/CAboutDlg.h"
#include "app/CDuzaziDedovuDlg.h"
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

}  // namespace

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("snapshots");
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
    for (int i = 0; i < 5; ++i) {
        dlg.m_tab.SetCurSel(i);
        dlg.LayoutPages();
        QApplication::processEvents();
        ok &= Save(&dlg, QStringLiteral("%1/main-%2.png").arg(folder, kNames[i]));
    }

    CAboutDlg about(&dlg);
    QTimer::singleShot(0, &about, [&] {
        ok &= Save(&about, QStringLiteral("%1/about.png").arg(folder));
        about.EndDialog(ui::IDOK);
    });
    about.DoModal();
    return ok ? 0 : 1;
}
