// The Port Routing page: six connect-to boxes and six TCP/IP port numbers; the port numbers' range
// check, where a read stops, and boxes that read only their selection.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include "pages/PageFixture.h"
#include "pages/VantorPortRouting.h"
#include "ui/WinTypes.h"

using namespace pages_test;

namespace {

// The prompt for any whole number outside 128 to 65535, negatives included; text that parses as a
// whole number gets this one rather than kWholeNumberPrompt.
const QString kRangePrompt = QStringLiteral("Please enter a positive integer between 128 and 65535.");
// The prompt for text that does not parse as a whole number at all: empty, letters, or beyond a
// signed 32-bit value.
const QString kWholeNumberPrompt = QStringLiteral("Please enter an integer.");
constexpr int kPorts = VantorPortRouting::kPortCount;

class VantorPortRoutingTest : public PageTest {
protected:
    // The page under test, reached through the dialog that PageTest holds in dlg.
    VantorPortRouting& page() { return *dlg->m_pPortRouting; }
    // Fills the TCP port edits in the order given, starting at port 0; a shorter list leaves the
    // later edits as they were.
    void SetPortTexts(std::initializer_list<const char*> texts) {
        int n = 0;
        for (const char* t : texts) SetText(page(), VantorPortRouting::TcpPortEditId(n++), t);
    }
    // Marks each member with 1000 plus its index, so a test can tell which members a read reached;
    // port 3 holds 1003 until a read writes it.
    void MarkPorts() {
        for (int n = 0; n < kPorts; ++n) page().m_ports[n].m_tcpPort = 1000 + n;
    }
};

TEST_F(VantorPortRoutingTest, BeforeAnyLoadCombosAreEmptyAndPortsZero) {
    EXPECT_EQ(page().metaObject()->className(), std::string("VantorPortRouting"));
    std::vector<int> editable;
    for (int n = 0; n < kPorts; ++n) {
        SCOPED_TRACE(n);
        // Port n's ids come in pairs: the combo at 1027 + 2n and its edit just after it, so port 5
        // has 1037 and 1038.
        const int comboId = 1027 + 2 * n;
        const int editId = 1028 + 2 * n;
        EXPECT_EQ(VantorPortRouting::ConnectComboId(n), comboId);
        EXPECT_EQ(VantorPortRouting::TcpPortEditId(n), editId);
        EXPECT_EQ(page().ConnectCombo(n).widget(), page().item(comboId));
        // CB_ERR here means that no entry is selected.
        EXPECT_EQ(page().ConnectCombo(n).GetCurSel(), ui::CB_ERR);
        EXPECT_EQ(Text(page(), comboId), "");
        // The edit shows "0" because every member starts at zero before any load.
        EXPECT_EQ(Text(page(), editId), "0");
        EXPECT_EQ(page().m_ports[n].m_tcpPort, 0);
        // The page's own list, which is not the unit's list of names.
        EXPECT_EQ(Entries(page(), comboId), Strings({"Quendals", "SkyCommander", "ServoCAT", "Configuration", "Port I",
                                                     "Port II", "USB", "NO Connection", "SkyTracker", "Stellarium"}));
        EXPECT_TRUE(page().itemAs<QComboBox>(comboId)->isEditable());
    }
    // These are the six combo and edit pairs, and none of them is editable until
    // EnableControls(true) runs.
    ExpectEditableControls(page(), {1027, 1028, 1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038}, false);
    EXPECT_EQ(ControlsOutsidePage(page()), std::vector<std::string>{});
}

TEST_F(VantorPortRoutingTest, EnableControlsActsOnCombosAndEdits) {
    const std::initializer_list<int> editable = {1027, 1028, 1029, 1030, 1031, 1032,
                                                 1033, 1034, 1035, 1036, 1037, 1038};
    page().EnableControls(true);
    ExpectEditableControls(page(), editable, true);
    page().EnableControls(false);
    ExpectEditableControls(page(), editable, false);
}

TEST_F(VantorPortRoutingTest, ReadingStraightAfterStartUpFailsAtPortZero) {
    SetPortTexts({"0", "4030", "4031", "4032", "4033", "4034"});
    MarkPorts();
    // Port 0's "0" is below 128, so the read stops at the first port; the 0 still reaches
    // m_ports[0], while ports 1 to 5 keep their marks.
    EXPECT_FALSE(page().UpdateData(true));
    EXPECT_EQ(Prompts(), std::vector<QString>{kRangePrompt});
    EXPECT_EQ(page().m_ports[0].m_tcpPort, 0);
    for (int n = 1; n < kPorts; ++n) EXPECT_EQ(page().m_ports[n].m_tcpPort, 1000 + n) << "port " << n;
}

TEST_F(VantorPortRoutingTest, PortNumberRange) {
    struct Case {
        const char* text;
        QString prompt;  // empty: accepted
        int32_t after;   // the member afterwards (1000 when left as it was)
    } cases[] = {
        {"128", "", 128},
        {"4060", "", 4060},
        {"65535", "", 65535},
        {"65536", kRangePrompt, 65536},  // no TCP port is above 65535
        {"70000", kRangePrompt, 70000},
        {"2147483647", kRangePrompt, 2147483647},
        {"127", kRangePrompt, 127},
        {"80", kRangePrompt, 80},
        {"0", kRangePrompt, 0},
        {"-1", kRangePrompt, -1},  // the range prompt, not the whole-number one
        {"-128", kRangePrompt, -128},
        // Its bits read unsigned equal the upper bound, yet it is no port number.
        {"-2147483648", kRangePrompt, INT32_MIN},
        {"2147483648", kWholeNumberPrompt, 1000},  // beyond a signed 32-bit number
        {"", kWholeNumberPrompt, 1000},
        {"port", kWholeNumberPrompt, 1000},
    };
    EnablePages();
    ShowTab(kPortRoutingTab);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        boxes_.Reset();
        // Port 1 starts at 1, a value no successful read could leave behind. After a failure it
        // stays 1, proving the later ports were not read; after a success it becomes 4001.
        page().m_ports[0].m_tcpPort = 1000;
        page().m_ports[1].m_tcpPort = 1;
        SetPortTexts({c.text, "4001", "4002", "4003", "4004", "4005"});
        EXPECT_EQ(page().UpdateData(true), c.prompt.isEmpty());
        // A number that parses but falls out of range is still written to the member before the
        // prompt; only text that does not parse leaves the 1000.
        EXPECT_EQ(page().m_ports[0].m_tcpPort, c.after);
        if (c.prompt.isEmpty()) {
            EXPECT_EQ(boxes_.count(), 0);
            EXPECT_EQ(page().m_ports[1].m_tcpPort, 4001);
            continue;
        }
        EXPECT_EQ(Prompts(), std::vector<QString>{c.prompt});
        EXPECT_EQ(page().m_ports[1].m_tcpPort, 1) << "later ports are not read";
        auto* edit = page().itemAs<QLineEdit>(VantorPortRouting::TcpPortEditId(0));
        // After a refusal the failing edit holds the focus with all of its text selected.
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), edit->text());
    }
}

TEST_F(VantorPortRoutingTest, AFailureAtOnePortLeavesTheLaterPortsAndEveryChoiceAlone) {
    for (int failing = 0; failing < kPorts; ++failing) {
        SCOPED_TRACE(failing);
        boxes_.Reset();
        MarkPorts();
        for (int n = 0; n < kPorts; ++n) {
            // Each combo gets its own index, so the later check can show that no read moved any
            // selection.
            page().ConnectCombo(n).SetCurSel(n);
            SetText(page(), VantorPortRouting::TcpPortEditId(n), n == failing ? "-5" : QString::number(4000 + n));
        }
        EXPECT_FALSE(page().UpdateData(true));
        EXPECT_EQ(boxes_.count(), 1);
        for (int n = 0; n < kPorts; ++n) {
            // With failing = 2, ports 0 and 1 hold 4000 and 4001, port 2 holds the parsed -5, and
            // ports 3 to 5 keep 1003 to 1005.
            const int32_t expected = n < failing ? 4000 + n : n == failing ? -5 : 1000 + n;
            EXPECT_EQ(page().m_ports[n].m_tcpPort, expected) << "port " << n;
            EXPECT_EQ(page().ConnectCombo(n).GetCurSel(), n) << "port " << n;
        }
    }
}

TEST_F(VantorPortRoutingTest, ConnectBoxesReadTheirSelectionOnly) {
    EnablePages();
    ShowTab(kPortRoutingTab);
    SetPortTexts({"4000", "4001", "4002", "4003", "4004", "4005"});
    ui::ComboBox& box = page().ConnectCombo(2);
    struct Case {
        const char* typed;  // nullptr: pick entry `pick`
        int pick;
        int expected;
    } cases[] = {
        {nullptr, 9, 9},  // "Stellarium"
        {nullptr, 0, 0},  // "Quendals"
        {"Quendal", 0, -1},
        {"Port", 0, -1},
        {"7", 0, -1},
        {"no connection", 0, 7},  // the full text of an entry is a choice of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : std::to_string(c.pick));
        // Typed cases first select entry 3, so a read that kept the old selection would show 3
        // instead of the expected -1 or 7.
        box.SetCurSel(c.typed ? 3 : c.pick);
        if (c.typed) testing_support::Retype(box.widget(), c.typed);
        // Reading the combos never fails, so every case must succeed whatever was typed.
        ASSERT_TRUE(page().UpdateData(true));
        // A prefix or a number selects nothing (-1); a full entry text matches regardless of case,
        // so "no connection" selects entry 7, "NO Connection".
        EXPECT_EQ(box.GetCurSel(), c.expected);
    }
    // Selecting by index from outside: an index beyond the list leaves the box empty.
    box.SetCurSel(10);
    EXPECT_EQ(box.GetCurSel(), ui::CB_ERR);
    EXPECT_EQ(Text(page(), VantorPortRouting::ConnectComboId(2)), "");
}

}  // namespace
