// Load Configuration and Save Configuration from the main window's buttons, against the stand-in unit.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "align/CVantorAlign.h"
#include "app/CDuzaziDedovuDlg.h"
#include "config/FieldTable.h"
#include "config/ParamTable.h"
#include "net/Socket.h"
#include "pages/VantorInfo.h"
#include "pages/VantorPortRouting.h"
#include "pages/VantorPortSettings.h"
#include "pages/VantorWiFi.h"
#include "sim/Unit.h"
#include "support/GuiFixtures.h"
#include "support/Loopback.h"
#include "ui/IpAddressWidget.h"

using namespace ui;
using namespace std::chrono_literals;
using testing_support::GuiTest;

namespace {

const QString kLoaded = "Current configuration has been loaded from Vantor.";
const QString kSaved = "Current configuration has been saved to Vantor.";
const QString kConnectionError = "Could not connecto to Vantor.";

class LoadSaveTest : public GuiTest {
protected:
    // Every test starts from a freshly reset parameter table, so values a previous test loaded or
    // edited do not carry over.
    LoadSaveTest() { ResetParamTable(); }
    ~LoadSaveTest() override {
        // The window is destroyed before the unit is stopped, so it is gone before the unit it
        // talks to.
        dlg.reset();
        if (unit) unit->Stop();
    }

    // Every test that needs a unit calls this first, and some call it again after Stop to get a
    // unit with other options. The assertion ends the test when the unit cannot listen on the test
    // address.
    void StartUnit(sim::UnitOptions options = {}) {
        unit = std::make_unique<sim::Unit>(options);
        ASSERT_TRUE(unit->Start(testing_support::kLoadSaveTestAddress)) << unit->error();
    }
    // Builds and shows a fresh main window. Tests that close a window call this again for the next
    // round, and the old window is released by the reset.
    void Open() {
        dlg = std::make_unique<CDuzaziDedovuDlg>();
        ASSERT_TRUE(dlg->Create(dlg->templateId(), nullptr));
        dlg->show();
        // Point the window at the test's own unit, in the member and in the address control.
        dlg->m_address = testing_support::LoopbackAddress(testing_support::kLoadSaveTestAddress);
        // UpdateData(false) pushes the member into the address control. Without it, Load and Save
        // would read the control's own initial address instead.
        dlg->UpdateData(false);
        // With these short limits, the cases where a unit refuses or stays silent end within about
        // a second.
        dlg->m_linkOptions.connectTimeout = 1s;
        dlg->m_linkOptions.replyTimeout = 300ms;
    }
    // Load and Save go through the buttons, just as a user would press them. Every test below
    // reaches the transfer code only by these clicks.
    void Load() { testing_support::Click(dlg->item(1002)); }
    void Save() { testing_support::Click(dlg->item(1003)); }
    // Keeps only the requests that begin with "set ". rfind with position 0 is a starts-with
    // check, so any other request the unit logged is filtered out.
    std::vector<std::string> Sets() {
        std::vector<std::string> sets;
        for (const std::string& r : unit->ConfigRequests())
            if (r.rfind("set ", 0) == 0) sets.push_back(r);
        return sets;
    }
    VantorInfo* info() { return dlg->m_pInfo; }
    VantorWiFi* wifi() { return dlg->m_pWiFi; }
    VantorPortSettings* ports() { return dlg->m_pPortSettings; }
    VantorPortRouting* routing() { return dlg->m_pPortRouting; }
    // Checks one control on the first page and one on the last page. Before a successful load both
    // are disabled, and a failed or cancelled load leaves them disabled.
    bool PagesEnabled() { return info()->item(1004)->isEnabled() && routing()->item(1038)->isEnabled(); }

    std::unique_ptr<sim::Unit> unit;
    std::unique_ptr<CDuzaziDedovuDlg> dlg;
};

TEST_F(LoadSaveTest, LoadShowsTheUnitsValuesAndEnablesThePages) {
    StartUnit();
    const std::pair<const char*, const char*> values[] = {
        {"SERIALN", "VT-0001"}, {"FWVERSION", "3.1"}, {"AZENCRES", "8192"}, {"ALTENCRES", "-2147483648"},
        {"AZRATESIGN", " 1"}, {"ALTRATESIGN", "-1"}, {"SSID", "Sternwarte"}, {"PASSWORD", "M42 nebula"},
        {"IPADDRESS", "192.168.4.1"}, {"IPMASK", "255.255.255.0"}, {"DHCP", "4"}, {"CHANNEL", "11"},
        {"NTYPE", "0"}, {"TRANSPOWER", "9"}, {"PORTI baudrate", "38400"}, {"PORTI databits", "9"},
        {"PORTI stopbits", "2"}, {"PORTI parity", "2"}, {"PORTI protocol", "3"}, {"USB baudrate", "230400"},
        {"PORTCONNECT 0", "9"}, {"PORT 0", "4030"}, {"PORTCONNECT 5", "3"}, {"PORT 5", "65000"},
    };
    // Seeds the unit before the window opens, so the first Load reads exactly these values.
    for (auto [key, value] : values) ASSERT_TRUE(unit->SetValue(key, value)) << key;
    Open();
    EXPECT_FALSE(PagesEnabled());

    Load();
    // boxes_ holds every message box the window raised. A successful load raises exactly one.
    ASSERT_EQ(boxes_.count(), 1);
    EXPECT_EQ(boxes_.boxes()[0].text, kLoaded);
    EXPECT_EQ(boxes_.boxes()[0].caption, "Success!");
    EXPECT_EQ(boxes_.boxes()[0].style, 0x30u);
    EXPECT_TRUE(PagesEnabled());

    EXPECT_EQ(WindowText(info()->item(1013)), "VT-0001");
    EXPECT_EQ(WindowText(info()->item(1014)), "3.1");
    EXPECT_EQ(WindowText(info()->item(1004)), "8192");
    // The unit's "-2147483648" is shown as the unsigned count 2147483648. That is the same 32-bit
    // pattern, 2^31, read without a sign.
    EXPECT_EQ(WindowText(info()->item(1005)), "2147483648");
    EXPECT_EQ(info()->itemAs<QComboBox>(1045)->currentText(), "1") << "\" 1\" is the positive sign";
    EXPECT_EQ(info()->itemAs<QComboBox>(1046)->currentText(), "-1");
    EXPECT_EQ(WindowText(wifi()->item(1009)), "Sternwarte");
    EXPECT_EQ(WindowText(wifi()->item(1010)), "M42 nebula");
    EXPECT_EQ(wifi()->itemAs<IpAddressWidget>(1007)->address(), 0xC0A80401u);
    EXPECT_EQ(wifi()->itemAs<IpAddressWidget>(1008)->address(), 0xFFFFFF00u);
    EXPECT_EQ(wifi()->itemAs<QComboBox>(1018)->currentText(), "DHCP Access Point");
    EXPECT_EQ(WindowText(wifi()->item(1012)), "11");
    EXPECT_EQ(wifi()->itemAs<QComboBox>(1017)->currentIndex(), 0) << "network type 0 is infrastructure";
    EXPECT_EQ(WindowText(wifi()->item(1016)), "9");
    // These are selection indexes into the field table's lists, whose entries the list test below
    // checks. For example, 38400 baud sits at index 2 and 230400 at index 5.
    EXPECT_EQ(ports()->Combo(SerialPort::PortI, SerialField::BaudRate).GetCurSel(), 2);
    EXPECT_EQ(ports()->Combo(SerialPort::PortI, SerialField::DataBits).GetCurSel(), 1);
    EXPECT_EQ(ports()->Combo(SerialPort::PortI, SerialField::StopBits).GetCurSel(), 1);
    EXPECT_EQ(ports()->Combo(SerialPort::PortI, SerialField::Parity).GetCurSel(), 2);
    EXPECT_EQ(ports()->Combo(SerialPort::PortI, SerialField::Protocol).GetCurSel(), 3);
    EXPECT_EQ(ports()->Combo(SerialPort::Usb, SerialField::BaudRate).GetCurSel(), 5);
    // For PORTCONNECT the unit's number is used directly as the selection index: 9 selects entry
    // 9, and 3 selects entry 3.
    EXPECT_EQ(routing()->ConnectCombo(0).GetCurSel(), 9);
    EXPECT_EQ(routing()->ConnectCombo(5).GetCurSel(), 3);
    EXPECT_EQ(WindowText(routing()->item(1028)), "4030");
    EXPECT_EQ(WindowText(routing()->item(1038)), "65000");
    // The main window's address is shown again, unchanged.
    EXPECT_EQ(dlg->itemAs<IpAddressWidget>(1000)->address(), dlg->m_address);

    // 2^31 counts per revolution, whether the unit writes it signed or not.
    for (const char* cpr : {"2147483648", "-2147483648"}) {
        // Each pass reloads the same window, so the field is overwritten rather than set fresh.
        unit->SetValue("AZENCRES", cpr);
        Load();
        EXPECT_EQ(WindowText(info()->item(1004)), "2147483648") << cpr;
    }

    // Network type 1 is shown as infrastructure too; 4 and 7 as the other two entries.
    for (auto [ntype, index] : {std::pair{"1", 0}, {"4", 1}, {"7", 2}}) {
        unit->SetValue("NTYPE", ntype);
        Load();
        EXPECT_EQ(wifi()->itemAs<QComboBox>(1017)->currentIndex(), index) << ntype;
    }
}

TEST_F(LoadSaveTest, SaveSendsTheThirtyNineRowsThenTheCommitAndReadsBackTheSame) {
    StartUnit();
    Open();
    Load();
    // One edit on each page.
    testing_support::Retype(info()->item(1004), "4096");
    testing_support::Retype(wifi()->item(1009), "Neue Sternwarte");
    ports()->Combo(SerialPort::Usb, SerialField::Parity).SetCurSel(2);
    testing_support::Retype(routing()->item(1032), "5000");
    // Clears the requests the load made, so Sets() sees only the save.
    unit->ClearRequests();
    boxes_.Reset();

    Save();
    ASSERT_EQ(boxes_.count(), 1);
    EXPECT_EQ(boxes_.boxes()[0].text, kSaved);
    EXPECT_EQ(boxes_.boxes()[0].style, 0x30u);
    const std::vector<std::string> sets = Sets();
    // The table has 43 rows, as the progress label "1 of 43" shows. Four of them are read-only,
    // which leaves 39 sets, and the commit makes 40.
    ASSERT_EQ(sets.size(), 40u);
    // Table order, skipping the four rows that are never written, then the commit.
    std::vector<std::string> keys;
    // Rebuilds the expected key order by walking every group and row of the table, in the same
    // order the save walks it.
    for (int g = 0; g < kParamGroupCount; ++g)
        for (int r = 0; r < g_paramGroups[g].count; ++r) keys.push_back(g_paramGroups[g].rows[r].key);
    keys.erase(std::remove_if(keys.begin(), keys.end(), [](const std::string& k) {
                   return k == "SERIALN" || k == "FWVERSION" || k == "MOUNTTYPE" || k == "MOUNTERR";
               }), keys.end());
    ASSERT_EQ(keys.size(), 39u);
    // Each set must start with "set KEY ". The trailing blank keeps a key from matching a longer
    // key that begins with it.
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(sets[i].rfind("set " + keys[i] + " ", 0), 0u) << sets[i];
    EXPECT_EQ(sets.back(), "set CONFIGURE\r");
    EXPECT_EQ(unit->Value("AZENCRES"), "4096");
    EXPECT_EQ(unit->Value("SSID"), "Neue Sternwarte");
    EXPECT_EQ(unit->Value("USB parity"), "2");
    EXPECT_EQ(unit->Value("PORT 2"), "5000");

    // A second load reads back exactly what the pages show.
    auto shown = [&] {
        std::vector<QString> v;
        for (ui::Dialog* page : {static_cast<ui::Dialog*>(info()), static_cast<ui::Dialog*>(wifi()),
                                 static_cast<ui::Dialog*>(ports()), static_cast<ui::Dialog*>(routing())})
            for (auto& [id, w] : page->controls()) {
                if (auto* ip = qobject_cast<IpAddressWidget*>(w)) {
                    v.push_back(QString::number(ip->address()));
                } else if (id >= 0) {
                    v.push_back(WindowText(w));
                }
            }
        return v;
    };
    const std::vector<QString> before = shown();
    Load();
    // If decoding and encoding ever disagreed, the second load would change some control and this
    // comparison would fail.
    EXPECT_EQ(shown(), before);

    // A second save sends the same 39 rows again.
    unit->ClearRequests();
    Save();
    const std::vector<std::string> again = Sets();
    ASSERT_EQ(again.size(), 40u);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(again[i].rfind("set " + keys[i] + " ", 0), 0u);
}

TEST_F(LoadSaveTest, ConnectionRefusedOffersRetryAndCancel) {
    Open();
    // No unit yet: Retry, then Cancel ends the load silently.
    boxes_.Script({IDRETRY, IDCANCEL});
    Load();
    ASSERT_EQ(boxes_.count(), 2);
    for (const auto& box : boxes_.boxes()) {
        EXPECT_EQ(box.text, kConnectionError);
        EXPECT_EQ(box.caption, "Connection Error");
        EXPECT_EQ(box.style, 0x15u);
    }
    // A failed connection leaves the pages disabled.
    EXPECT_FALSE(PagesEnabled());

    // Retry reaches a unit that has come up meanwhile.
    boxes_.Reset();
    boxes_.Script({IDRETRY});
    // While the first error box is up, a unit is started at the address. The scripted Retry then
    // connects, so the second box is the success message.
    boxes_.OnNextBox([this] { StartUnit(); });
    Load();
    ASSERT_EQ(boxes_.count(), 2);
    EXPECT_EQ(boxes_.boxes()[1].text, kLoaded);
    EXPECT_TRUE(PagesEnabled());
}

TEST_F(LoadSaveTest, AUnitThatStopsAnsweringLeavesThePagesAsTheyWere) {
    for (bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "closes" : "falls silent");
        sim::UnitOptions options;
        (closes ? options.configCloseAfter : options.configSilentAfter) = 20;
        StartUnit(options);
        Open();
        boxes_.Reset();
        Load();
        ASSERT_EQ(boxes_.count(), 1);
        EXPECT_TRUE(boxes_.boxes()[0].text.startsWith("The configuration could not be read from Vantor"))
            << boxes_.boxes()[0].text.toStdString();
        EXPECT_EQ(boxes_.boxes()[0].style, MB_OK | MB_ICONERROR);
        EXPECT_FALSE(PagesEnabled());
        // The pages keep their values from before the load: 0 and empty from a fresh window. So a
        // load that fails partway changes none of them.
        EXPECT_EQ(WindowText(info()->item(1004)), "0");
        EXPECT_EQ(WindowText(info()->item(1013)), "");
        EXPECT_EQ(WindowText(wifi()->item(1012)), "0");
        // Each pass builds its own window and unit, so both are torn down here before the next
        // pass.
        dlg.reset();
        unit->Stop();
    }
}

TEST_F(LoadSaveTest, AnUnansweredSetIsReportedAndNothingIsCommitted) {
    StartUnit();
    Open();
    Load();
    // A fresh unit replaces the loaded one. It stays silent after 10 answers, so the save runs
    // into silence while writing.
    unit->Stop();
    sim::UnitOptions options;
    options.configSilentAfter = 10;
    StartUnit(options);
    boxes_.Reset();
    Save();
    ASSERT_EQ(boxes_.count(), 1);
    EXPECT_TRUE(boxes_.boxes()[0].text.startsWith("The configuration was not saved to Vantor"));
    EXPECT_TRUE(boxes_.boxes()[0].text.contains("did not take over"));
    const std::vector<std::string> sets = Sets();
    // Ten sets are answered and the eleventh goes unanswered. Nothing after it is sent, the commit
    // included.
    EXPECT_EQ(sets.size(), 11u) << "the pass stops at the first unanswered set";
    for (const std::string& s : sets) EXPECT_NE(s, "set CONFIGURE\r");
}

TEST_F(LoadSaveTest, AUnitThatCannotBeReadBackLeavesTheSaveUnchecked) {
    sim::UnitOptions options;
    // Answers the 39 sets, takes the commit over and closes unanswered, as a unit that restarts; the
    // read-back then stops after 39 rows as well.
    options.configCloseAfter = 39;
    // The first unit has default options and serves only the load. The save goes to the restarted
    // unit that has the closing behaviour.
    StartUnit();
    Open();
    Load();
    unit->Stop();
    StartUnit(options);
    boxes_.Reset();
    testing_support::Retype(wifi()->item(1009), "Observatorium");
    Save();
    ASSERT_EQ(boxes_.count(), 1);
    const QString text = boxes_.boxes()[0].text;
    EXPECT_TRUE(text.startsWith("The configuration was sent to Vantor and it was told to take them over")) << text;
    EXPECT_TRUE(text.contains("could not be read back to check what the unit kept")) << text;
    EXPECT_EQ(boxes_.boxes()[0].style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(unit->Value("SSID"), "Observatorium") << "the unit took the values all the same";
    // The values went out and the unit took them, even though the check failed, so the edit no
    // longer counts as unsaved.
    EXPECT_FALSE(dlg->HasUnsavedEdits()) << "what the user typed went out";
}

TEST_F(LoadSaveTest, ARefusedFieldStopsTheSaveBeforeAnythingIsSent) {
    StartUnit();
    Open();
    // Straight after start the encoder resolution holds 0, below its range.
    Save();
    ASSERT_EQ(boxes_.count(), 1);
    EXPECT_EQ(boxes_.boxes()[0].text, "Please enter a positive integer between 128 and 2147483648.");
    EXPECT_TRUE(unit->ConfigRequests().empty());
    // The first page already holds the refused field, so the tab stays at 0.
    EXPECT_EQ(dlg->m_tab.GetCurSel(), 0);

    // A failure on a later page brings that page into view.
    Load();
    unit->ClearRequests();
    boxes_.Reset();
    // 15 lies outside the channel range 0 to 14. That field is on the Wi-Fi page, which is tab 1.
    testing_support::Retype(wifi()->item(1012), "15");
    Save();
    ASSERT_EQ(boxes_.count(), 1);
    EXPECT_EQ(boxes_.boxes()[0].text, "Please enter an integer between 0 and 14.");
    EXPECT_EQ(dlg->m_tab.GetCurSel(), 1);
    EXPECT_TRUE(wifi()->isVisible());
    EXPECT_EQ(wifi()->focusWidget(), wifi()->item(1012)) << "the refused field has the focus";
    EXPECT_TRUE(unit->ConfigRequests().empty());
}

TEST_F(LoadSaveTest, CrLfUnitStaysInStep) {
    sim::UnitOptions options;
    // With this option the unit ends its replies with CR LF. The test expects that the extra byte
    // does not push the following replies out of step, so each field still gets its own value.
    options.configCrLf = true;
    StartUnit(options);
    unit->SetValue("SSID", "Sternwarte");
    unit->SetValue("PORT 5", "4035");
    Open();
    Load();
    ASSERT_EQ(boxes_.count(kLoaded), 1);
    EXPECT_EQ(WindowText(wifi()->item(1009)), "Sternwarte");
    EXPECT_EQ(WindowText(routing()->item(1038)), "4035");
    // The serial number is compared with whatever the unit holds by default, which is read through
    // Value.
    EXPECT_EQ(WindowText(info()->item(1013)), QString::fromStdString(*unit->Value("SERIALN")));
}

TEST_F(LoadSaveTest, RepliesThatAreEmptyOrOddDecodeByTheirRules) {
    StartUnit();
    // Every key the unit knows is set to the empty string.
    for (const std::string& key : sim::DeviceConfig::Keys()) unit->SetValue(key, "");
    Open();
    // Selections the empty replies must not disturb.
    ports()->Combo(SerialPort::PortII, SerialField::BaudRate).SetCurSel(3);
    Load();
    ASSERT_EQ(boxes_.count(kLoaded), 1);
    EXPECT_EQ(WindowText(info()->item(1013)), "");
    EXPECT_EQ(WindowText(info()->item(1004)), "0");
    // Empty replies decode to each field's fallback: an empty string for text, 0 for numbers, the
    // "1" entry for a sign, and entry 0 for most lists. PORTI baudrate is the exception and ends
    // up with no selection at all.
    EXPECT_EQ(info()->itemAs<QComboBox>(1045)->currentText(), "1");
    EXPECT_EQ(WindowText(wifi()->item(1009)), "");
    EXPECT_EQ(wifi()->itemAs<QComboBox>(1018)->currentText(), "DHCP Disabled");
    EXPECT_EQ(wifi()->itemAs<QComboBox>(1017)->currentIndex(), 0);
    EXPECT_EQ(WindowText(wifi()->item(1012)), "0");
    EXPECT_EQ(ports()->Combo(SerialPort::PortI, SerialField::Parity).GetCurSel(), 0);
    EXPECT_EQ(ports()->Combo(SerialPort::Usb, SerialField::Protocol).GetCurSel(), 0);
    EXPECT_EQ(ports()->Combo(SerialPort::PortII, SerialField::BaudRate).GetCurSel(), 3);
    EXPECT_EQ(ports()->Combo(SerialPort::PortI, SerialField::BaudRate).GetCurSel(), -1);
    EXPECT_EQ(routing()->ConnectCombo(4).GetCurSel(), 0);
    EXPECT_EQ(WindowText(routing()->item(1036)), "0");

    const struct {
        const char* dhcp;
        int index;
    } dhcp[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", -1}, {"4", 2}, {"-1", -1}};
    for (const auto& c : dhcp) {
        unit->SetValue("DHCP", c.dhcp);
        Load();
        EXPECT_EQ(wifi()->itemAs<QComboBox>(1018)->currentIndex(), c.index) << c.dhcp;
    }
    // A baud-rate text with a trailing blank begins no entry: the combo keeps its entry.
    unit->SetValue("PORTI baudrate", "38400");
    Load();
    // "9600 " with its trailing blank matches no entry, so the selection stays at index 2, the one
    // set by 38400 in the load before.
    unit->SetValue("PORTI baudrate", "9600 ");
    Load();
    EXPECT_EQ(ports()->Combo(SerialPort::PortI, SerialField::BaudRate).GetCurSel(), 2);
}

TEST_F(LoadSaveTest, SaveEncodesEdgeValuesByTheirRules) {
    StartUnit();
    Open();
    Load();
    unit->ClearRequests();
    testing_support::Retype(info()->item(1004), "2147483648");
    wifi()->itemAs<QComboBox>(1018)->setCurrentIndex(1);
    wifi()->itemAs<QComboBox>(1017)->setCurrentIndex(0);
    Save();
    const std::vector<std::string> sets = Sets();
    auto sent = [&](const std::string& request) { return std::count(sets.begin(), sets.end(), request) == 1; };
    // 2147483648 is 2^31. In 32 bits that pattern is the signed value -2147483648, so the save
    // writes it that way.
    EXPECT_TRUE(sent("set AZENCRES -2147483648\r")) << "2^31 goes out as a signed number";
    EXPECT_TRUE(sent("set DHCP 1\r"));
    EXPECT_TRUE(sent("set NTYPE 1\r")) << "the infrastructure entry is written as 1";
    EXPECT_EQ(sets.size(), 40u);
    EXPECT_EQ(sets.back(), "set CONFIGURE\r");
    // The read-back after the commit finds the unit's -2147483648 equal to the page's 2147483648,
    // so no refusal box appears.
    EXPECT_EQ(boxes_.count(kSaved), 1) << "the unit keeps 2^31 as the page shows it";
}

// Load and Save translate values through the field table's lists: each list on the pages must hold
// exactly those entries, in that order.
TEST_F(LoadSaveTest, EveryListOnThePagesIsTheFieldTablesList) {
    Open();
    // Wrapping the raw controls in ComboBox gives them the same count and text access that the
    // port pages' combos have.
    ui::ComboBox azSign, altSign, dhcp, networkType;
    azSign.Attach(info()->item(1045));
    altSign.Attach(info()->item(1046));
    dhcp.Attach(wifi()->item(1018));
    networkType.Attach(wifi()->item(1017));
    std::vector<std::pair<std::string, ui::ComboBox*>> lists = {
        {"AZRATESIGN", &azSign}, {"ALTRATESIGN", &altSign}, {"DHCP", &dhcp}, {"NTYPE", &networkType}};
    const SerialField fields[5] = {SerialField::BaudRate, SerialField::DataBits, SerialField::StopBits,
                                   SerialField::Parity, SerialField::Protocol};
    const SerialPort serial[3] = {SerialPort::PortI, SerialPort::PortII, SerialPort::Usb};
    for (int p = 0; p < 3; ++p)
        for (int f = 0; f < 5; ++f) lists.push_back({ParamAt(3, p * 5 + f)->key, &ports()->Combo(serial[p], fields[f])});
    // The routing rows alternate connection and port number, so the even rows 0, 2, ..., 10 are
    // the six connection keys.
    for (int n = 0; n < 6; ++n) lists.push_back({ParamAt(4, 2 * n)->key, &routing()->ConnectCombo(n)});
    for (auto& [key, combo] : lists) {
        SCOPED_TRACE(key);
        const config::FieldInfo& field = config::Field(key);
        ASSERT_EQ(combo->GetCount(), static_cast<int>(field.entries.size()));
        for (int i = 0; i < combo->GetCount(); ++i) EXPECT_EQ(combo->GetLBText(i), field.entries[static_cast<size_t>(i)]);
    }
}

// A list with no entry selected, because text was typed into its box or because the unit holds a
// value no entry shows, sends its row back exactly as the unit gave it: a stray keystroke must never
// take the unit off its network.
TEST_F(LoadSaveTest, AListWithoutSelectionSendsItsRowBackUnchanged) {
    StartUnit();
    Open();
    struct Case {
        const char* key;
        // When unitValue is null, the case types text into the box. Otherwise the unit is given a
        // value that no entry shows.
        const char* unitValue;  // nullptr: the unit's own value, and text is typed into the box
        QWidget* box;
    };
    const Case cases[] = {
        {"DHCP", nullptr, wifi()->item(1018)},
        {"NTYPE", nullptr, wifi()->item(1017)},
        {"PORTI parity", nullptr, ports()->item(1026)},
        {"PORTII protocol", nullptr, ports()->item(1027)},
        {"USB baudrate", nullptr, ports()->item(1031)},
        {"PORTCONNECT 0", nullptr, routing()->item(1027)},
        {"PORTCONNECT 5", nullptr, routing()->item(1037)},
        {"DHCP", "3", nullptr},
        {"DHCP", "-1", nullptr},
        {"NTYPE", "9", nullptr},
        {"PORTI parity", "7", nullptr},
        {"USB protocol", "5", nullptr},
        {"PORTCONNECT 2", "12", nullptr},
    };
    for (const Case& c : cases) {
        // Labels each case in the trace, either with the value it sets or with "typed into", so a
        // failure names its row.
        SCOPED_TRACE(std::string(c.key) + (c.unitValue ? std::string(" = ") + c.unitValue : " typed into"));
        if (c.unitValue) {
            ASSERT_TRUE(unit->SetValue(c.key, c.unitValue));
        }
        // The unit's value before the load. The save must write back exactly this text.
        const std::string before = *unit->Value(c.key);
        Load();
        if (c.box) {
            auto* combo = qobject_cast<QComboBox*>(c.box);
            // The list must start with a selection, so that the typed "x" is what clears it.
            ASSERT_NE(combo->currentIndex(), -1);
            testing_support::Retype(c.box, "x");
            EXPECT_EQ(combo->currentIndex(), -1);
        }
        unit->ClearRequests();
        boxes_.Reset();
        Save();
        const std::vector<std::string> sets = Sets();
        // The unselected row goes out once, with its earlier value unchanged.
        EXPECT_EQ(std::count(sets.begin(), sets.end(), "set " + std::string(c.key) + " " + before + "\r"), 1);
        EXPECT_EQ(sets.size(), 40u) << "the row still goes out with the other 38";
        EXPECT_EQ(unit->Value(c.key), before);
        EXPECT_EQ(boxes_.count(kSaved), 1);
        // Restores the value, so that a case which changed the unit does not affect the ones after
        // it.
        unit->SetValue(c.key, before);
    }
}

// Texts that are not UTF-8 (Windows-1252 from an 8-bit client) are shown as Windows-1252 and go back
// byte for byte; an edited one goes back in the same encoding.
TEST_F(LoadSaveTest, TextsKeepTheirBytesThroughLoadAndSave) {
    StartUnit();
    std::string ssid, password;
    // The SSID gets the 32 bytes from 0x80 to 0x9F, and the password gets the 96 bytes from 0xA0
    // to 0xFF. None of these bytes is valid UTF-8 on its own.
    for (int b = 0x80; b < 0xA0; ++b) ssid += static_cast<char>(b);
    for (int b = 0xA0; b <= 0xFF; ++b) password += static_cast<char>(b);
    ASSERT_TRUE(unit->SetValue("SSID", ssid));
    ASSERT_TRUE(unit->SetValue("PASSWORD", password));
    Open();
    Load();
    // One character per byte: the 32 SSID bytes become 32 characters, with no replacement
    // characters and no merged sequences.
    EXPECT_EQ(WindowText(wifi()->item(1009)).size(), 32) << "one character per byte";
    EXPECT_TRUE(WindowText(wifi()->item(1009)).startsWith(QStringLiteral("€\u0081‚ƒ")));
    EXPECT_TRUE(WindowText(wifi()->item(1010)).endsWith(QStringLiteral("ýþÿ")));
    unit->ClearRequests();
    Save();
    EXPECT_EQ(boxes_.count(kSaved), 1);
    // Both texts come back byte for byte, even though the pages showed them as decoded characters.
    EXPECT_EQ(unit->Value("SSID"), ssid);
    EXPECT_EQ(unit->Value("PASSWORD"), password);
    const std::vector<std::string> sets = Sets();
    EXPECT_EQ(std::count(sets.begin(), sets.end(), "set SSID " + ssid + "\r"), 1);

    unit->SetValue("SSID", "Caf\xE9");
    Load();
    EXPECT_EQ(WindowText(wifi()->item(1009)), QStringLiteral("Café"));
    // setText puts the non-ASCII text in directly, without a key simulation.
    wifi()->itemAs<QLineEdit>(1009)->setText(QStringLiteral("Café Süd"));  // keys beyond ASCII cannot be typed here
    Save();
    // The literal is split after \xFC. Otherwise the hex escape would also take in the "d".
    EXPECT_EQ(unit->Value("SSID"), "Caf\xE9 S\xFC" "d");
}

// Save checks what the unit kept by reading it back: a value it refused is named in an error box,
// and the pages then show what the unit holds.
TEST_F(LoadSaveTest, AValueTheUnitRefusedIsNamedAndThePagesShowWhatItKeeps) {
    StartUnit();
    Open();
    Load();
    // The unit refuses these two values and keeps its own, and the save then reports them. The
    // SSID is retyped with its loaded value, so it is sent but does not differ.
    testing_support::Retype(routing()->item(1034), "1000");  // the unit takes ports from 1024 on
    testing_support::Retype(wifi()->item(1016), "0");        // and a transmission power from 1
    testing_support::Retype(wifi()->item(1009), "Sternwarte");
    boxes_.Reset();
    Save();
    ASSERT_EQ(boxes_.count(), 1);
    // Only the refused values are listed, each with the value sent and the value kept. The SSID,
    // which the unit took, does not appear.
    EXPECT_EQ(boxes_.boxes()[0].text,
              "Vantor did not take over every value sent:\n\n"
              "Transmission power: sent 0, the unit keeps 12\n"
              "Port 3 TCP port: sent 1000, the unit keeps 4033\n\n"
              "The pages now show the values the unit holds.");
    EXPECT_EQ(boxes_.boxes()[0].style, MB_OK | MB_ICONERROR);
    // The pages are refreshed from the read-back, so they show the unit's 4033 and 12.
    EXPECT_EQ(WindowText(routing()->item(1034)), "4033");
    EXPECT_EQ(WindowText(wifi()->item(1016)), "12");
    EXPECT_EQ(WindowText(wifi()->item(1009)), "Sternwarte") << "what the unit took stays";
    EXPECT_EQ(unit->Value("SSID"), "Sternwarte");
    EXPECT_FALSE(dlg->HasUnsavedEdits()) << "the pages show the unit as it is";
}

// Pages read from one unit are written to another only when the user says so.
TEST_F(LoadSaveTest, SavingToAnotherAddressAsksFirst) {
    StartUnit();
    Open();
    Load();
    // The window now points at a second address, while the pages still hold data read from the
    // first unit.
    const uint32_t other = testing_support::LoopbackAddress(testing_support::kLoadSaveOtherUnitAddress);
    dlg->itemAs<IpAddressWidget>(1000)->setAddress(other);
    boxes_.Reset();
    boxes_.Script({IDNO});
    Save();
    // Answering No stops the save before any connection, so no other box follows.
    ASSERT_EQ(boxes_.count(), 1) << "No sends nothing: no connection, so no connection box either";
    EXPECT_EQ(boxes_.boxes()[0].text,
              "The pages hold the configuration read from the unit at 127.0.0.8, its IP address and Wi-Fi "
              "settings included.\n\nWrite this configuration to the unit at 127.0.0.20?");
    EXPECT_EQ(boxes_.boxes()[0].style, MB_YESNO | MB_ICONEXCLAMATION);

    sim::Unit second;
    ASSERT_TRUE(second.Start(testing_support::kLoadSaveOtherUnitAddress)) << second.error();
    ASSERT_TRUE(unit->SetValue("SSID", "First unit"));
    Load();  // from the address in the window: the second unit now
    // The load came from the second unit, so the pages show its default SSID and not "First unit".
    EXPECT_EQ(WindowText(wifi()->item(1009)), "Vantor");
    testing_support::Retype(wifi()->item(1009), "Second unit");
    boxes_.Reset();
    Save();
    // The pages were read from the unit they are written to, so no question comes first.
    EXPECT_EQ(boxes_.count(kSaved), 1) << "pages read from the unit they go to: no question";
    EXPECT_EQ(second.Value("SSID"), "Second unit");

    dlg->itemAs<IpAddressWidget>(1000)->setAddress(testing_support::LoopbackAddress(testing_support::kLoadSaveTestAddress));
    boxes_.Reset();
    // The pages now come from the second unit but go to the first. So the question is asked again,
    // and Yes lets the save go ahead.
    boxes_.Script({IDYES});
    Save();
    ASSERT_EQ(boxes_.count(), 2);
    EXPECT_EQ(boxes_.boxes()[1].text, kSaved);
    EXPECT_EQ(unit->Value("SSID"), "Second unit");
    second.Stop();
}

// Closing asks only when a page holds an edit not yet saved; No keeps the window and the edit.
TEST_F(LoadSaveTest, ClosingWithUnsavedEditsAsks) {
    StartUnit();
    const QString kDiscard = "The pages hold changes that have not been saved to Vantor.\n\nDiscard them and close?";
    // The three rounds close the window in three ways: Escape in the address control, button 2,
    // and close(). Each way must raise the same question.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        Open();
        auto close = [&] {
            switch (way) {
            case 0: QTest::keyClick(dlg->item(1000), Qt::Key_Escape); break;
            case 1: testing_support::Click(dlg->item(2)); break;
            case 2: dlg->close(); break;
            }
        };
        EXPECT_FALSE(dlg->HasUnsavedEdits());
        Load();
        EXPECT_FALSE(dlg->HasUnsavedEdits());
        testing_support::Retype(routing()->item(1030), "4500");
        EXPECT_TRUE(dlg->HasUnsavedEdits());
        boxes_.Reset();
        boxes_.Script({IDNO});
        close();
        // The question is raised only because the page differs from what was loaded.
        ASSERT_EQ(boxes_.count(kDiscard), 1);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(WindowText(routing()->item(1030)), "4500");

        // Changed back by hand: nothing is pending any more.
        testing_support::Retype(routing()->item(1030), "4031");
        EXPECT_FALSE(dlg->HasUnsavedEdits());
        testing_support::Retype(routing()->item(1030), "4500");
        boxes_.Reset();
        boxes_.Script({IDYES});
        close();
        EXPECT_EQ(boxes_.count(kDiscard), 1);
        EXPECT_FALSE(dlg->isVisible());

        // Saved edits go without a question.
        Open();
        Load();
        testing_support::Retype(routing()->item(1030), "4500");
        // After a save, the saved values become the new reference, so the edit is no longer
        // pending.
        Save();
        boxes_.Reset();
        close();
        EXPECT_EQ(boxes_.count(), 0);
        EXPECT_FALSE(dlg->isVisible());
        // The save left 4500 on the unit. Putting 4031 back lets the next round start from the
        // same value.
        unit->SetValue("PORT 1", "4031");
    }
}

// While a transfer runs the window keeps processing events but takes no input; from 300 ms on a
// progress dialog says what is going on and offers Cancel.
class TransferTest : public LoadSaveTest {
protected:
    QProgressDialog* Progress() {
        // Returns the visible progress dialog under the window, or null while none is showing.
        for (QProgressDialog* d : dlg->findChildren<QProgressDialog*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    // Presses the progress dialog's Cancel once `when` holds for its label, remembering the moment.
    void CancelWhen(std::function<bool(const QString& label)> when) {
        // The poll timer is parented to the window, so it is deleted with the window. It checks
        // every 5 ms and stops after its single click.
        auto* poll = new QTimer(dlg.get());
        QObject::connect(poll, &QTimer::timeout, [this, poll, when] {
            QProgressDialog* progress = Progress();
            if (!progress || !when(progress->labelText())) return;
            // The label and time are recorded before the click, so tests can check which phase was
            // cancelled and how quickly the transfer ended.
            labelAtCancel = progress->labelText();
            cancelledAt = std::chrono::steady_clock::now();
            QPushButton* cancel = progress->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            cancel->click();
            poll->stop();
        });
        poll->start(5);
    }
    QString labelAtCancel;
    std::chrono::steady_clock::time_point cancelledAt{};
};

TEST_F(TransferTest, ALoadFromASilentUnitKeepsTheWindowAliveAndEndsAtCancel) {
    // A unit that takes the connection and never answers.
    const int listener = testing_support::ListenOn(testing_support::kLoadSaveTestAddress, 4070);
    ASSERT_GE(listener, 0);
    Open();
    // Only Cancel can end this load within the test, because the reply wait is far longer.
    dlg->m_linkOptions.replyTimeout = 30s;
    int ticks = 0;
    QTimer ticker;
    // The ticker counts 10 ms ticks only while events are processed. At least 15 ticks means the
    // window kept processing events for about 150 ms or more during Load.
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    CancelWhen([](const QString&) { return true; });
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    Load();
    const auto end = std::chrono::steady_clock::now();

    ASSERT_NE(cancelledAt, std::chrono::steady_clock::time_point{}) << "the progress dialog appeared";
    EXPECT_GE(cancelledAt - start, 300ms) << "not before 300 ms";
    // The load was cancelled while waiting for the first of the 43 reads.
    EXPECT_EQ(labelAtCancel, "Reading Serial number (1 of 43)");
    EXPECT_LT(end - cancelledAt, 100ms) << "Cancel ends the load at once";
    EXPECT_GE(ticks, 15) << "the window went on processing events";
    EXPECT_EQ(boxes_.count(), 0) << "a cancelled load says nothing";
    EXPECT_FALSE(PagesEnabled());
    EXPECT_EQ(WindowText(info()->item(1004)), "0");
    EXPECT_EQ(Progress(), nullptr);

    // The unit's end sees the connection closed.
    const int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    char buffer[256];
    long n;
    while ((n = ::recv(peer, buffer, sizeof buffer, 0)) > 0) {
    }
    EXPECT_EQ(n, 0) << "closed, not left open";
    ::close(peer);
    ::close(listener);
}

TEST_F(TransferTest, TheWindowTakesNoInputWhileATransferRuns) {
    sim::UnitOptions slow;
    slow.configLatency = 10ms;
    StartUnit(slow);
    Open();
    int clicks = 0;
    // Counts the Save button's clicks, which stay at zero while input is blocked.
    QObject::connect(static_cast<QAbstractButton*>(dlg->item(1003)), &QAbstractButton::clicked, [&clicks] { ++clicks; });
    // Halfway through the load the user clicks Save, presses Esc and closes the window.
    QTimer::singleShot(150, dlg.get(), [this] {
        testing_support::Click(dlg->item(1003));
        QTest::keyClick(dlg->item(1000), Qt::Key_Escape);
        dlg->close();
    });
    Load();
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(dlg->isVisible());
    // None of the input took effect: the window is still open, and the only box is the load's
    // success message.
    EXPECT_EQ(boxes_.count(kLoaded), 1);
    EXPECT_EQ(boxes_.count(), 1);
}

TEST_F(TransferTest, CancellingASaveBeforeTheCommitAppliesNothing) {
    StartUnit();
    Open();
    Load();
    unit->Stop();
    sim::UnitOptions slow;
    slow.configLatency = 20ms;
    StartUnit(slow);
    testing_support::Retype(wifi()->item(1009), "Never sent");
    boxes_.Reset();
    // Cancel is pressed during the write phase, before the commit goes out, so the unit applies
    // nothing.
    CancelWhen([](const QString& label) { return label.startsWith("Writing"); });
    Save();
    EXPECT_TRUE(labelAtCancel.startsWith("Writing")) << labelAtCancel;
    const std::vector<std::string> sets = Sets();
    // Fewer than the 39 value rows went out, and the commit was never sent.
    EXPECT_LT(sets.size(), 39u);
    for (const std::string& set : sets) EXPECT_NE(set, "set CONFIGURE\r");
    ASSERT_EQ(boxes_.count(), 1);
    EXPECT_TRUE(boxes_.boxes()[0].text.contains("nothing was applied")) << boxes_.boxes()[0].text;
    // The SSID is still the unit's default, and the page keeps the edit for a later save.
    EXPECT_EQ(unit->Value("SSID"), "Vantor");
    EXPECT_TRUE(dlg->HasUnsavedEdits()) << "the edit is still there to save";
}

TEST_F(TransferTest, CancelAfterTheCommitOnlySkipsTheCheck) {
    StartUnit();
    Open();
    Load();
    unit->Stop();
    sim::UnitOptions slow;
    slow.configLatency = 10ms;
    StartUnit(slow);
    testing_support::Retype(wifi()->item(1009), "Taken over");
    boxes_.Reset();
    // The "Checking" label marks the read-back after the commit. Cancelling there leaves the
    // values the unit has already taken.
    CancelWhen([](const QString& label) { return label.startsWith("Checking"); });
    Save();
    EXPECT_TRUE(labelAtCancel.startsWith("Checking")) << labelAtCancel;
    ASSERT_EQ(boxes_.count(), 1);
    EXPECT_TRUE(boxes_.boxes()[0].text.contains("it accepted the commit")) << boxes_.boxes()[0].text;
    EXPECT_TRUE(boxes_.boxes()[0].text.contains("the check was skipped")) << boxes_.boxes()[0].text;
    EXPECT_EQ(unit->Value("SSID"), "Taken over");
}

}  // namespace
