// The IP-address control and the combo-box operations the pages rely on.
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "support/GuiFixtures.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/IpAddressWidget.h"

using namespace ui;
using testing_support::GuiTest;

namespace {

// 0xA9FE0101 splits into one byte per field from the top: 0xA9 is 169 in field 0 and 0x01 is 1 in
// field 3. Clearing field 1 removes its 0xFE byte, giving 0xA9000101, because a blank field counts
// as 0; nonBlankFields drops to 3.
TEST(IpAddressWidget, HoldsFourOctetsFirstInTheTopByte) {
    IpAddressWidget ip;
    ip.setAddress(0xA9FE0101);
    EXPECT_EQ(ip.field(0)->text(), "169");
    EXPECT_EQ(ip.field(3)->text(), "1");
    EXPECT_EQ(ip.address(), 0xA9FE0101u);
    EXPECT_EQ(ip.nonBlankFields(), 4);

    ip.field(1)->clear();
    EXPECT_EQ(ip.address(), 0xA9000101u);
    EXPECT_EQ(ip.nonBlankFields(), 3);
    ip.clear();
    EXPECT_EQ(ip.address(), 0u);
    EXPECT_EQ(ip.nonBlankFields(), 0);
}

TEST(IpAddressWidget, ReportsEachFieldTheUserChanges) {
    IpAddressWidget ip;
    ip.show();
    ip.setAddress(0xA9FE0101);
    QSignalSpy spy(&ip, &IpAddressWidget::fieldChanged);
    ip.setAddress(0x01020304);  // set by the program: no report
    EXPECT_EQ(spy.count(), 0);

    ip.field(2)->setFocus();
    ip.field(2)->selectAll();
    QTest::keyClicks(ip.field(2), "20");
    // Typing "20" over the selection emits once per keystroke, first 2 and then 20. The last
    // signal carries field index 2 and value 20.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.last().at(0).toInt(), 2);
    EXPECT_EQ(spy.last().at(1).toInt(), 20);

    // Octets stop at 255: a third digit that would pass it is not taken.
    ip.field(0)->selectAll();
    QTest::keyClicks(ip.field(0), "30");
    // After "30", a "9" would make 309, which is past 255, so the keystroke is dropped and the
    // text stays "30".
    QTest::keyClicks(ip.field(0), "9");
    EXPECT_EQ(ip.field(0)->text(), "30");

    // A blank field reports 0.
    ip.field(1)->selectAll();
    QTest::keyClick(ip.field(1), Qt::Key_Delete);
    EXPECT_EQ(spy.last().at(0).toInt(), 1);
    EXPECT_EQ(spy.last().at(1).toInt(), 0);
}

TEST(IpAddressWidget, DotAndThirdDigitMoveToTheNextField) {
    IpAddressWidget ip;
    ip.show();
    ip.activateWindow();
    ip.field(0)->setFocus();
    // The dot finishes "10" in field 0 and moves focus to field 1. In field 1 the third digit of
    // "254" moves focus on without a dot.
    QTest::keyClicks(ip.field(0), "10.");
    EXPECT_EQ(ip.focusWidget(), ip.field(1));
    QTest::keyClicks(ip.field(1), "254");
    EXPECT_EQ(ip.focusWidget(), ip.field(2));
    QTest::keyClicks(ip.field(2), "1.");
    QTest::keyClicks(ip.field(3), "9");
    // The fields 10, 254, 1 and 9 pack as 0x0A, 0xFE, 0x01, 0x09 from the top byte down.
    EXPECT_EQ(ip.address(), 0x0AFE0109u);
}

TEST(IpAddressWidget, KeysCrossToTheNeighbouringFieldOnlyAtTheEdgeOfItsText) {
    IpAddressWidget ip;
    ip.show();
    ip.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ip));
    struct Case {
        const char* name;
        int field, cursor;
        int key;
        int expectedField, expectedCursor;  // expectedCursor -1: the whole field selected
    } cases[] = {
        {"right at the end", 0, 3, Qt::Key_Right, 1, 0},
        {"right inside", 0, 1, Qt::Key_Right, 0, 2},
        {"right at the end of the last field", 3, 1, Qt::Key_Right, 3, 1},
        {"left at the start", 1, 0, Qt::Key_Left, 0, 3},
        {"left at the start of the first field", 0, 0, Qt::Key_Left, 0, 0},
        {"backspace at the start", 2, 0, Qt::Key_Backspace, 1, 3},
        {"dot", 1, 1, Qt::Key_Period, 2, -1},
        {"dot in the last field", 3, 1, Qt::Key_Period, 3, 1},
        {"space", 0, 3, Qt::Key_Space, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same address, so cursor 3 is the end of field 0's "169" and
        // cursor 1 is the end of a "1" field. For example, Left at the start of field 1 lands in
        // field 0 at position 3, its end.
        ip.setAddress(0xA9FE0101);  // 169.254.1.1
        ip.field(c.field)->setFocus();
        ip.field(c.field)->setCursorPosition(c.cursor);
        QTest::keyClick(ip.field(c.field), static_cast<Qt::Key>(c.key));
        ASSERT_EQ(ip.focusWidget(), ip.field(c.expectedField));
        if (c.expectedCursor < 0) {
            EXPECT_EQ(ip.field(c.expectedField)->selectedText(), ip.field(c.expectedField)->text());
        } else {
            EXPECT_EQ(ip.field(c.expectedField)->cursorPosition(), c.expectedCursor);
        }
        EXPECT_EQ(ip.address(), 0xA9FE0101u) << "none of these keys changes a value";
    }
    // A dot in a blank field stays there: there is nothing to finish yet.
    ip.field(1)->clear();
    ip.field(1)->setFocus();
    QTest::keyClick(ip.field(1), Qt::Key_Period);
    EXPECT_EQ(ip.focusWidget(), ip.field(1));
}

// Four combos for the tests below. Control 1 is an unsorted drop list of six baud rates, 2 is an
// editable drop-down, 3 is a drop list with kSorted whose entries are given out of order, and 4 is
// an unsorted list that mixes upper and lower case.
const DialogTemplate kCombos = {
    901, 200, 100, "", "MS Shell Dlg", 8, false,
    {
        {1, ControlKind::ComboDropList, "", 10, 10, 60, 60, kTabStop,
         {"9600", "19200", "38400", "57600", "115200", "230400"}},
        {2, ControlKind::ComboDropDown, "", 10, 30, 60, 60, kTabStop, {"Quendal", "SkyCommander", "ServoCAT"}},
        {3, ControlKind::ComboDropList, "", 10, 50, 60, 60, kTabStop | kSorted, {"90°", "0°"}},
        {4, ControlKind::ComboDropList, "", 100, 10, 60, 60, kTabStop, {"ab", "B", "aC"}},
    },
};

class ComboTest : public GuiTest {
protected:
    ComboTest() {
        dlg.Create(kCombos, nullptr);
        dlg.show();
        // Attach binds each wrapper to the control with the same id, so combo[n] is control n.
        for (int id = 1; id <= 4; ++id) combo[id].Attach(dlg.item(id));
    }
    Dialog dlg{901};
    ComboBox combo[5];
};

TEST_F(ComboTest, SelectionByIndex) {
    ComboBox& baud = combo[1];
    EXPECT_EQ(baud.GetCurSel(), -1) << "a list starts without a selection";
    EXPECT_EQ(baud.SetCurSel(4), 4);
    EXPECT_EQ(baud.GetCurSel(), 4);
    EXPECT_EQ(baud.combo()->currentText(), "115200");
    // 6 is one past the last of the six entries. Selecting entry 2 first shows that each
    // out-of-range index clears an existing selection instead of leaving it in place.
    for (int outside : {6, -1, 100}) {
        baud.SetCurSel(2);
        EXPECT_EQ(baud.SetCurSel(outside), CB_ERR);
        EXPECT_EQ(baud.GetCurSel(), -1);
        EXPECT_EQ(baud.combo()->currentText(), "");
    }
}

TEST_F(ComboTest, SelectionByTextPrefixIgnoringCaseWithWrap) {
    struct Case {
        int combo;
        int startAfter;
        const char* text;
        int selectedBefore;
        int expected;  // the index returned; the selection then is this, or selectedBefore on CB_ERR
    } cases[] = {
        {1, 0, "115200", -1, 4},
        {1, 0, "9600", -1, 0},        // found only after wrapping to the first entry
        {1, 0, "38400 ", 1, CB_ERR},  // no entry begins with it: the selection stays
        {1, 0, "1", -1, 1},           // the search starts after entry 0
        {1, 0, "", 3, 1},             // everything begins with the empty text
        {1, -1, "9", -1, 0},
        {2, 0, "servo", -1, 2},
        {2, 0, "QUENDAL", 1, 0},
        {4, 0, "a", -1, 2},  // "aC" comes before the wrap reaches "ab"
        {4, -1, "a", -1, 0},
        {4, 0, "b", 0, 1},
    };
    // The search starts after startAfter and wraps. In combo 1 from entry 0, "9600" is tried on
    // entries 1 to 5 and then found at entry 0. In combo 4, "a" skips "B" and matches "aC" at 2,
    // while "b" matches "B" because case is ignored.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in combo " + std::to_string(c.combo));
        ComboBox& box = combo[c.combo];
        box.SetCurSel(c.selectedBefore);
        EXPECT_EQ(box.SelectString(c.startAfter, QString::fromUtf8(c.text)), c.expected);
        EXPECT_EQ(box.GetCurSel(), c.expected == CB_ERR ? c.selectedBefore : c.expected);
    }
}

TEST_F(ComboTest, SortedListKeepsItsEntriesInOrder) {
    ComboBox& sorted = combo[3];
    EXPECT_EQ(sorted.GetLBText(0), QString::fromUtf8("0°"));
    EXPECT_EQ(sorted.GetLBText(1), QString::fromUtf8("90°"));
    // "45°" sorts between "0°" and "90°", so it lands at index 1 and pushes "90°" to 2.
    EXPECT_EQ(sorted.AddString("45°"), 1);
    EXPECT_EQ(sorted.AddString("Zz"), 3);
    // "aa" takes index 3, ahead of "Zz", so the order ignores case. By raw code points 'Z' sorts
    // before 'a', and "aa" would go to 4.
    EXPECT_EQ(sorted.AddString("aa"), 3);
    EXPECT_EQ(combo[1].AddString("100"), 6) << "an unsorted list appends";
}

TEST_F(ComboTest, TypedTextIsNeverTheValue) {
    ComboBox& protocol = combo[2];
    protocol.SetCurSel(1);
    // Retype replaces the editable combo's text the way typing would. Text that matches no entry
    // clears the selection.
    testing_support::Retype(protocol.combo(), "Something else");
    EXPECT_EQ(protocol.GetCurSel(), -1);
    EXPECT_EQ(protocol.combo()->currentText(), "Something else") << "the typed text stays visible";

    // "servocat" matches "ServoCAT" only when case is ignored, and it selects index 2.
    testing_support::Retype(protocol.combo(), "servocat");
    EXPECT_EQ(protocol.GetCurSel(), 2) << "typing an entry's text selects that entry";
}

}  // namespace
