// The main window without a mouse: page keys and arrows on the tabs, the address control as one Tab
// stop, the focus shown on every Tab stop, and Alt+Space opening the window menu from any focus.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "align/CVantorAlign.h"
#include "app/CDuzaziDedovuDlg.h"
#include "support/GuiFixtures.h"
#include "support/Loopback.h"
#include "ui/IpAddressWidget.h"
#include "ui/TabWidget.h"

using namespace ui;
using testing_support::GuiTest;

namespace {

constexpr int kExit = 2;
constexpr int kAddress = 1000;
constexpr int kLoad = 1002;
constexpr int kSave = 1003;

// Whether two pictures of a control differ along its edge, where the styles draw the focus (a caret
// blinking inside an edit is not enough to see where the focus is).
bool EdgesDiffer(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return true;
    const int ring = 3 * static_cast<int>(a.devicePixelRatio());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const bool edge = x < ring || y < ring || x >= a.width() - ring || y >= a.height() - ring;
            if (edge && a.pixel(x, y) != b.pixel(x, y)) return true;
        }
    return false;
}

// The control of the template that holds `w` (an address field belongs to its address control).
QWidget* ControlOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (qobject_cast<ui::Dialog*>(p->parentWidget())) return p;
    return w;
}

class KeyboardTest : public GuiTest {
protected:
    void SetUp() override {
        // Should a key reach Load or Save after all, the transfer goes to a loopback address of this
        // test's own where nothing answers.
        const uint32_t address = testing_support::LoopbackAddress(testing_support::kKeyboardTestAddress);
        app_->WriteProfileInt("VANTOR_IPADDRESS", "IPaddress", static_cast<int>(address));
        dlg = std::make_unique<CDuzaziDedovuDlg>();
        ASSERT_TRUE(dlg->Create(dlg->templateId(), nullptr));
        dlg->show();
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }
    void TearDown() override { dlg.reset(); }

    IpAddressWidget* address() { return dlg->itemAs<IpAddressWidget>(kAddress); }
    TabWidget* tabs() { return dlg->itemAs<TabWidget>(1020); }
    QWidget* focus() { return QApplication::focusWidget(); }
    // Presses a key where the focus is, as the keyboard does.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(focus(), nullptr);
        QTest::keyClick(focus(), static_cast<Qt::Key>(key), modifiers);
    }
    // The page on display, or -1 unless exactly one page shows, at the tab control's display area.
    int ShownPage() {
        int shown = -1;
        for (int i = 0; i < 5; ++i) {
            if (!dlg->m_pages[i]->isVisible()) continue;
            if (shown >= 0) return -1;
            shown = i;
        }
        if (shown >= 0) {
            QWidget* tab = tabs();
            const QRect area = tabs()->adjustRect(false, tab->rect()).translated(tab->geometry().topLeft());
            if (dlg->m_pages[shown]->geometry() != area) return -1;
        }
        return shown;
    }

    std::unique_ptr<CDuzaziDedovuDlg> dlg;
};

TEST_F(KeyboardTest, PageKeysSelectTheNextOrPreviousPageFromAnyFocusAndWrap) {
    dlg->EnableConfigPages(true);
    struct Key {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int step;
    } keys[] = {
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1},
        {"Ctrl+PageDown", Qt::Key_PageDown, Qt::ControlModifier, 1},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {"Ctrl+Shift+Tab (as Tab)", Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {"Ctrl+PageUp", Qt::Key_PageUp, Qt::ControlModifier, -1},
    };
    // Where the focus is before the first press: a button, an address field, a page's field.
    const std::function<QWidget*()> starts[] = {
        [&] { return dlg->item(kExit); },
        [&] { return address()->field(2); },
        [&] { return dlg->m_pages[0]->item(1004); },
    };
    for (const Key& k : keys) {
        for (size_t s = 0; s < std::size(starts); ++s) {
            SCOPED_TRACE(std::string(k.name) + ", start " + std::to_string(s));
            tabs()->setCurrentIndex(0);
            dlg->LayoutPages();
            starts[s]()->setFocus(Qt::OtherFocusReason);
            ASSERT_EQ(focus(), starts[s]());
            // Six presses go once round the five pages and one step beyond.
            int expected = 0;
            for (int press = 0; press < 6; ++press) {
                Press(k.key, k.modifiers);
                expected = (expected + k.step + 5) % 5;
                EXPECT_EQ(tabs()->currentIndex(), expected) << "press " << press;
                EXPECT_EQ(ShownPage(), expected) << "the window lays out and shows the page, as for a click";
                EXPECT_EQ(focus(), tabs()->bar()) << "the focus goes to the tabs, as with a click";
            }
            EXPECT_TRUE(dlg->isVisible());
        }
    }
    // The tabs show that they have the focus.
    const QImage focused = tabs()->bar()->grab().toImage();
    dlg->item(kExit)->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(focused != tabs()->bar()->grab().toImage()) << "the tabs look the same without the focus";
}

TEST_F(KeyboardTest, ArrowKeysMoveAlongTheTabsWhileTheTabsHaveTheFocus) {
    QTabBar* bar = tabs()->bar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    ASSERT_EQ(focus(), bar);
    struct {
        int key;
        int expected;
    } steps[] = {
        {Qt::Key_Right, 2}, {Qt::Key_Right, 3}, {Qt::Key_Right, 4},
        {Qt::Key_Right, 4},  // the last tab stays: arrows do not wrap
        {Qt::Key_Left, 3},  {Qt::Key_Left, 2},  {Qt::Key_Left, 1}, {Qt::Key_Left, 0},
        {Qt::Key_Left, 0},
    };
    for (const auto& s : steps) {
        Press(s.key);
        EXPECT_EQ(tabs()->currentIndex(), s.expected);
        EXPECT_EQ(ShownPage(), s.expected);
        EXPECT_EQ(focus(), bar);
    }

    // Elsewhere the arrows belong to the focused control.
    address()->field(1)->setFocus();
    address()->field(1)->setCursorPosition(0);
    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    EXPECT_EQ(tabs()->currentIndex(), 0);
    EXPECT_EQ(ShownPage(), 0);
}

TEST_F(KeyboardTest, TheAddressControlIsOneTabStopWithItsOctetsReachedInside) {
    dlg->item(kExit)->setFocus(Qt::OtherFocusReason);
    Press(Qt::Key_Tab);
    EXPECT_EQ(focus(), address()->field(0)) << "Tab enters the address at its first field";

    // Tab and Shift+Tab leave the control from any of its fields.
    struct {
        int field;
        int key;
        int expected;
    } leaving[] = {
        {0, Qt::Key_Tab, kLoad},     {1, Qt::Key_Tab, kLoad},     {3, Qt::Key_Tab, kLoad},
        {0, Qt::Key_Backtab, kExit}, {2, Qt::Key_Backtab, kExit}, {3, Qt::Key_Backtab, kExit},
    };
    for (const auto& l : leaving) {
        SCOPED_TRACE("field " + std::to_string(l.field) + (l.key == Qt::Key_Tab ? " Tab" : " Shift+Tab"));
        address()->field(l.field)->setFocus(Qt::OtherFocusReason);
        Press(l.key, l.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(focus(), dlg->item(l.expected));
    }
    // Coming back from the next control lands on the first field again.
    dlg->item(kLoad)->setFocus(Qt::OtherFocusReason);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), address()->field(0));

    // Inside: the arrows at the ends of a field's text, "." and a third digit move between octets.
    address()->setAddress(0xA9FE0101);
    address()->field(0)->setFocus(Qt::TabFocusReason);
    address()->field(0)->setCursorPosition(3);
    Press(Qt::Key_Right);
    EXPECT_EQ(focus(), address()->field(1));
    Press(Qt::Key_Left);
    EXPECT_EQ(focus(), address()->field(0));
    QTest::keyClicks(focus(), ".");
    EXPECT_EQ(focus(), address()->field(1));
    QTest::keyClicks(focus(), "127");
    EXPECT_EQ(focus(), address()->field(2)) << "a third digit moves on";
    QTest::keyClicks(focus(), "0.0.");
    EXPECT_EQ(focus(), address()->field(3));
    QTest::keyClicks(focus(), "31");
    EXPECT_EQ(address()->address(), 0xA97F001Fu);
    // The first octet was never typed, so the window still has the remembered 127 there.
    EXPECT_EQ(dlg->m_address, 0x7F7F001Fu) << "each octet typed was reported to the window";

    // The control shows the focus whichever of its fields holds it.
    for (int field = 0; field < 4; ++field) {
        address()->field(field)->setFocus(Qt::OtherFocusReason);
        address()->field(field)->deselect();
        const QImage focused = address()->grab().toImage();
        dlg->item(kExit)->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(EdgesDiffer(focused, address()->grab().toImage())) << "field " << field;
    }
}

TEST_F(KeyboardTest, EveryTabStopShowsTheFocus) {
    dlg->EnableConfigPages(true);
    for (int page = 0; page < 5; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        tabs()->setCurrentIndex(page);
        dlg->LayoutPages();
        dlg->item(kExit)->setFocus(Qt::OtherFocusReason);
        Press(Qt::Key_Tab);
        Press(Qt::Key_Backtab, Qt::ShiftModifier);  // on Exit again, now by the keyboard
        std::vector<QWidget*> visited;
        for (int stop = 0; stop < 40 && (visited.empty() || ControlOf(focus()) != dlg->item(kExit)); ++stop) {
            QWidget* control = ControlOf(focus());
            visited.push_back(control);
            // Tab selects an edit's text; the focus must show without that too (a blank field).
            if (auto* edit = qobject_cast<QLineEdit*>(focus())) edit->deselect();
            const QImage focused = control->grab().toImage();
            Press(Qt::Key_Tab);
            ASSERT_NE(ControlOf(focus()), control)
                << control->objectName().toStdString() << " kept the focus";
            const QImage unfocused = control->grab().toImage();
            EXPECT_TRUE(EdgesDiffer(focused, unfocused))
                << control->objectName().toStdString() << " looks the same with the focus";
        }
        // Every enabled Tab stop of the window and of the page was reached once.
        size_t expected = 0;
        for (ui::Dialog* d : {static_cast<ui::Dialog*>(dlg.get()), dlg->m_pages[page]})
            for (const auto& [id, w] : d->controls())
                if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) ++expected;
        EXPECT_EQ(visited.size(), expected);
    }
}

TEST_F(KeyboardTest, AltSpaceOpensTheWindowMenuFromAnyFocusAndPressesNothing) {
    const std::function<QWidget*()> focusAt[] = {
        [&] { return dlg->item(kExit); },
        [&] { return dlg->item(kLoad); },
        [&] { return dlg->item(kSave); },
        [&] { return address()->field(0); },
        [&] { return address()->field(2); },
        [&] { return dlg->m_pAlign->item(1029); },  // the Align page's Connect button
    };
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    for (auto* b : dlg->findChildren<QAbstractButton*>())
        clicks.push_back(std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked));
    tabs()->setCurrentIndex(4);
    dlg->LayoutPages();
    const uint32_t addressBefore = address()->address();

    for (size_t i = 0; i < std::size(focusAt); ++i) {
        SCOPED_TRACE("focus " + std::to_string(i));
        QWidget* start = focusAt[i]();
        start->setFocus(Qt::OtherFocusReason);
        QStringList items;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) items << a->text();
            menu->close();
        });
        Press(Qt::Key_Space, Qt::AltModifier);
        EXPECT_EQ(items, (QStringList{"&Close\tAlt+F4", "&Save Configuration to File\u2026", "&Open Configuration File\u2026",
                                      "&About DuzaziDedovu..."}));
        EXPECT_TRUE(dlg->isVisible());
        // The closed menu hands the activation back (this platform needs to be told).
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        EXPECT_EQ(focus(), start) << "the focus stays where it was";
        EXPECT_EQ(address()->address(), addressBefore);
    }
    for (const auto& spy : clicks) EXPECT_EQ(spy->count(), 0) << "no button was clicked";
    EXPECT_EQ(boxes_.count(), 0);
    EXPECT_EQ(dlg->result(), 0);
}

}  // namespace
