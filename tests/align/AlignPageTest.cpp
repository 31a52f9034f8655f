// The Align page against the stand-in unit on its own loopback address: connecting, the live display,
// the alignment sequence on the wire, the remembered choices, the button states, typing while the
// display refreshes, unusable steps, connection failures, a lost or flooding unit and the page going
// away at awkward moments.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "align/CVantorAlign.h"
#include "align/StarCatalogue.h"
#include "net/Socket.h"
#include "sim/Unit.h"
#include "support/GuiFixtures.h"
#include "support/Loopback.h"
#include "ui/Controls.h"

using namespace ui;
using testing_support::Click;
using testing_support::GuiTest;
using testing_support::Retype;
using testing_support::WaitUntil;

namespace {

// Drives the alignment page with Google Test against a sim::Unit listening on the test's loopback
// address, and once against a raw socket peer that floods it. Page subclasses the page to count
// each WM_ALIGN_UPDATE it handles and to expose the align handlers. AlignPageTest opens the page,
// starts the unit, keeps the unit's log lines under a mutex and waits on refresh counts, unit
// requests or widget texts. Each test builds its own page through Open, and the fixture's
// destructor destroys the page before stopping the unit. Stored choices go through app_'s profile
// under ALIGNMENT_DATA, and boxes_ answers and counts the message boxes.
const QString kConnectionError = QStringLiteral("Could not connecto to Vantor.");

// Every page and unit in these tests use this one address, turned from its constant into the
// uint32_t form that the page's m_address takes.
uint32_t PageTestAddress() { return testing_support::LoopbackAddress(testing_support::kAlignPageTestAddress); }

// The page with its refreshes counted and its handlers reachable.
class Page : public CVantorAlign {
public:
    // Tests wait on this through Refreshes, which adds to the current value, so refreshes that
    // happened earlier do not count.
    int refreshes() const { return refreshes_; }
    using CVantorAlign::OnAlignI;
    using CVantorAlign::OnAlignII;
    using CVantorAlign::OnInitialAlign;

protected:
    // The base handles the message first, so a refresh is counted only once its display changes
    // are in place, and a waiter that sees the new count can read the widgets at once.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        const LRESULT r = CVantorAlign::WindowProc(message, wParam, lParam);
        if (message == WM_ALIGN_UPDATE) ++refreshes_;
        return r;
    }

private:
    int refreshes_ = 0;
};

class AlignPageTest : public GuiTest {
protected:
    // The page goes first, so its link's worker finishes and closes its connection while the unit
    // is still running. The unit is stopped only if the test started one.
    ~AlignPageTest() override {
        page.reset();
        if (unit) unit->Stop();
    }

    void Open() {
        // Replaces any page from an earlier case, so a loop can call Open again after resetting
        // its own page.
        page = std::make_unique<Page>();
        // Never the unit's factory address: this program's own loopback address only.
        page->m_address = PageTestAddress();
        // A failed Create ends the test at once. show and activateWindow give the page a visible,
        // focusable window, and processEvents lets layout and the first paint happen before any
        // helper reads a widget.
        ASSERT_TRUE(page->Create(137, nullptr));
        page->show();
        page->activateWindow();
        QApplication::processEvents();
    }

    void StartUnit(sim::UnitOptions options = {}) {
        // The unit calls this for each line it logs. The lock pairs with the one in LogCount,
        // which reads the log from the test thread while the unit may still be appending.
        options.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        };
        unit = std::make_unique<sim::Unit>(options);
        // Listens on the same address as the page, so Connect reaches this unit. On failure the
        // unit's error text is shown.
        ASSERT_TRUE(unit->Start(testing_support::kAlignPageTestAddress)) << unit->error();
    }

    // Matches part anywhere in a line. With the leading space, " connected" is not found inside "
    // disconnected", and the tests rely on that difference.
    int LogCount(const std::string& part) {
        std::lock_guard lock(logMutex);
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        }));
    }

    // The unit's alignment requests other than the position polls.
    std::vector<std::string> Requests() {
        std::vector<std::string> r;
        // Reads the unit's full request list on each call, so the result grows with every request
        // the page sends. Callers compare sizes or look at the last entry.
        for (const std::string& q : unit->AlignRequests())
            if (q != "Q") r.push_back(q);
        return r;
    }

    QString Text(int id) { return WindowText(page->item(id)); }
    QPushButton* Button(int id) { return page->itemAs<QPushButton>(id); }
    QComboBox* Combo(int id) { return page->itemAs<QComboBox>(id); }
    QLineEdit* EditBox(int id) { return page->itemAs<QLineEdit>(id); }
    bool Enabled(int id) { return page->item(id)->isEnabled(); }
    std::vector<bool> AlignButtons() {
        return {Enabled(CVantorAlign::IDC_INITIAL_ALIGN), Enabled(CVantorAlign::IDC_ALIGN_I),
                Enabled(CVantorAlign::IDC_ALIGN_II)};
    }
    bool Checked(int id) { return page->itemAs<QCheckBox>(id)->isChecked(); }
    // Returns missing when the entry is absent. The default of -12345 lets a test tell an
    // unwritten entry from any value it writes.
    int Stored(const char* entry, int missing = -12345) {
        return static_cast<int>(app_->GetProfileInt("ALIGNMENT_DATA", entry, missing));
    }

    // Waits for `n` more display refreshes.
    bool Refreshes(int n) {
        // The target is relative: with 4 refreshes already seen, Refreshes(3) waits until the
        // count reaches 7.
        const int target = page->refreshes() + n;
        return WaitUntil([&] { return page->refreshes() >= target; });
    }

    bool Connected() {
        Click(Button(CVantorAlign::IDC_CONNECT));
        // The button text alone is not enough. Requiring a refresh as well means the page has
        // handled at least one update since Open.
        return WaitUntil([&] { return Text(CVantorAlign::IDC_CONNECT) == "Disconnect" && page->refreshes() > 0; });
    }

    // Runs Initial Align and waits until the unit has acknowledged the reference.
    bool InitialAlignDone() {
        const size_t before = Requests().size();
        Click(Button(CVantorAlign::IDC_INITIAL_ALIGN));
        if (!WaitUntil([&] {
                std::vector<std::string> r = Requests();
                // The size check comes first, so r.back() is read only once the list holds more
                // than before and can never be empty.
                return r.size() >= before + 3 && r.back().front() == 'T';
            }))
            return false;
        return Refreshes(2);  // the first position after the reference's answer
    }

    std::unique_ptr<Page> page;
    std::unique_ptr<sim::Unit> unit;
    std::mutex logMutex;
    std::vector<std::string> log;
};

TEST_F(AlignPageTest, StartsWithTheDefaultsAndTheCatalogueInBothLists) {
    Open();
    EXPECT_EQ(Text(CVantorAlign::IDC_CONNECT), "Connect");
    // Before any connection the four position displays show 0, not the kNoValue text that a
    // Disconnect leaves behind.
    for (int id : {CVantorAlign::IDC_AZ_COUNT, CVantorAlign::IDC_ALT_COUNT, CVantorAlign::IDC_AZ_ANGLE,
                   CVantorAlign::IDC_ALT_ANGLE})
        EXPECT_EQ(Text(id), "0") << id;
    EXPECT_EQ(Text(CVantorAlign::IDC_ALIGNMENT_ERROR), "");
    EXPECT_EQ(Text(CVantorAlign::IDC_AZ_STEPS), "10000");
    EXPECT_EQ(Text(CVantorAlign::IDC_ALT_STEPS), "10000");
    // No position has arrived yet, so all three align buttons start disabled.
    EXPECT_EQ(AlignButtons(), (std::vector<bool>{false, false, false}));
    for (int id : {CVantorAlign::IDC_STAR_I_ALIGNED, CVantorAlign::IDC_STAR_II_ALIGNED}) {
        EXPECT_FALSE(Checked(id));
        EXPECT_NE(page->item(id)->focusPolicy(), Qt::StrongFocus) << "check boxes are no tab stops";
    }

    // Both lists hold the catalogue in its order, so a list position is a catalogue row.
    const auto rows = align::StarCatalogue::Rows();
    for (int id : {CVantorAlign::IDC_STAR_I, CVantorAlign::IDC_STAR_II}) {
        QComboBox* list = Combo(id);
        // ASSERT rather than EXPECT, because a wrong count would make the loop below index past
        // the catalogue rows.
        ASSERT_EQ(list->count(), align::StarCatalogue::kRowCount);
        for (int i = 0; i < list->count(); ++i)
            ASSERT_EQ(list->itemText(i), QString::fromUtf8(align::StarCatalogue::ListText(rows[i]))) << id << " " << i;
    }
    EXPECT_EQ(Combo(CVantorAlign::IDC_STAR_I)->currentIndex(), 0);
    EXPECT_EQ(Combo(CVantorAlign::IDC_STAR_II)->currentIndex(), 1);
    QComboBox* reference = Combo(CVantorAlign::IDC_ALT_REFERENCE);
    ASSERT_EQ(reference->count(), 2);
    EXPECT_EQ(reference->itemText(0), QString::fromUtf8("0\u00B0"));
    EXPECT_EQ(reference->itemText(1), QString::fromUtf8("90\u00B0"));
    EXPECT_EQ(reference->currentIndex(), 1);
    EXPECT_EQ(app_->profileAccesses(), 5) << "reads its five values and writes nothing";
}

TEST_F(AlignPageTest, StoredChoicesAndStepsSelectAtStart) {
    struct Case {
        const char* entry;
        int stored;
        int id;
        int wantIndex;      // for the lists
        const char* want;   // the list's text, or the edit's
    };
    // Index 90 is the last one accepted for star II and 91 the first refused, so each star list
    // holds rows 0 to 90. The steps edits show any stored integer as it is, including negative
    // values, zero and INT_MAX.
    const Case cases[] = {
        {"FirstStar", 5, CVantorAlign::IDC_STAR_I, 5, "Alcor,UMa"},
        {"SecondStar", 90, CVantorAlign::IDC_STAR_II, 90, ""},
        {"InitialAlign", 0, CVantorAlign::IDC_ALT_REFERENCE, 0, "0\u00B0"},
        // Stored indexes outside a list leave it without a selection.
        {"FirstStar", 91, CVantorAlign::IDC_STAR_I, -1, ""},
        {"FirstStar", -1, CVantorAlign::IDC_STAR_I, -1, ""},
        {"SecondStar", 1000000, CVantorAlign::IDC_STAR_II, -1, ""},
        {"InitialAlign", 2, CVantorAlign::IDC_ALT_REFERENCE, -1, ""},
        {"InitialAlign", -7, CVantorAlign::IDC_ALT_REFERENCE, -1, ""},
        {"AzEncoderResolution", -5000, CVantorAlign::IDC_AZ_STEPS, 0, "-5000"},
        {"AltEncoderResolution", 2147483647, CVantorAlign::IDC_ALT_STEPS, 0, "2147483647"},
        {"AltEncoderResolution", 0, CVantorAlign::IDC_ALT_STEPS, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + std::to_string(c.stored));
        // Clears every stored entry so that only this case's single value differs from the
        // defaults. Otherwise the entry from the earlier case would carry over.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, app_->registryKey(), app_->appName()).clear();
        app_->WriteProfileInt("ALIGNMENT_DATA", c.entry, c.stored);
        Open();
        // itemAs yields null for the steps edits, so those cases compare the edit's text instead
        // of an index.
        if (auto* list = Combo(c.id)) {
            EXPECT_EQ(list->currentIndex(), c.wantIndex);
            // An empty want skips the text check, as for index 90 or no selection. startsWith
            // allows for list text that follows the star's name.
            if (*c.want) {
                EXPECT_TRUE(list->currentText().startsWith(QString::fromUtf8(c.want)));
            }
        } else {
            EXPECT_EQ(Text(c.id), QString::fromUtf8(c.want));
        }
        // The angles are worked out only from a position the unit sent, whatever the steps.
        EXPECT_EQ(Text(CVantorAlign::IDC_AZ_ANGLE), "0");
        EXPECT_EQ(Text(CVantorAlign::IDC_ALT_ANGLE), "0");
        // Destroys this case's page before the next Open builds another one from the newly stored
        // value.
        page.reset();
    }
}

TEST_F(AlignPageTest, SelectionChangesAndConnectRememberTheirValues) {
    StartUnit();
    Open();
    struct Case {
        int id;
        int index;
        const char* entry;
    };
    for (const Case& c : {Case{CVantorAlign::IDC_STAR_I, 5, "FirstStar"}, Case{CVantorAlign::IDC_STAR_II, 0, "SecondStar"},
                          Case{CVantorAlign::IDC_ALT_REFERENCE, 0, "InitialAlign"}}) {
        QComboBox* list = Combo(c.id);
        // In Qt, setCurrentIndex alone does not emit activated, so the signal is emitted by hand
        // to reach the page's handler that stores the choice.
        list->setCurrentIndex(c.index);
        emit list->activated(c.index);  // as the user picking the entry
        EXPECT_EQ(Stored(c.entry), c.index) << c.entry;
    }
    EXPECT_EQ(Stored("AzEncoderResolution"), -12345) << "nothing written before Connect";

    // Negative steps are accepted: Connect stores -5000 and puts it unchanged in
    // m_azEncoderResolution.
    Retype(EditBox(CVantorAlign::IDC_AZ_STEPS), "-5000");
    Retype(EditBox(CVantorAlign::IDC_ALT_STEPS), "8192");
    ASSERT_TRUE(Connected());
    EXPECT_EQ(Stored("AzEncoderResolution"), -5000);
    EXPECT_EQ(Stored("AltEncoderResolution"), 8192);
    EXPECT_EQ(page->m_azEncoderResolution, -5000);

    // A steps text that is no integer is refused; the members and the stored values stay.
    Click(Button(CVantorAlign::IDC_CONNECT));  // Disconnect
    // Waits for the link's worker to finish, so the next Connect starts a fresh connection rather
    // than meeting a busy link.
    ASSERT_TRUE(WaitUntil([&] { return !page->link().Busy(); }));
    Retype(EditBox(CVantorAlign::IDC_AZ_STEPS), "12x");
    Retype(EditBox(CVantorAlign::IDC_ALT_STEPS), "99");
    Click(Button(CVantorAlign::IDC_CONNECT));
    // Exactly one box appears, for the azimuth text "12x", even though both edits changed.
    EXPECT_EQ(boxes_.count("Please enter an integer."), 1);
    EXPECT_EQ(page->m_azEncoderResolution, -5000);
    EXPECT_EQ(page->m_altEncoderResolution, 8192) << "the fields after the refused one are not read";
    EXPECT_EQ(Stored("AzEncoderResolution"), -5000);
    EXPECT_TRUE(page->link().Busy()) << "the connection goes ahead";
}

TEST_F(AlignPageTest, ConnectsAlignsOnTwoStarsAndDisconnects) {
    StartUnit();
    // Fixes the reported positions at azimuth 100 and altitude 0. With the default 10000 steps the
    // azimuth angle is 100 * 360 / 10000 = 3.6.
    unit->FreezeEncoders(100, 0);
    Open();
    ASSERT_TRUE(Connected());
    ASSERT_TRUE(WaitUntil([&] { return Text(CVantorAlign::IDC_AZ_COUNT) == "100"; }));
    EXPECT_EQ(Text(CVantorAlign::IDC_ALT_COUNT), "0");
    EXPECT_EQ(Text(CVantorAlign::IDC_AZ_ANGLE), "3.6");
    EXPECT_EQ(Text(CVantorAlign::IDC_ALT_ANGLE), "0") << "no altitude offset before Initial Align";
    EXPECT_EQ(AlignButtons(), (std::vector<bool>{true, false, false})) << "the first position enables Initial Align";

    ASSERT_TRUE(InitialAlignDone());
    EXPECT_EQ(Requests(), (std::vector<std::string>{"R10000 10000\r", "I0 0\r", "T90\r"}));
    EXPECT_EQ(AlignButtons(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Text(CVantorAlign::IDC_ALT_ANGLE), "90") << "the 90 degree reference: count 0 reads +90";

    // Star I is Acamar (row 0); star II the row picked in its list.
    Combo(CVantorAlign::IDC_STAR_II)->setCurrentIndex(5);
    // Star II's new choice does not affect this request, which carries star I's row, 0.
    Click(Button(CVantorAlign::IDC_ALIGN_I));
    ASSERT_TRUE(WaitUntil([&] { return Checked(CVantorAlign::IDC_STAR_I_ALIGNED); }));
    EXPECT_FALSE(Checked(CVantorAlign::IDC_STAR_II_ALIGNED));
    EXPECT_EQ(Requests().back(), "A0 44.565195 -40.304735\r");
    EXPECT_EQ(Text(CVantorAlign::IDC_ALIGNMENT_ERROR), "");

    Click(Button(CVantorAlign::IDC_ALIGN_II));
    // Align II is followed by an E request, and the alignment error display fills only afterwards,
    // so the wait is on that text rather than on the check box.
    ASSERT_TRUE(WaitUntil([&] { return !Text(CVantorAlign::IDC_ALIGNMENT_ERROR).isEmpty(); }));
    EXPECT_TRUE(Checked(CVantorAlign::IDC_STAR_II_ALIGNED));
    const std::vector<std::string> r = Requests();
    // Six requests in all: R, I, T, A0, A1 and E.
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[4].substr(0, 3), "A1 ");
    EXPECT_EQ(r[5], "E");
    // Only the trailing apostrophe is checked. The number before it comes from the unit.
    EXPECT_TRUE(Text(CVantorAlign::IDC_ALIGNMENT_ERROR).endsWith("'")) << Text(CVantorAlign::IDC_ALIGNMENT_ERROR).toStdString();
    // The shown text and m_alignmentError must agree after the refresh that set them.
    EXPECT_EQ(page->m_alignmentError, Text(CVantorAlign::IDC_ALIGNMENT_ERROR));

    // A new Initial Align clears what the previous alignment showed.
    ASSERT_TRUE(InitialAlignDone());
    EXPECT_FALSE(Checked(CVantorAlign::IDC_STAR_I_ALIGNED));
    EXPECT_FALSE(Checked(CVantorAlign::IDC_STAR_II_ALIGNED));
    EXPECT_EQ(Text(CVantorAlign::IDC_ALIGNMENT_ERROR), "");

    // The button text turns back at once on Disconnect, and the align buttons are all disabled
    // before the worker has finished.
    Click(Button(CVantorAlign::IDC_CONNECT));
    EXPECT_EQ(Text(CVantorAlign::IDC_CONNECT), "Connect");
    EXPECT_EQ(AlignButtons(), (std::vector<bool>{false, false, false}));
    // Waits until the unit logs the end of the connection, so polls counted after this point
    // cannot be late arrivals from the link.
    ASSERT_TRUE(WaitUntil([&] { return LogCount(" disconnected") == 1; }));
    const size_t polls = unit->AlignRequests().size();
    // 200 ms gives any late poll time to arrive, so an unchanged request count shows that polling
    // stopped with the link.
    QTest::qWait(200);
    EXPECT_EQ(unit->AlignRequests().size(), polls) << "nothing is sent after Disconnect";
    EXPECT_EQ(Text(CVantorAlign::IDC_CONNECT), "Connect");

    // The unit has acknowledged a reference: the next Connect enables all three at once.
    Click(Button(CVantorAlign::IDC_CONNECT));
    // Checked right after the click, before the connection completes: the remembered
    // acknowledgment enables all three buttons without waiting for a position.
    EXPECT_EQ(AlignButtons(), (std::vector<bool>{true, true, true}));
    ASSERT_TRUE(WaitUntil([&] { return Text(CVantorAlign::IDC_CONNECT) == "Disconnect"; }));
}

TEST_F(AlignPageTest, AnglesFollowTheStepsAndTheReference) {
    StartUnit();
    Open();
    ASSERT_TRUE(Connected());
    struct Case {
        const char* azSteps;
        const char* altSteps;
        int reference;  // list index
        int32_t az, alt;
        const char* wantAz;
        const char* wantAlt;
    };
    // Angles are count * 360 / steps. Azimuth is brought into [0, 360); altitude is offset by the
    // reference and brought into [-180, 180). Azimuth -100 gives -3.6, shown as 356.4. Altitude
    // 2500 gives 90, plus the 90 reference makes 180, shown as -180. Altitude 9998 of 9999 steps
    // gives 359.964..., shown as -0.0360036.
    const Case cases[] = {
        {"10000", "10000", 1, -100, 2500, "356.4", "-180"},
        {"10000", "10000", 1, 10000, 7500, "0", "0"},
        {"10000", "10000", 0, 100, 4999, "3.6", "179.964"},
        {"-10000", "-10000", 0, 100, 100, "356.4", "-3.6"},
        {"10000", "9999", 0, 0, 9998, "0", "-0.0360036"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.azSteps) + "/" + c.altSteps + " ref " + std::to_string(c.reference));
        Retype(EditBox(CVantorAlign::IDC_AZ_STEPS), c.azSteps);
        Retype(EditBox(CVantorAlign::IDC_ALT_STEPS), c.altSteps);
        // Initial Align reads the reference from this list, so it is set before the click.
        Combo(CVantorAlign::IDC_ALT_REFERENCE)->setCurrentIndex(c.reference);
        unit->FreezeEncoders(c.az, c.alt);
        // Each case runs its own Initial Align so the new steps and reference take effect. The
        // wait that follows makes sure the shown counts are the ones just frozen.
        ASSERT_TRUE(InitialAlignDone());
        ASSERT_TRUE(WaitUntil([&] { return Text(CVantorAlign::IDC_AZ_COUNT) == QString::number(c.az) &&
                                           Text(CVantorAlign::IDC_ALT_COUNT) == QString::number(c.alt); }));
        EXPECT_EQ(Text(CVantorAlign::IDC_AZ_ANGLE).toStdString(), c.wantAz);
        // startsWith lets the altitude text carry more digits than the case lists, as with
        // -0.0360036.
        EXPECT_TRUE(Text(CVantorAlign::IDC_ALT_ANGLE).startsWith(c.wantAlt)) << Text(CVantorAlign::IDC_ALT_ANGLE).toStdString();
    }
}

TEST_F(AlignPageTest, TheRefreshLeavesStepsTheUserIsTyping) {
    StartUnit();
    unit->FreezeEncoders(1, 2);
    Open();
    ASSERT_TRUE(Connected());

    // Typing: the edit has the focus.
    Retype(EditBox(CVantorAlign::IDC_AZ_STEPS), "0042");
    unit->FreezeEncoders(3, 4);
    ASSERT_TRUE(WaitUntil([&] { return Text(CVantorAlign::IDC_AZ_COUNT) == "3"; })) << "counts still refresh";
    // Three more refreshes after the counts changed show that the page keeps leaving the focused
    // edit's text alone.
    ASSERT_TRUE(Refreshes(3));
    EXPECT_EQ(Text(CVantorAlign::IDC_AZ_STEPS), "0042");

    // Edited and left: the focus is elsewhere, the text is still not read.
    Combo(CVantorAlign::IDC_STAR_I)->setFocus();
    ASSERT_TRUE(Refreshes(3));
    EXPECT_EQ(Text(CVantorAlign::IDC_AZ_STEPS), "0042");
    EXPECT_EQ(Text(CVantorAlign::IDC_ALT_STEPS), "10000") << "the other edit still shows its member";

    // Bad text stays where the user can correct it; Initial Align carries on with the old steps.
    Retype(EditBox(CVantorAlign::IDC_ALT_STEPS), "ten");
    // The leading zeros of "0042" do not matter: it is read as 42, and only "ten" is refused.
    Click(Button(CVantorAlign::IDC_INITIAL_ALIGN));
    EXPECT_EQ(boxes_.count("Please enter an integer."), 1);
    EXPECT_EQ(page->m_azEncoderResolution, 42) << "the field ahead of the refused one is read";
    EXPECT_EQ(page->m_altEncoderResolution, 10000);
    // Waits for the last request, the reference, so that the first request can then be checked for
    // the steps the unit was given.
    ASSERT_TRUE(WaitUntil([&] { return !Requests().empty() && Requests().back() == "T90\r"; }));
    EXPECT_EQ(Requests().front(), "R42 10000\r");
    ASSERT_TRUE(Refreshes(3));
    EXPECT_EQ(Text(CVantorAlign::IDC_AZ_STEPS), "42") << "read, so the refresh shows the member again";
    EXPECT_EQ(Text(CVantorAlign::IDC_ALT_STEPS), "ten");

    // A leading plus sign is accepted: Connect reads "+7" as 7.
    Retype(EditBox(CVantorAlign::IDC_ALT_STEPS), "+7");
    Click(Button(CVantorAlign::IDC_CONNECT));  // Disconnect reads nothing
    ASSERT_TRUE(WaitUntil([&] { return !page->link().Busy(); }));
    Click(Button(CVantorAlign::IDC_CONNECT));  // Connect reads the edits
    EXPECT_EQ(page->m_altEncoderResolution, 7);
    ASSERT_TRUE(Refreshes(2));
    EXPECT_EQ(Text(CVantorAlign::IDC_ALT_STEPS), "7");
}

TEST_F(AlignPageTest, UnusableStepsShowNoAngle) {
    // No unit is started. The updates are posted by hand, so the angles come from whatever counts
    // the page holds.
    Open();
    struct Case {
        const char* azSteps;
        const char* altSteps;
        bool azShown, altShown;
    };
    // Zero and INT_MIN are the only values here expected to show kNoValue, each on its own axis.
    // INT_MAX and -INT_MAX still produce angles.
    const Case cases[] = {
        {"0", "10000", false, true},
        {"-2147483648", "10000", false, true},
        {"10000", "0", true, false},
        {"10000", "-2147483648", true, false},
        {"2147483647", "-2147483647", true, true},
    };
    // The 90 degree reference is chosen so that Initial Align has a selection to read.
    Combo(CVantorAlign::IDC_ALT_REFERENCE)->setCurrentIndex(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.azSteps) + "/" + c.altSteps);
        Retype(EditBox(CVantorAlign::IDC_AZ_STEPS), c.azSteps);
        Retype(EditBox(CVantorAlign::IDC_ALT_STEPS), c.altSteps);
        page->OnInitialAlign();  // reads the steps and takes the moduli from them
        // No unit sends anything, so this post is the update whose refresh is awaited.
        page->PostMessage(CVantorAlign::WM_ALIGN_UPDATE, 0);
        ASSERT_TRUE(Refreshes(1));
        EXPECT_EQ(Text(CVantorAlign::IDC_AZ_ANGLE) != CVantorAlign::kNoValue, c.azShown);
        EXPECT_EQ(Text(CVantorAlign::IDC_ALT_ANGLE) != CVantorAlign::kNoValue, c.altShown);
    }
    EXPECT_EQ(boxes_.count(), 0) << "an angle display without a number is never read back";
}

TEST_F(AlignPageTest, WithoutASelectionTheAlignButtonsQueueNothing) {
    // All three stored indexes lie outside their lists, so each list starts without a selection
    // and each handler has nothing to use.
    app_->WriteProfileInt("ALIGNMENT_DATA", "FirstStar", 200);
    app_->WriteProfileInt("ALIGNMENT_DATA", "SecondStar", -3);
    app_->WriteProfileInt("ALIGNMENT_DATA", "InitialAlign", 7);
    Open();
    page->OnAlignI();
    page->OnAlignII();
    page->OnInitialAlign();
    const align::AlignLinkState s = page->link().Snapshot();
    EXPECT_EQ(s.pendingState, align::kNoPendingState);
    // The link keeps its reference of 90 degrees because the refused Initial Align never set one.
    EXPECT_EQ(s.altReference, 90);
    EXPECT_EQ(AlignButtons(), (std::vector<bool>{false, false, false}));

    // Picking a reference makes Initial Align work again.
    Combo(CVantorAlign::IDC_ALT_REFERENCE)->setCurrentIndex(0);
    page->OnInitialAlign();
    // With a selection, Initial Align queues kStartAlign and sets the reference from the list even
    // while disconnected.
    EXPECT_EQ(page->link().Snapshot().pendingState, align::kStartAlign);
    EXPECT_EQ(page->link().Snapshot().altReference, 0);
}

TEST_F(AlignPageTest, ARefusedConnectionOffersRetryAndCancelLeavesTheButtons) {
    Open();  // no unit: the connection is refused
    // The first failure box is answered Retry, which tries again and fails again; the second is
    // answered Cancel. That makes two boxes.
    boxes_.Script({IDRETRY, IDCANCEL});
    Click(Button(CVantorAlign::IDC_CONNECT));
    ASSERT_TRUE(WaitUntil([&] { return !page->link().Busy(); }));
    const auto boxes = boxes_.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& b : boxes) {
        EXPECT_EQ(b.text, kConnectionError);
        EXPECT_EQ(b.caption, "Connection Error");
        EXPECT_EQ(b.style, MB_RETRYCANCEL | MB_ICONERROR);
        // Each box was shown with an owner window.
        EXPECT_TRUE(b.hadOwner);
    }
    // Lets the page handle what the worker posted before the button text is read.
    QApplication::processEvents();
    EXPECT_EQ(Text(CVantorAlign::IDC_CONNECT), "Connect");
    EXPECT_EQ(AlignButtons(), (std::vector<bool>{false, false, false}));

    // Buttons enabled before a failed connection stay enabled, and the button means Connect again.
    page->OnInitialAlign();
    EXPECT_EQ(AlignButtons(), (std::vector<bool>{false, true, true}));
    Click(Button(CVantorAlign::IDC_CONNECT));
    ASSERT_TRUE(WaitUntil([&] { return !page->link().Busy(); }));
    // Two boxes from before plus one for this attempt. With the script spent, this box ends the
    // attempts, and the link stops.
    EXPECT_EQ(boxes_.count(kConnectionError), 3);
    EXPECT_EQ(AlignButtons(), (std::vector<bool>{false, true, true}));
}

TEST_F(AlignPageTest, DisconnectWhileTheFailureBoxIsOpenCountsAsCancel) {
    Open();
    boxes_.Script({IDRETRY, IDRETRY});
    // Runs while the first box is open, so a Disconnect click arrives before that box's Retry
    // answer is taken.
    boxes_.OnNextBox([&] { page->SendNotify(BN_CLICKED, CVantorAlign::IDC_CONNECT); });
    Click(Button(CVantorAlign::IDC_CONNECT));
    ASSERT_TRUE(WaitUntil([&] { return !page->link().Busy(); }));
    EXPECT_EQ(boxes_.count(kConnectionError), 1) << "the Retry of an abandoned box is not taken";
    EXPECT_EQ(Text(CVantorAlign::IDC_CONNECT), "Connect");
}

TEST_F(AlignPageTest, AConnectedTextArrivingAfterDisconnectIsDropped) {
    StartUnit();
    Open();
    page->SendNotify(BN_CLICKED, CVantorAlign::IDC_CONNECT);
    // The worker connects and posts its text; Disconnect comes before the UI thread gets to it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The loop sleeps without processing Qt events, so the page's posted text stays queued while
    // the unit logs the connection.
    while (LogCount(" connected") == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(LogCount(" connected"), 1);
    // 30 ms more gives the worker time to post its connected text before the Disconnect click.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    page->SendNotify(BN_CLICKED, CVantorAlign::IDC_CONNECT);
    ASSERT_TRUE(WaitUntil([&] { return !page->link().Busy(); }));
    // Only now is the queued text handled. The page must drop it and keep showing Connect.
    QApplication::processEvents();
    EXPECT_EQ(Text(CVantorAlign::IDC_CONNECT), "Connect");
}

TEST_F(AlignPageTest, ThePageCanGoAtAnyMomentOfTheLink) {
    struct Case {
        const char* when;
        bool unitUp;
    };
    for (const Case& c : {Case{"right after Connect", true}, Case{"while polling", true},
                          Case{"while the failure box is open", false}}) {
        SCOPED_TRACE(c.when);
        if (c.unitUp) StartUnit();
        Open();
        const std::string when = c.when;
        if (when == "while the failure box is open") {
            boxes_.Script({IDRETRY});
            // The page is destroyed while its first failure box is open. Only that one box is
            // expected, so the scripted Retry starts no further attempt.
            boxes_.OnNextBox([&] { page.reset(); });
            Click(Button(CVantorAlign::IDC_CONNECT));
            ASSERT_TRUE(WaitUntil([&] { return page == nullptr; }));
            QTest::qWait(100);
            EXPECT_EQ(boxes_.count(kConnectionError), 1);
        } else {
            Click(Button(CVantorAlign::IDC_CONNECT));
            if (when == "while polling") {
                // More than two refreshes means polling is under way when the page is destroyed.
                ASSERT_TRUE(WaitUntil([&] { return page->refreshes() > 2; }));
            }
            page.reset();  // waits for the worker: every connection is closed when this returns
            EXPECT_TRUE(WaitUntil([&] { return LogCount(" connected") == LogCount(" disconnected"); }))
                << "every connection of the worker is closed";
            // The request count once the page is gone must not change during the wait below.
            const size_t requests = unit->AlignRequests().size();
            QTest::qWait(150);  // posted updates for the gone page are dropped
            EXPECT_EQ(unit->AlignRequests().size(), requests);
        }
        // The fixture's destructor runs only once, after the loop, so each case tidies up itself:
        // the unit, the scripted boxes and the log start empty for the next case.
        if (unit) unit->Stop();
        unit.reset();
        boxes_.Reset();
        std::lock_guard lock(logMutex);
        log.clear();
    }
}

// The four displays that a Disconnect blanks with kNoValue and that the next connection's first
// position fills again.
const int kPositionIds[] = {CVantorAlign::IDC_AZ_COUNT, CVantorAlign::IDC_ALT_COUNT, CVantorAlign::IDC_AZ_ANGLE,
                            CVantorAlign::IDC_ALT_ANGLE};

TEST_F(AlignPageTest, AfterDisconnectTheCountsAndAnglesShowDashesUntilTheNextFirstPosition) {
    StartUnit();
    unit->FreezeEncoders(100, 0);
    Open();
    ASSERT_TRUE(Connected());
    ASSERT_TRUE(WaitUntil([&] { return Text(CVantorAlign::IDC_AZ_COUNT) == "100"; }));

    Click(Button(CVantorAlign::IDC_CONNECT));  // Disconnect
    // The dashes appear at the Disconnect click itself, with no wait.
    for (int id : kPositionIds) EXPECT_EQ(Text(id), CVantorAlign::kNoValue) << id;
    QTest::qWait(150);  // updates still on their way change nothing
    for (int id : kPositionIds) EXPECT_EQ(Text(id), CVantorAlign::kNoValue) << id;

    Click(Button(CVantorAlign::IDC_CONNECT));  // Connect: no position of this connection yet
    // A fresh Connect keeps the dashes until this connection's own first position arrives, rather
    // than showing the last one.
    for (int id : kPositionIds) EXPECT_EQ(Text(id), CVantorAlign::kNoValue) << id;
    ASSERT_TRUE(WaitUntil([&] { return Text(CVantorAlign::IDC_AZ_COUNT) == "100"; }));
    EXPECT_EQ(Text(CVantorAlign::IDC_ALT_COUNT), "0");
    EXPECT_EQ(Text(CVantorAlign::IDC_AZ_ANGLE), "3.6");
    EXPECT_EQ(Text(CVantorAlign::IDC_ALT_ANGLE), "0");

    // Reading the page while it shows dashes takes nothing from them and refuses nothing.
    Click(Button(CVantorAlign::IDC_CONNECT));
    // No display shows 7, so any value read from the dashes would change m_azCount.
    page->m_azCount = 7;
    ASSERT_TRUE(page->UpdateData(true));
    EXPECT_EQ(page->m_azCount, 7);
    EXPECT_EQ(boxes_.count(), 0);
}

TEST_F(AlignPageTest, ALostConnectionShowsTheBoxAndDashesRetryReconnectsCancelDisconnects) {
    sim::UnitOptions options;
    options.alignDropAfter = 3;  // each connection: three answers, then the unit closes it
    StartUnit(options);
    unit->FreezeEncoders(100, 0);
    Open();
    std::vector<QString> shownWithTheBox;
    std::vector<QString> buttonWithTheBox;
    // Runs while the lost-connection box is open and records what the page shows at that moment.
    const auto lookAtThePage = [&] {
        for (int id : kPositionIds) shownWithTheBox.push_back(Text(id));
        buttonWithTheBox.push_back(Text(CVantorAlign::IDC_CONNECT));
    };
    boxes_.Script({IDRETRY});
    boxes_.OnNextBox(lookAtThePage);
    ASSERT_TRUE(Connected());
    // The unit closes the first connection after three answers, which brings up the first box.
    ASSERT_TRUE(WaitUntil([&] { return boxes_.count() == 1; }));
    EXPECT_EQ(shownWithTheBox, std::vector<QString>(4, CVantorAlign::kNoValue)) << "the last numbers are not live";
    EXPECT_EQ(buttonWithTheBox, std::vector<QString>{"Disconnect"}) << "the button still ends the link";
    const auto box = boxes_.boxes().front();
    EXPECT_EQ(box.text, kConnectionError);
    EXPECT_EQ(box.caption, "Connection Error");
    EXPECT_EQ(box.style, MB_RETRYCANCEL | MB_ICONERROR);

    // Retry: the next connection's first position shows numbers again.
    ASSERT_TRUE(WaitUntil([&] { return Text(CVantorAlign::IDC_AZ_COUNT) == "100"; }));
    EXPECT_EQ(Text(CVantorAlign::IDC_AZ_ANGLE), "3.6");
    // A new connection with no acknowledged Initial Align enables only the Initial Align button.
    EXPECT_EQ(AlignButtons(), (std::vector<bool>{true, false, false}));

    // Cancel at the next loss: disconnected, as after Disconnect.
    ASSERT_TRUE(WaitUntil([&] { return boxes_.count() == 2 && !page->link().Busy(); }));
    ASSERT_TRUE(WaitUntil([&] { return Text(CVantorAlign::IDC_CONNECT) == "Connect"; }));
    EXPECT_EQ(AlignButtons(), (std::vector<bool>{false, false, false}));
    for (int id : kPositionIds) EXPECT_EQ(Text(id), CVantorAlign::kNoValue) << id;
    // Two connections in all: the first one and the one made by Retry.
    EXPECT_EQ(LogCount(" connected"), 2);

    // The button means Connect again.
    Click(Button(CVantorAlign::IDC_CONNECT));
    ASSERT_TRUE(WaitUntil([&] { return Text(CVantorAlign::IDC_AZ_COUNT) == "100"; }));
    EXPECT_EQ(Text(CVantorAlign::IDC_CONNECT), "Disconnect");
}

TEST_F(AlignPageTest, InitialAlignKeepsTheOldAnglesUntilTheNextUpdate) {
    sim::UnitOptions options;
    options.alignSilentAfter = 1;  // one position, then nothing: no update comes by itself
    StartUnit(options);
    unit->FreezeEncoders(100, 0);
    Open();
    ASSERT_TRUE(Connected());
    ASSERT_TRUE(WaitUntil([&] { return Text(CVantorAlign::IDC_AZ_ANGLE) == "3.6"; }));

    // 5000 steps doubles the azimuth angle, 100 * 360 / 5000 = 7.2, but only once an update
    // arrives.
    Retype(EditBox(CVantorAlign::IDC_AZ_STEPS), "5000");
    Click(Button(CVantorAlign::IDC_INITIAL_ALIGN));
    // Checked at once and again after 100 ms: the unit is silent, so no update recomputes the
    // angle.
    EXPECT_EQ(Text(CVantorAlign::IDC_AZ_ANGLE), "3.6");
    QTest::qWait(100);
    EXPECT_EQ(Text(CVantorAlign::IDC_AZ_ANGLE), "3.6");

    // The next update works the angles out with the new steps.
    page->PostMessage(CVantorAlign::WM_ALIGN_UPDATE, 0);
    ASSERT_TRUE(Refreshes(1));
    EXPECT_EQ(Text(CVantorAlign::IDC_AZ_ANGLE), "7.2");
}

// Counts the paint events of a widget and its children.
class PaintCounter : public QObject {
public:
    // Only widgets that exist now are watched. Widgets created later are not counted.
    explicit PaintCounter(QWidget* top) {
        top->installEventFilter(this);
        for (QWidget* w : top->findChildren<QWidget*>()) w->installEventFilter(this);
    }
    std::vector<std::string> painted;  // class and text of each widget painted

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            auto* w = qobject_cast<QWidget*>(o);
            const std::string text = WindowText(w).toStdString();
            painted.push_back(std::string(o->metaObject()->className()) + " \"" + text + "\"");
        }
        // Returns false so that each paint still reaches its widget. The filter only adds a
        // record.
        return false;
    }
};

TEST_F(AlignPageTest, ARefreshRepaintsOnlyWhatChanged) {
    StartUnit();
    unit->FreezeEncoders(100, 0);
    Open();
    ASSERT_TRUE(Connected());
    ASSERT_TRUE(WaitUntil([&] { return Text(CVantorAlign::IDC_AZ_COUNT) == "100"; }));
    // Two more refreshes let the paints from the first position settle before counting starts.
    ASSERT_TRUE(Refreshes(2));

    PaintCounter paints(page.get());
    ASSERT_TRUE(Refreshes(5));
    EXPECT_EQ(paints.painted, std::vector<std::string>{}) << "nothing changed, nothing is painted";

    // 101 changes both the count and the azimuth angle: 101 * 360 / 10000 = 3.636.
    unit->FreezeEncoders(101, 0);
    ASSERT_TRUE(WaitUntil([&] { return Text(CVantorAlign::IDC_AZ_COUNT) == "101"; }));
    ASSERT_TRUE(Refreshes(2));
    const auto painted = [&](const std::string& what) {
        return std::count(paints.painted.begin(), paints.painted.end(), what);
    };
    // At least once each, since a widget may be painted more than once for one change.
    EXPECT_GE(painted("QLabel \"101\""), 1);
    EXPECT_GE(painted("QLabel \"3.636\""), 1);
    EXPECT_EQ(painted("QLabel \"0\""), 0) << "the altitude displays did not change";
    EXPECT_EQ(painted("QCheckBox \"\""), 0);
}

// A peer on the alignment port that sends position replies as fast as it can, whatever it is asked.
class FloodingUnit {
public:
    // The listener is open before the thread starts, so a Connect right after construction finds
    // it.
    explicit FloodingUnit(std::chrono::milliseconds duration) : duration_(duration) {
        listener_ = testing_support::ListenOn(testing_support::kAlignPageTestAddress, align::AlignLink::kPort);
        thread_ = std::thread([this] { Flood(); });
    }
    ~FloodingUnit() {
        // stop_ ends both the poll wait and the send loop. The thread is joined before the
        // listener is closed.
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    bool done() const { return done_; }
    long long sent() const { return sent_; }

private:
    void Flood() {
        std::string burst;
        while (burst.size() < 60000) burst += "1234 5678\r";
        pollfd p{listener_, POLLIN, 0};
        // Polls with a 10 ms timeout, so a stop request is seen while no one has connected.
        while (!stop_ && ::poll(&p, 1, 10) <= 0) {
        }
        // Accepts one peer only. If stopped before a peer came, nothing is accepted.
        const int peer = stop_ ? -1 : ::accept(listener_, nullptr, nullptr);
        const auto end = std::chrono::steady_clock::now() + duration_;
        while (peer >= 0 && !stop_ && std::chrono::steady_clock::now() < end) {
            // With MSG_NOSIGNAL a closed peer makes send return an error instead of raising
            // SIGPIPE. A failed or zero send ends the flood.
            const ssize_t n = ::send(peer, burst.data(), burst.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent_ += n;
        }
        if (peer >= 0) ::close(peer);
        // Set last, after the peer is closed, so done() means both the flood and its connection
        // are over.
        done_ = true;
    }

    std::chrono::milliseconds duration_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::atomic<long long> sent_{0};
    std::thread thread_;
};

// Reads the second field of /proc/self/statm, the resident pages, and converts it to KiB: 2000
// pages of 4096 bytes give 8000 KiB. If the file cannot be read, both fields stay 0 and so does
// the result.
long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

TEST_F(AlignPageTest, AFloodingUnitNeitherGrowsTheProgramNorBlocksTheWindow) {
    FloodingUnit flood(std::chrono::seconds(5));
    Open();
    ASSERT_TRUE(Connected());
    // 1234 is the first number of each flooded reply, so seeing it means the page has decoded at
    // least one reply.
    ASSERT_TRUE(WaitUntil([&] { return Text(CVantorAlign::IDC_AZ_COUNT) == "1234"; }));
    QTest::qWait(200);
    // The baseline is taken once the flood has been running for 200 ms.
    const long before = ResidentKiB();

    // The UI thread's pulse: a timer that should fire every 10 ms.
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed();
    qint64 longestGap = 0;
    QTimer pulse;
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
    });
    // Any gap well over the 10 ms interval means the UI thread was busy.
    pulse.start(10);
    // Allows up to 10 s for the 5 s flood to end.
    ASSERT_TRUE(WaitUntil([&] { return flood.done(); }, 10000));
    pulse.stop();
    const long after = ResidentKiB();

    EXPECT_GT(flood.sent(), 1000000) << "the peer did flood";
    // 8 * 1024 KiB allows 8 MiB of growth over the 5 s, while more than a million bytes arrive.
    EXPECT_LT(after - before, 8 * 1024) << "KiB grown while flooded";
    // 50 ms is five pulse intervals.
    EXPECT_LT(longestGap, 50) << "ms the window did not respond";
    EXPECT_GT(page->refreshes(), 2);
    // Fewer than 5 * 40 = 200 refreshes over 5 s means under 40 per second, however many receives
    // there were.
    EXPECT_LT(page->refreshes(), 5 * 40) << "updates are merged, not one per receive";
    EXPECT_EQ(Text(CVantorAlign::IDC_AZ_COUNT), "1234");
}

}  // namespace
