// Times Load Configuration and Save Configuration as the user runs them (the main window's handlers,
// offscreen, message boxes answered at once) against the stand-in unit on 127.0.0.52, with the unit
// answering at once and with 20 ms per reply.
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/CDuzaziDedovuDlg.h"
#include "config/ParamTable.h"
#include "net/Socket.h"
#include "sim/Unit.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

namespace {

constexpr const char* kAddress = "127.0.0.52";

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, so the dialog runs with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    QTemporaryDir settings;
    // User settings go to a temporary folder, so the runs neither read nor change the user's
    // stored settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    ui::WinApp app(QStringLiteral("DuzaziDedovu"));
    app.SetRegistryKey(QStringLiteral("Local AppWizard-Generated Applications"));
    int failures = 0;
    // Every box is answered IDOK at once, so the handlers never wait for a user. Any box whose
    // caption does not start with "Success" counts as a failure and has its text printed.
    ui::SetMessageBoxProvider([&](const ui::MessageBoxRequest& r) {
        if (!r.caption.startsWith("Success")) {
            ++failures;
            std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
        }
        return ui::IDOK;
    });

    std::printf("%-14s %6s %12s %12s\n", "unit latency", "runs", "Load (ms)", "Save (ms)");
    for (int latency : {0, 20}) {
        sim::UnitOptions options;
        options.configLatency = std::chrono::milliseconds(latency);
        sim::Unit unit(options);
        if (!unit.Start(kAddress)) {
            std::fprintf(stderr, "cannot start the stand-in unit: %s\n", unit.error().c_str());
            return 1;
        }
        CDuzaziDedovuDlg dlg;
        dlg.Create(dlg.templateId(), nullptr);
        net::ParseAddress(kAddress, &dlg.m_address);
        dlg.UpdateData(false);
        // With 20 ms per reply each pass is far slower, so fewer runs are made.
        const int runs = latency == 0 ? 50 : 5;
        std::vector<double> load, save;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            dlg.OnLoadConfiguration();
            // Nanoseconds divided by 1e6 give milliseconds.
            load.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            dlg.OnSaveConfiguration();
            save.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("%-14s %6d %12.2f %12.2f\n", (std::to_string(latency) + " ms").c_str(), runs, Median(load),
                    Median(save));
        // The unit stops before the next latency builds a new unit on the same address.
        unit.Stop();
    }
    // The exit status is 1 when any failure box appeared.
    return failures == 0 ? 0 : 1;
}
