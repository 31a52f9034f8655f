// The window menu's configuration files: save the pages to a file, open it in a fresh window, and
// files that go between the window and vantorctl both ways.
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <fstream>

#include "app/CDuzaziDedovuDlg.h"
#include "app/ConfigFileCommands.h"
#include "app/ConfigFilePages.h"
#include "app/FileDialogs.h"
#include "cli/RunProgram.h"
#include "config/ConfigFile.h"
#include "config/FieldTable.h"
#include "config/ParamTable.h"
#include "pages/VantorPortRouting.h"
#include "pages/VantorPortSettings.h"
#include "pages/VantorWiFi.h"
#include "sim/Unit.h"
#include "support/GuiFixtures.h"
#include "support/Loopback.h"
#include "support/TempDir.h"

using namespace ui;
using namespace std::chrono_literals;
using testing_support::GuiTest;
using testing_support::kConfigFileWindowTestAddress;

namespace {

// Exposes the protected window-menu accessor and command handler, so the tests can read the menu
// and send its commands directly, as a choice from the menu would.
class MainWindow : public CDuzaziDedovuDlg {
public:
    using CDuzaziDedovuDlg::GetSystemMenu;
    using CDuzaziDedovuDlg::OnSysCommand;
};

// Each test gets a fresh parameter table and a simulated unit at the test's loopback address. The
// file dialog is replaced by a script: answers is a queue of paths handed out in order, and
// dialogs records every request so a test can check whether one was made.
class ConfigFileMenuTest : public GuiTest {
protected:
    ConfigFileMenuTest() {
        ResetParamTable();
        unit = std::make_unique<sim::Unit>();
        // The windows talk to this unit, so a failed start is reported with the unit's own error.
        EXPECT_TRUE(unit->Start(kConfigFileWindowTestAddress)) << unit->error();
        // The file dialog answers from the test's script: a path, or cancel when none is left.
        SetFileDialogProvider([this](const FileDialogRequest& request) {
            dialogs.push_back(request);
            // An empty QString stands for a cancelled dialog; the bad-file test relies on this
            // once its queue is drained.
            if (answers.empty()) return QString();
            const QString path = answers.front();
            answers.erase(answers.begin());
            return path;
        });
    }
    // The provider captures this, so it is removed first; the windows are destroyed before the
    // unit they talk to is stopped.
    ~ConfigFileMenuTest() override {
        SetFileDialogProvider(nullptr);
        windows.clear();
        unit->Stop();
    }

    MainWindow& Open() {
        // Each window is kept alive in windows, so a test can open a second one beside the first.
        windows.push_back(std::make_unique<MainWindow>());
        MainWindow& dlg = *windows.back();
        EXPECT_TRUE(dlg.Create(dlg.templateId(), nullptr));
        dlg.show();
        // m_address is set before UpdateData(false) pushes it into the address control; the short
        // timeouts keep a transfer that gets no answer from stalling the test.
        dlg.m_address = testing_support::LoopbackAddress(kConfigFileWindowTestAddress);
        dlg.UpdateData(false);
        dlg.m_linkOptions.connectTimeout = 1s;
        dlg.m_linkOptions.replyTimeout = 500ms;
        return dlg;
    }
    void Load(MainWindow& dlg) {
        // Control 1002 is Load; exactly one box with the loaded message shows the load finished,
        // and the boxes are cleared so later counts start at zero.
        testing_support::Click(dlg.item(1002));
        ASSERT_EQ(boxes_.count("Current configuration has been loaded from Vantor."), 1);
        boxes_.Reset();
    }
    void SaveToFile(MainWindow& dlg, const std::string& path) {
        // The path is queued before the command runs, because the dialog provider answers from the
        // front of answers when the command asks for a file name.
        answers.push_back(QString::fromStdString(path));
        dlg.OnSysCommand(ConfigFileCommands::IDM_SAVE_CONFIGURATION_FILE, 0);
    }
    void OpenFile(MainWindow& dlg, const std::string& path) {
        // Same order as SaveToFile: the queued path is what the open dialog returns.
        answers.push_back(QString::fromStdString(path));
        dlg.OnSysCommand(ConfigFileCommands::IDM_OPEN_CONFIGURATION_FILE, 0);
    }
    // What every field's control shows.
    static QStringList Fields(MainWindow& dlg) {
        // One "key=shown text" entry per field in config::Fields() order, so two snapshots compare
        // equal only if every control shows the same text.
        QStringList shown;
        for (const config::FieldInfo& field : config::Fields())
            shown << QString::fromUtf8(field.key) + u'=' + config_pages::Shown(config_pages::FieldControl(dlg, field));
        return shown;
    }
    testing_support::ProgramResult Vantorctl(std::vector<std::string> args) {
        // XDG_CONFIG_HOME and HOME point the program at the test's settings and temporary
        // directories, so it sees the settings the test writes there.
        return testing_support::RunProgram(VANTORCTL_PROGRAM, args,
                                           {{"XDG_CONFIG_HOME", settings_.path().toStdString()}, {"HOME", dir.path()}});
    }
    // The most recent box's text, or empty when no box has been shown since the last Reset.
    QString LastBoxText() const { return boxes_.boxes().empty() ? QString() : boxes_.boxes().back().text; }

    // Holds the files the tests write and serves as HOME for vantorctl.
    testing_support::TempDir dir;
    std::unique_ptr<sim::Unit> unit;
    std::vector<std::unique_ptr<MainWindow>> windows;
    std::vector<FileDialogRequest> dialogs;
    std::vector<QString> answers;
};

// Close comes first, then a separator, the two file commands under 0x20 and 0x30, another
// separator, and About under 16.
TEST_F(ConfigFileMenuTest, TheWindowMenuHasBothItemsBeforeAbout) {
    MainWindow& dlg = Open();
    const std::vector<Dialog::MenuItem>& menu = *dlg.GetSystemMenu();
    std::vector<std::pair<UINT, QString>> items;
    for (const auto& item : menu) items.push_back({item.id, item.text});
    // Close's text is taken from the menu itself, so only its id and its place are pinned.
    const std::vector<std::pair<UINT, QString>> expected = {
        {SC_CLOSE, menu.front().text},
        {0, QString()},
        {0x20, QStringLiteral("&Save Configuration to File\u2026")},
        {0x30, QStringLiteral("&Open Configuration File\u2026")},
        {0, QString()},
        {16, QStringLiteral("&About DuzaziDedovu...")},
    };
    EXPECT_EQ(items, expected);
}

TEST_F(ConfigFileMenuTest, SavedPagesOpenInAFreshWindowAndSaveWritesThem) {
    // The SSID holds a lone 0xE9 byte, which is not UTF-8, to check that the bytes pass unchanged
    // through Load, the file and Save; ALTENCRES holds the smallest 32-bit int to check it is
    // carried as text intact.
    ASSERT_TRUE(unit->SetValue("SSID", "Caf\xe9"));  // Windows-1252 from an 8-bit client
    ASSERT_TRUE(unit->SetValue("ALTENCRES", "-2147483648"));
    MainWindow& first = Open();
    Load(first);
    // Edits on the pages go into the file, after their exchange takes them.
    testing_support::Retype(first.m_pWiFi->item(1012), "13");
    // Combo index 5 is expected in the file as 230400 below.
    first.m_pPortSettings->Combo(SerialPort::Usb, SerialField::BaudRate).SetCurSel(5);
    testing_support::Retype(first.m_pPortRouting->item(1034), "5555");
    const std::string path = dir.file("pages.json");
    // Saving checks the page fields first and only then asks the dialog for a path.
    SaveToFile(first, path);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].save);
    // The suggested name carries the serial number that Load read.
    EXPECT_TRUE(dialogs[0].suggestedPath.endsWith(".json"));
    EXPECT_TRUE(dialogs[0].suggestedPath.contains("/vantor-VT-2107-00419-")) << dialogs[0].suggestedPath;
    EXPECT_EQ(LastBoxText(), "The configuration on the pages has been saved to " + QString::fromStdString(path) + ".");
    const config::ConfigFileParse saved = config::ReadConfigFile(path);
    ASSERT_TRUE(saved.ok()) << saved.error;
    EXPECT_EQ(saved.file->value("CHANNEL"), "13");
    EXPECT_EQ(saved.file->value("USB baudrate"), "230400");
    EXPECT_EQ(saved.file->value("PORT 3"), "5555");
    EXPECT_EQ(saved.file->value("SSID"), "Caf\xe9") << "the bytes the unit holds, not a re-encoding";
    EXPECT_EQ(saved.file->value("ALTENCRES"), "-2147483648");
    EXPECT_EQ(saved.file->value("SERIALN"), "VT-2107-00419");
    EXPECT_EQ(saved.file->value("MOUNTERR"), "0.00,0.00,0.00") << "rows no page shows come from the last Load";
    // The request count is pinned to a fixed number, so any request made by the save would show
    // up.
    EXPECT_TRUE(unit->ConfigRequests().size() == 43u) << "saving to a file sends nothing";

    boxes_.Reset();
    // A second window that never loaded from the unit starts without unsaved edits; opening the
    // file fills its pages and marks them as edits for Save to send.
    MainWindow& second = Open();
    EXPECT_FALSE(second.HasUnsavedEdits());
    OpenFile(second, path);
    EXPECT_EQ(Fields(second), Fields(first));
    EXPECT_TRUE(second.HasUnsavedEdits()) << "the pages hold what Save is to write";
    EXPECT_TRUE(second.m_pWiFi->item(1012)->isEnabled()) << "the pages can be edited";
    // Exactly one box, naming each changed field by its label; Dec/Alt drive sign is left out
    // because the fresh window already showed the unit's -1.
    ASSERT_EQ(boxes_.count(), 1);
    // The fresh window's Dec/Alt drive sign already showed -1, as the unit has it.
    EXPECT_TRUE(LastBoxText().contains("\n\nChanged: RA/AZ encoder resolution, Dec/Alt encoder resolution, RA/AZ "
                                       "drive sign, SSID, IP address, IP mask, DHCP, Wi-Fi channel, Network type, "
                                       "Transmission power, Port I baudrate, "))
        << LastBoxText();
    EXPECT_TRUE(LastBoxText().contains(", Port 5 connect to, Port 5 TCP port.\n\nPress \"Save Configuration\""))
        << LastBoxText();

    // Save writes what the file put on the pages, the 8-bit SSID byte for byte.
    ASSERT_TRUE(unit->SetValue("SSID", "Other"));
    // With the SSID above, the unit now differs from the file, so the values it holds after Save
    // can only have come from the pages.
    ASSERT_TRUE(unit->SetValue("CHANNEL", "1"));
    // Control 1003 is Save.
    testing_support::Click(second.item(1003));
    EXPECT_EQ(boxes_.count("Current configuration has been saved to Vantor."), 1) << LastBoxText();
    EXPECT_EQ(unit->Value("SSID"), "Caf\xe9");
    EXPECT_EQ(unit->Value("CHANNEL"), "13");
    EXPECT_EQ(unit->Value("USB baudrate"), "230400");
    EXPECT_EQ(unit->Value("PORT 3"), "5555");
    // A successful Save clears the unsaved-edit mark that opening the file set.
    EXPECT_FALSE(second.HasUnsavedEdits());
}

TEST_F(ConfigFileMenuTest, OpeningTheSameValuesChangesNothingAndSaysSo) {
    MainWindow& dlg = Open();
    Load(dlg);
    const std::string path = dir.file("same.json");
    SaveToFile(dlg, path);
    boxes_.Reset();
    OpenFile(dlg, path);
    // A file equal to the pages leaves HasUnsavedEdits false.
    EXPECT_TRUE(LastBoxText().contains("is what the pages showed; nothing changed")) << LastBoxText();
    EXPECT_FALSE(dlg.HasUnsavedEdits());
}

TEST_F(ConfigFileMenuTest, ARefusedFieldStopsSavingToAFile) {
    MainWindow& dlg = Open();
    Load(dlg);
    // The test expects 99 to be refused by the channel field, so the command stops at that field's
    // prompt before any dialog is shown or file is written.
    testing_support::Retype(dlg.m_pWiFi->item(1012), "99");
    SaveToFile(dlg, dir.file("never.json"));
    EXPECT_TRUE(dialogs.empty()) << "no file name is asked for";
    EXPECT_EQ(boxes_.count(), 1) << "the field's own prompt";
    EXPECT_FALSE(std::ifstream(dir.file("never.json")).good());
}

// A file that is wrong anywhere changes nothing on the pages, and the box says what is wrong.
TEST_F(ConfigFileMenuTest, ABadFileLeavesThePagesAsTheyWere) {
    MainWindow& dlg = Open();
    Load(dlg);
    const std::string good = dir.file("good.json");
    SaveToFile(dlg, good);
    std::ifstream in(good);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Three single edits to a good file: a channel out of range, an unknown format version and an
    // extra key; each must be refused on its own, with the pages left unchanged.
    const std::pair<std::string, std::string> spoil[] = {
        {"\"CHANNEL\": \"6\"", "\"CHANNEL\": \"60\""},
        {"\"version\": 1", "\"version\": 2"},
        {"\"SSID\": \"Vantor\"", "\"SSID\": \"Vantor\", \"SIDS\": \"x\""},
    };
    const QStringList before = Fields(dlg);
    for (const auto& [from, to] : spoil) {
        // Each edit starts from the good text, so the file holds one fault at a time.
        std::string bad = text;
        ASSERT_NE(bad.find(from), std::string::npos) << from;
        bad.replace(bad.find(from), from.size(), to);
        // bad.json is rewritten on every pass.
        std::ofstream(dir.file("bad.json")) << bad;
        boxes_.Reset();
        OpenFile(dlg, dir.file("bad.json"));
        ASSERT_EQ(boxes_.count(), 1) << to;
        EXPECT_TRUE(LastBoxText().startsWith("The file cannot be opened; the pages are as they were.")) << LastBoxText();
        EXPECT_EQ(Fields(dlg), before) << to;
        EXPECT_FALSE(dlg.HasUnsavedEdits());
    }
    // Only the last pass's box is checked for its detail, the unknown key by name.
    EXPECT_TRUE(LastBoxText().contains("unknown key \"SIDS\"")) << LastBoxText();

    boxes_.Reset();
    // answers is empty by now, so the dialog returns an empty path, read as a cancel, and no box
    // follows.
    dlg.OnSysCommand(ConfigFileCommands::IDM_OPEN_CONFIGURATION_FILE, 0);  // the dialog is cancelled
    EXPECT_EQ(boxes_.count(), 0);
}

// A file vantorctl wrote opens in the window, and one the window wrote is what vantorctl restores.
TEST_F(ConfigFileMenuTest, FilesGoBetweenTheWindowAndVantorctl) {
    // NTYPE 4 must show as "Ad-hoc" in the Wi-Fi page's combo 1017 once the backup is opened,
    // which shows the vantorctl file carried it.
    ASSERT_TRUE(unit->SetValue("NTYPE", "4"));
    const std::string backup = dir.file("backup.json");
    // vantorctl writes the backup straight from the unit, with no window open yet.
    testing_support::ProgramResult r = Vantorctl({"-a", kConfigFileWindowTestAddress, "backup", "-o", backup});
    ASSERT_EQ(r.status, 0) << r.err;

    MainWindow& dlg = Open();
    OpenFile(dlg, backup);
    EXPECT_EQ(dlg.m_pWiFi->itemAs<QComboBox>(1017)->currentText(), "Ad-hoc");
    testing_support::Retype(dlg.m_pPortRouting->item(1028), "4100");
    const std::string edited = dir.file("edited.json");
    SaveToFile(dlg, edited);

    // diff exits with 1 when the file differs from the unit and prints one line per change: label,
    // key, unit value and file value; only the edited port differs.
    r = Vantorctl({"-a", kConfigFileWindowTestAddress, "diff", edited});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "Port 0 TCP port (PORT 0): 4030 \xE2\x86\x92 4100\n");
    // restore sends the edited file to the unit, which then holds the new port.
    r = Vantorctl({"-a", kConfigFileWindowTestAddress, "restore", edited});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(unit->Value("PORT 0"), "4100");
}

// vantorctl finds the unit where the window remembers it, and never guesses one.
TEST_F(ConfigFileMenuTest, VantorctlUsesTheAddressTheWindowRemembers) {
    // With no -a and no remembered address, vantorctl exits with 2 and names the option.
    testing_support::ProgramResult r = Vantorctl({"get", "SSID"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no unit given: name one with -a ADDRESS"), std::string::npos) << r.err;

    // The window stores the address as an int in its profile; vantorctl reads it from the shared
    // settings and says which unit it chose.
    app_->WriteProfileInt("VANTOR_IPADDRESS", "IPaddress",
                          static_cast<int>(testing_support::LoopbackAddress(kConfigFileWindowTestAddress)));
    r = Vantorctl({"get", "SSID"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Vantor\n");
    EXPECT_NE(r.err.find("unit 127.0.0.35, the address the window remembers"), std::string::npos) << r.err;

    // A remembered value that is not an address is refused with status 2, not used.
    std::ofstream(settings_.file("DuzaziDedovu").toStdString()) << "[VANTOR_IPADDRESS]\nIPaddress=home\n";
    r = Vantorctl({"get", "SSID"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("is no address"), std::string::npos) << r.err;
}

}  // namespace
