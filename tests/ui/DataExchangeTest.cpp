// The member/control exchange: every kind in both directions, and the failure rules when reading.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "support/GuiFixtures.h"
#include "ui/Controls.h"
#include "ui/DataExchange.h"
#include "ui/Dialog.h"
#include "ui/IpAddressWidget.h"

using namespace ui;
using testing_support::GuiTest;

namespace {

// The ids count up from 10 in this order, which is also the order of the template and of the
// exchange below.
enum Id { kUnsigned = 10, kSigned, kText, kDouble, kCombo, kIp, kCheck, kEncoder, kChannel, kLabel };

// Template 900 is the number ExchangeDialog passes to Dialog. It has one control per member kind,
// and kLabel is a static label that starts as "?".
const DialogTemplate kTemplate = {
    900, 200, 160, "", "MS Shell Dlg", 8, false,
    {
        {kUnsigned, ControlKind::Edit, "", 10, 10, 60, 14, kTabStop, {}},
        {kSigned, ControlKind::Edit, "", 10, 26, 60, 14, kTabStop, {}},
        {kText, ControlKind::Edit, "", 10, 42, 60, 14, kTabStop, {}},
        {kDouble, ControlKind::Edit, "", 10, 58, 60, 14, kTabStop, {}},
        {kCombo, ControlKind::ComboDropList, "", 10, 74, 60, 40, kTabStop, {"a", "b", "c"}},
        {kIp, ControlKind::IpAddress, "", 10, 90, 100, 15, kTabStop, {}},
        {kCheck, ControlKind::CheckBox, "", 10, 108, 10, 10, kNone, {}},
        {kEncoder, ControlKind::Edit, "", 100, 10, 60, 14, kTabStop, {}},
        {kChannel, ControlKind::Edit, "", 100, 26, 60, 14, kTabStop, {}},
        {kLabel, ControlKind::Label, "?", 100, 42, 60, 8, kNone, {}},
    },
};

// Each member starts at a distinct, non-default value, so a test can tell which members an
// exchange overwrote.
class ExchangeDialog : public Dialog {
public:
    ExchangeDialog() : Dialog(900) {}
    uint32_t u = 7;
    int32_t i = -7;
    QString text = QStringLiteral("seven");
    double d = 7.5;
    int index = 1;
    uint32_t ip = 0x07070707;
    int check = 1;
    uint32_t encoder = 128;
    int32_t channel = 7;
    QString label = QStringLiteral("label");
    ComboBox combo;

protected:
    // There is one call per member, and their fixed order is also the order of reading. When a
    // read or a DDV check fails, the later calls leave their members alone. Each DDV follows its
    // DDX, so it checks the value just read. DDX_Control binds the combo wrapper to control
    // kCombo.
    void DoDataExchange(DataExchange& dx) override {
        DDX_Text(dx, kUnsigned, u);
        DDX_Text(dx, kSigned, i);
        DDX_Text(dx, kText, text);
        DDX_Text(dx, kDouble, d);
        DDX_CBIndex(dx, kCombo, index);
        DDX_IPAddress(dx, kIp, ip);
        DDX_Check(dx, kCheck, check);
        DDX_Text(dx, kEncoder, encoder);
        // 2147483648u is one past the largest int32 and still fits uint32_t, so the upper bound
        // lies beyond the signed range.
        DDV_MinMaxUInt(dx, encoder, 128, 2147483648u);
        DDX_Text(dx, kChannel, channel);
        DDV_MinMaxInt(dx, channel, 0, 14);
        DDX_Text(dx, kLabel, label);
        DDX_Control(dx, kCombo, combo);
    }
};

class DataExchangeTest : public GuiTest {
protected:
    DataExchangeTest() {
        dlg.Create(kTemplate, nullptr);
        dlg.show();
    }
    QString TextOf(int id) { return WindowText(dlg.item(id)); }
    void SetText(int id, const QString& t) { SetWindowText(dlg.item(id), t); }
    ExchangeDialog dlg;
};

TEST_F(DataExchangeTest, ShowsEveryKindInTheControls) {
    dlg.u = 4294967295u;
    // Written as -2147483647 - 1 because 2147483648 is not an int literal; the expression gives
    // the smallest int32 value.
    dlg.i = -2147483647 - 1;
    dlg.d = 1.0 / 3.0;
    dlg.index = 2;
    dlg.ip = 0xA9FE0101;
    dlg.check = 0;
    ASSERT_TRUE(dlg.UpdateData(false));
    EXPECT_EQ(TextOf(kUnsigned), "4294967295");
    EXPECT_EQ(TextOf(kSigned), "-2147483648");
    EXPECT_EQ(TextOf(kText), "seven");
    // 1/3 is shown with 15 significant digits.
    EXPECT_EQ(TextOf(kDouble), "0.333333333333333");
    EXPECT_EQ(dlg.itemAs<QComboBox>(kCombo)->currentIndex(), 2);
    EXPECT_EQ(dlg.itemAs<IpAddressWidget>(kIp)->address(), 0xA9FE0101u);
    EXPECT_EQ(TextOf(kLabel), "label");
    EXPECT_TRUE(dlg.combo.IsBound());

    // An index outside the list leaves nothing selected and the box empty.
    dlg.index = 3;
    dlg.UpdateData(false);
    EXPECT_EQ(dlg.itemAs<QComboBox>(kCombo)->currentIndex(), -1);
    EXPECT_EQ(dlg.itemAs<QComboBox>(kCombo)->currentText(), "");
    // A member outside its range is shown as it is: writing never fails.
    dlg.encoder = 5;
    EXPECT_TRUE(dlg.UpdateData(false));
    EXPECT_EQ(TextOf(kEncoder), "5");
}

TEST_F(DataExchangeTest, ReadsEveryKindFromTheControls) {
    dlg.UpdateData(false);
    // The surrounding spaces are accepted, and "1e3" below parses in exponent form as 1000.
    SetText(kUnsigned, " 42 ");
    SetText(kSigned, "-12");
    SetText(kText, "new text");
    SetText(kDouble, "1e3");
    dlg.itemAs<QComboBox>(kCombo)->setCurrentIndex(0);
    dlg.itemAs<IpAddressWidget>(kIp)->setAddress(0x0A000001);
    dlg.itemAs<IpAddressWidget>(kIp)->field(3)->clear();  // a blank field reads 0
    SetText(kLabel, "from the label");
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.u, 42u);
    EXPECT_EQ(dlg.i, -12);
    EXPECT_EQ(dlg.text, "new text");
    EXPECT_EQ(dlg.d, 1000.0);
    EXPECT_EQ(dlg.index, 0);
    EXPECT_EQ(dlg.ip, 0x0A000000u);
    // The check box still holds 1 from the first UpdateData(false), since nothing here changes it.
    EXPECT_EQ(dlg.check, 1);
    EXPECT_EQ(dlg.label, "from the label");
    EXPECT_EQ(boxes_.count(), 0);

    dlg.itemAs<QComboBox>(kCombo)->setCurrentIndex(-1);
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.index, -1);
}

struct ReadCase {
    int id;
    const char* text;
    const char* prompt;  // nullptr: accepted
};

TEST_F(DataExchangeTest, RefusesTheFirstBadFieldAndSkipsTheRest) {
    // "4294967296" is one past the uint32 maximum and "2147483648" is one past the int32 maximum.
    // Trailing text, as in "12x", fails, while a leading "+" is accepted. An empty encoder gets
    // the parse prompt rather than the range prompt, so parsing is checked before the range.
    const ReadCase cases[] = {
        {kUnsigned, "", "Please enter a positive integer."},
        {kUnsigned, "abc", "Please enter a positive integer."},
        {kUnsigned, "-1", "Please enter a positive integer."},
        {kUnsigned, "4294967296", "Please enter a positive integer."},
        {kUnsigned, "12x", "Please enter a positive integer."},
        {kUnsigned, "4294967295", nullptr},
        {kSigned, "", "Please enter an integer."},
        {kSigned, "2147483648", "Please enter an integer."},
        {kSigned, "-2147483649", "Please enter an integer."},
        {kSigned, "-2147483648", nullptr},
        {kSigned, "+5", nullptr},
        {kDouble, "x", "Please enter a number."},
        {kDouble, "-2.5", nullptr},
        {kEncoder, "127", "Please enter a positive integer between 128 and 2147483648."},
        {kEncoder, "2147483649", "Please enter a positive integer between 128 and 2147483648."},
        {kEncoder, "128", nullptr},
        {kEncoder, "2147483648", nullptr},
        {kEncoder, "", "Please enter a positive integer."},
        {kChannel, "15", "Please enter an integer between 0 and 14."},
        {kChannel, "-1", "Please enter an integer between 0 and 14."},
        {kChannel, "0", nullptr},
        {kChannel, "14", nullptr},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " \"" + c.text + "\"");
        // Each case starts afresh: no recorded boxes, known member values written into the
        // controls, and the label's text changed so that a read of kLabel shows.
        boxes_.Reset();
        dlg.u = 1;
        dlg.i = 2;
        dlg.encoder = 300;
        dlg.channel = 3;
        dlg.label = "before";
        dlg.UpdateData(false);
        SetText(kLabel, "after");
        SetText(c.id, QString::fromUtf8(c.text));
        // The text of every other field is changed too, so we can see which members were read.
        if (c.id != kSigned) SetText(kSigned, "-99");
        if (c.id != kChannel) SetText(kChannel, "9");

        const bool ok = dlg.UpdateData(true);
        if (!c.prompt) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(boxes_.count(), 0);
            EXPECT_EQ(dlg.label, "after");
            continue;
        }
        EXPECT_FALSE(ok);
        ASSERT_EQ(boxes_.count(), 1);
        EXPECT_EQ(boxes_.boxes()[0].text, QString::fromUtf8(c.prompt));
        EXPECT_EQ(boxes_.boxes()[0].style, MB_OK | MB_ICONEXCLAMATION);
        // The refused control has the focus with its text selected.
        auto* edit = dlg.itemAs<QLineEdit>(c.id);
        EXPECT_EQ(dlg.focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), edit->text());
        // Fields after the failure are not read.
        EXPECT_EQ(dlg.label, "before");
        // kUnsigned is read first, so a failure there stops before kSigned and i keeps 2.
        if (c.id == kUnsigned) {
            EXPECT_EQ(dlg.i, 2);
        }
        // Fields before it are.
        if (c.id == kEncoder || c.id == kChannel) {
            EXPECT_EQ(dlg.i, -99);
        }
        // A text that did not parse keeps its member; a range failure already holds the value read.
        if (c.id == kEncoder) {
            // For example, "127" is refused but encoder already holds 127, while an empty text
            // fails to parse and leaves 300.
            EXPECT_EQ(dlg.encoder, QString(c.text).isEmpty() ? 300u : QString(c.text).toUInt());
        }
        if (c.id == kChannel) {
            // A channel text of "15" or "-1" is refused after channel has already taken 15 or -1.
            EXPECT_EQ(dlg.channel, QString(c.text).toInt());
        }
    }
}

// Disabling kUnsigned and hiding the dialog does not skip validation: the read fails and exactly
// one box with the unsigned prompt is recorded.
TEST_F(DataExchangeTest, PromptsEvenWhenHiddenOrDisabled) {
    dlg.UpdateData(false);
    SetText(kUnsigned, "bad");
    dlg.EnableItem(kUnsigned, false);
    dlg.hide();
    EXPECT_FALSE(dlg.UpdateData(true));
    EXPECT_EQ(boxes_.count("Please enter a positive integer."), 1);
}

}  // namespace
