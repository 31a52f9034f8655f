// Start-up: the order of its steps, and the socket-startup failure path.
#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/CDuzaziDedovuApp.h"
#include "app/CDuzaziDedovuDlg.h"
#include "support/GuiFixtures.h"
#include "ui/IpAddressWidget.h"

using testing_support::ScriptedMessageBoxes;
using testing_support::SettingsSandbox;

namespace {

// The application's socket start-up reports failure, and its window runner only records that it
// was called.
class NoSocketsApp : public CDuzaziDedovuApp {
public:
    bool windowRan = false;

protected:
    bool SocketInit() override { return false; }
    int RunMainWindow(CDuzaziDedovuDlg&) override {
        windowRan = true;
        return ui::IDCANCEL;
    }
};

TEST(Startup, WithoutSocketsOnlyTheBoxIsShown) {
    SettingsSandbox sandbox;
    ScriptedMessageBoxes& boxes = ScriptedMessageBoxes::Instance();
    boxes.Reset();
    NoSocketsApp app;
    // A failed `InitInstance` still lets `ExitInstance` return 0.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.ExitInstance(), 0);

    // `ScriptedMessageBoxes` records each box instead of showing it; exactly one must appear.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, "Windows sockets initialization failed.");
    EXPECT_EQ(boxes.boxes()[0].style, ui::MB_OK);
    EXPECT_FALSE(app.windowRan);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    // Nothing was read from or written to the settings store; its area was not even named.
    EXPECT_EQ(app.profileAccesses(), 0);
    EXPECT_TRUE(app.registryKey().isEmpty());
    EXPECT_FALSE(QFile::exists(sandbox.file(app.appName())));
}

// Looks at the main window while it runs, then closes it.
class InspectingApp : public CDuzaziDedovuApp {
public:
    QString caption;
    uint32_t shownAddress = 0;
    int runs = 0;

protected:
    // A zero-delay timer owned by the dialog fires inside the base class's event loop. It reads
    // the caption and the shown address, then ends the window with `IDCANCEL`, so `Run` returns
    // without user input.
    int RunMainWindow(CDuzaziDedovuDlg& dlg) override {
        ++runs;
        QTimer::singleShot(0, &dlg, [&] {
            caption = dlg.windowTitle();
            shownAddress = dlg.itemAs<ui::IpAddressWidget>(1000)->address();
            dlg.EndDialog(ui::IDCANCEL);
        });
        return CDuzaziDedovuApp::RunMainWindow(dlg);
    }
};

TEST(Startup, NamesTheSettingsAreaReadsTheVersionAndRunsTheWindowOnce) {
    SettingsSandbox sandbox;
    ScriptedMessageBoxes::Instance().Reset();
    InspectingApp app;
    {
        QSettings stored(QSettings::NativeFormat, QSettings::UserScope, "Local AppWizard-Generated Applications",
                         app.appName());
        stored.setValue("VANTOR_IPADDRESS/IPaddress", static_cast<int>(0x7F000009));
    }
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.registryKey(), "Local AppWizard-Generated Applications");
    EXPECT_EQ(app.m_version, "1.0.0.12") << "this test program carries the program's version block";
    EXPECT_EQ(app.caption, "Vantor Configuration - Quendal - version: 1.0.0.12");
    EXPECT_EQ(app.shownAddress, 0x7F000009u) << "the window read the remembered address";
    EXPECT_EQ(app.runs, 1);
    EXPECT_EQ(ScriptedMessageBoxes::Instance().count(), 0);
}

}  // namespace
