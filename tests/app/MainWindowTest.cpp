// The main window: initial state, the remembered address, tabs and page placement, the About item,
// and how Enter, Esc and Exit end the run.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "align/CVantorAlign.h"
#include "app/CDuzaziDedovuDlg.h"
#include "support/GuiFixtures.h"
#include "ui/IpAddressWidget.h"
#include "ui/TabWidget.h"

using namespace ui;
using testing_support::GuiTest;

namespace {

// The address expected on a first start, when no address is stored yet; a later test shows that a
// stored address replaces it on the next start.
constexpr uint32_t kDefaultAddress = 0xA9FE0101;

// Exposes the system menu of the window.
class MainWindow : public CDuzaziDedovuDlg {
public:
    using CDuzaziDedovuDlg::GetSystemMenu;
    using CDuzaziDedovuDlg::OnSysCommand;
};

// Tests share `Open`, which builds, creates and shows the window and then runs pending events. The
// helpers find the controls by their item ids, 1000 for the address and 1020 for the tabs, and
// read the stored address through the `app_` object the GUI fixture provides.
class MainWindowTest : public GuiTest {
protected:
    // `m_version` is set before `Create` because the caption checked in the first test carries it;
    // the empty-version test leaves it unset and gets only the label.
    void Open() {
        dlg = std::make_unique<MainWindow>();
        dlg->m_version = "1.0.0.12";
        ASSERT_TRUE(dlg->Create(dlg->templateId(), nullptr));
        dlg->show();
        dlg->activateWindow();
        // Lets `show` and `activateWindow` take effect, so the checks on visibility and focus that
        // follow see the real state.
        QApplication::processEvents();
    }
    IpAddressWidget* address() { return dlg->itemAs<IpAddressWidget>(1000); }
    TabWidget* tabs() { return dlg->itemAs<TabWidget>(1020); }
    // Uses 0 as the default, so it cannot tell a missing entry from a stored 0.
    // `StoredAddressExists` therefore asks the native settings store directly whether the key is
    // there.
    uint32_t Stored() { return app_->GetProfileInt("VANTOR_IPADDRESS", "IPaddress", 0); }
    bool StoredAddressExists() {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, app_->registryKey(), app_->appName());
        return s.contains("VANTOR_IPADDRESS/IPaddress");
    }
    std::unique_ptr<MainWindow> dlg;
};

TEST_F(MainWindowTest, FirstStartShowsTheDefaultAddressAndTheFirstTab) {
    Open();
    EXPECT_EQ(address()->address(), kDefaultAddress);
    EXPECT_EQ(dlg->m_address, kDefaultAddress);
    EXPECT_EQ(dlg->m_pAlign->m_address, kDefaultAddress);
    EXPECT_FALSE(StoredAddressExists()) << "nothing is written until the user changes a field";
    EXPECT_EQ(dlg->windowTitle(), "Vantor Configuration - Quendal - version: 1.0.0.12");

    ASSERT_EQ(tabs()->count(), 5);
    const char* labels[] = {"Info / DSC Parameters", "WiFi Settings", "Port Settings", "Port Routing", "Align"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tabs()->bar()->tabText(i), labels[i]);
    EXPECT_EQ(tabs()->currentIndex(), 0);
    // Exactly one page is visible after start-up: the one for tab 0.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(dlg->m_pages[i]->isVisible(), i == 0) << i;
    EXPECT_TRUE(dlg->m_pAlign->isEnabled());
    // Page ids follow the tab order, not numeric order: "Port Settings" uses 133 and "Port
    // Routing" uses 132.
    EXPECT_EQ(dlg->m_pageIds, (std::array<int, 5>{130, 131, 133, 132, 137}));

    // The first tab stop, the Exit button, has the focus.
    EXPECT_EQ(QApplication::focusWidget(), dlg->item(2));
}

TEST_F(MainWindowTest, AnEmptyVersionLeavesTheCaptionEndingInTheLabel) {
    dlg = std::make_unique<MainWindow>();
    ASSERT_TRUE(dlg->Create(dlg->templateId(), nullptr));
    EXPECT_EQ(dlg->windowTitle(), "Vantor Configuration - Quendal - version: ");
}

// The cases run in sequence on one window, so each expected value builds on the one before. For
// example, typing "20" into field 2 replaces the third byte, turning 0xA9FE0101 into 0xA9FE1401.
TEST_F(MainWindowTest, EachFieldChangeIsRememberedAtOnce) {
    Open();
    struct {
        int field;
        const char* typed;
        uint32_t expected;
    } cases[] = {
        {2, "20", 0xA9FE1401},  // 169.254.20.1
        {0, "10", 0x0AFE1401},  // only the top byte changes
        {3, "", 0x0AFE1400},    // a blank field counts as 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        testing_support::Retype(address()->field(c.field), QString::fromUtf8(c.typed));
        // The window, the Align page and the settings store must all hold the new value after each
        // single field edit, not only when the window closes.
        EXPECT_EQ(dlg->m_address, c.expected);
        EXPECT_EQ(dlg->m_pAlign->m_address, c.expected);
        EXPECT_EQ(Stored(), c.expected);
    }

    // The next start shows what was remembered.
    dlg.reset();
    // The window was destroyed without Enter, so whatever `Open` shows now came from the settings
    // store alone.
    Open();
    EXPECT_EQ(address()->address(), 0x0AFE1400u);
    EXPECT_EQ(dlg->m_pAlign->m_address, 0x0AFE1400u);
}

// Sends the field notification by hand so it can carry a value too wide for one byte.
TEST_F(MainWindowTest, AFieldValueBeyondAnOctetDoesNotSpillIntoTheOthers) {
    Open();
    NMIPADDRESS n;
    n.hdr = {1000, IPN_FIELDCHANGED};
    n.iField = 1;
    n.iValue = 0x1FF;
    dlg->SendNotify(IPN_FIELDCHANGED, 1000, &n.hdr);
    // Only the low byte 0xFF of 0x1FF lands in field 1, so 0xA9FE0101 becomes 0xA9FF0101 and the
    // neighbouring bytes keep their values.
    EXPECT_EQ(dlg->m_address, 0xA9FF0101u);
    // A field index outside 0..3 changes nothing but is still stored.
    n.iField = 7;
    n.iValue = 5;
    dlg->SendNotify(IPN_FIELDCHANGED, 1000, &n.hdr);
    EXPECT_EQ(dlg->m_address, 0xA9FF0101u);
    EXPECT_EQ(Stored(), 0xA9FF0101u);
}

// The click order includes tab 2 twice in a row, so clicking the tab that is already current is
// covered too. The second pass repeats everything after every page has been shown once.
TEST_F(MainWindowTest, TabsShowTheirPageAtTheDisplayArea) {
    Open();
    QTabBar* bar = tabs()->bar();
    for (int pass = 0; pass < 2; ++pass) {
        for (int i : {3, 1, 4, 0, 2, 2}) {
            SCOPED_TRACE(i);
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            EXPECT_EQ(tabs()->currentIndex(), i);
            int visible = 0;
            for (int p = 0; p < 5; ++p) {
                visible += dlg->m_pages[p]->isVisible() ? 1 : 0;
                // Hidden pages are checked as well: every page must share page 0's geometry,
                // whichever one is showing.
                EXPECT_EQ(dlg->m_pages[p]->geometry(), dlg->m_pages[0]->geometry()) << "page " << p;
            }
            EXPECT_EQ(visible, 1);
            EXPECT_TRUE(dlg->m_pages[i]->isVisible());
        }
    }
    // The pages lie inside the tab control, below its tabs.
    const QRect page = dlg->m_pages[0]->geometry();
    const QRect tab = tabs()->geometry();
    EXPECT_TRUE(tab.contains(page));
    // The page's top edge must lie below the tab bar, and its width within 20 pixels of the tab
    // control's width.
    EXPECT_GT(page.top(), tab.top() + bar->height() - 1);
    EXPECT_GT(page.width(), tab.width() - 20);
}

TEST_F(MainWindowTest, SystemCommandsSixteenToThirtyOneOpenTheAboutBox) {
    Open();
    std::vector<CDuzaziDedovuDlg::MenuItem>* menu = dlg->GetSystemMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_GE(menu->size(), 2u);
    // A menu item with id 0 is the separator placed just before the About item.
    EXPECT_EQ(menu->at(menu->size() - 2).id, 0u) << "a separator";
    EXPECT_EQ(menu->back().id, 16u);
    EXPECT_EQ(menu->back().text, "&About DuzaziDedovu...");

    // The ids 16, 17 and 31 are both ends of the range plus the value just above its start.
    for (UINT id : {16u, 17u, 31u}) {
        QString seen;
        // The About box is modal, so `OnSysCommand` does not return until the box closes. The
        // zero-delay timer runs inside the box's event loop, records its title and closes it with
        // Esc. If no modal widget appeared, `seen` stays empty and the expectation fails.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            seen = modal->windowTitle();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        dlg->OnSysCommand(id, 0);
        EXPECT_EQ(seen, "About DuzaziDedovu") << id;
    }
    // Other commands keep their usual meaning: close closes.
    dlg->OnSysCommand(SC_CLOSE, 0);
    EXPECT_FALSE(dlg->isVisible());
    // A close from the system menu ends the window with `IDCANCEL`, the same result as the other
    // cancel paths.
    EXPECT_EQ(dlg->result(), IDCANCEL);
}

TEST_F(MainWindowTest, EnterInTheAddressTakesItAndCloses) {
    Open();
    // Changed without a field notification, so only the exchange can bring it into m_address.
    address()->setAddress(0x7F000009);
    address()->field(1)->setFocus();
    QTest::keyClick(address()->field(1), Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), IDOK);
    EXPECT_EQ(dlg->m_address, 0x7F000009u);
    // Enter moves the address into `m_address` only; the settings store still has no entry
    // afterwards.
    EXPECT_FALSE(StoredAddressExists()) << "Enter writes nothing to the settings";
}

// Each of the four ways starts from a fresh window.
TEST_F(MainWindowTest, EscExitAndEnterOnExitCloseWithoutTakingTheAddress) {
    for (int way = 0; way < 4; ++way) {
        SCOPED_TRACE(way);
        Open();
        address()->setAddress(0x7F000009);
        switch (way) {
        case 0: QTest::keyClick(address()->field(0), Qt::Key_Escape); break;
        case 1: testing_support::Click(dlg->item(2)); break;
        case 2:
            // Right after start-up the focus is on Exit.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            break;
        case 3: dlg->close(); break;
        }
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), IDCANCEL);
        // `setAddress` sends no field notification and cancelling skips the exchange, so
        // `m_address` keeps the default.
        EXPECT_EQ(dlg->m_address, kDefaultAddress);
    }
}

}  // namespace
