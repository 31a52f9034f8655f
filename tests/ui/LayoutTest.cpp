// Every dialog of the program fits its texts, keeps its controls apart and lines its labels up with
// their fields, at whatever scale the program runs (CTest runs this program at scale 1 and 2).
//
// Positions of text are measured from the pixels drawn: a control is drawn with a probe text and
// without it, and the rows and columns that differ are where its text is.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/CDuzaziDedovuDlg.h"
#include "support/GuiFixtures.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/IpAddressWidget.h"
#include "ui/TabWidget.h"

using testing_support::GuiTest;

namespace {

std::string Scale() { return "scale " + std::to_string(qApp->devicePixelRatio()); }

TEST(Layout, NothingClippedNothingOverlapping) {
    SCOPED_TRACE(Scale());
    for (int id : {100, 102, 130, 131, 132, 133, 137}) {
        SCOPED_TRACE("dialog " + std::to_string(id));
        ui::Dialog dialog(id);
        ASSERT_TRUE(dialog.Create(id, nullptr));
        for (const std::string& problem : testing_support::LayoutProblems(dialog)) ADD_FAILURE() << problem;
    }
}

// Where a control's text is drawn, in its dialog's coordinates (logical pixels).
struct Ink {
    bool found = false;
    double left = 0, right = 0, bottom = 0;  // right and bottom: just past the last column and row
};

// Puts a probe text into a control (kWith), takes all text out (kWithout), or puts back what it held
// when it was made (kRestore).
enum ProbeState { kWith, kWithout, kRestore };
using Probe = std::function<void(ProbeState)>;

Probe ProbeText(QWidget* w, const QString& text) {
    if (auto* ip = qobject_cast<ui::IpAddressWidget*>(w)) {
        const uint32_t held = ip->address();
        return [ip, text, held](ProbeState s) {
            if (s == kRestore) {
                ip->setAddress(held);
                return;
            }
            for (int i = 0; i < 4; ++i) ip->field(i)->setText(s == kWith ? text : QString());
        };
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable()) {
            const QString held = combo->currentText();
            return [combo, text, held](ProbeState s) {
                combo->setEditText(s == kWith ? text : s == kWithout ? QString() : held);
            };
        }
        const int held = combo->currentIndex();
        combo->addItem(text);
        return [combo, held](ProbeState s) {
            combo->setCurrentIndex(s == kWith ? combo->count() - 1 : s == kWithout ? -1 : held);
            if (s == kRestore) combo->removeItem(combo->count() - 1);
        };
    }
    const QString held = ui::WindowText(w);
    return [w, text, held](ProbeState s) { ui::SetWindowText(w, s == kWith ? text : s == kWithout ? QString() : held); };
}

// Draws `control` with and without the probe's text and finds the text from the pixels that differ;
// the control then holds what it held before.
Ink TextInk(QWidget* control, const QWidget* dialog, const Probe& probe) {
    probe(kWith);
    const QImage with = control->grab().toImage();
    probe(kWithout);
    const QImage without = control->grab().toImage();
    probe(kRestore);
    Ink ink;
    if (with.size() != without.size()) return ink;
    int left = with.width(), right = -1, bottom = -1;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            // Faint edge pixels of the glyphs' anti-aliasing do not count.
            if (d < 64) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return ink;
    const double dpr = with.devicePixelRatio();
    const QPoint origin = control->mapTo(dialog, QPoint(0, 0));
    ink.found = true;
    ink.left = origin.x() + left / dpr;
    ink.right = origin.x() + (right + 1) / dpr;
    ink.bottom = origin.y() + (bottom + 1) / dpr;
    return ink;
}

// The main window with its five pages, and the dialog that was built from template `id`.
class LayoutInWindowTest : public GuiTest {
protected:
    void SetUp() override {
        dlg = std::make_unique<CDuzaziDedovuDlg>();
        ASSERT_TRUE(dlg->Create(dlg->templateId(), nullptr));
        dlg->EnableConfigPages(true);
        dlg->show();
    }
    ui::Dialog* Show(int templateId) {
        for (int i = 0; i < 5; ++i) {
            if (dlg->m_pages[i]->templateId() != templateId) continue;
            dlg->m_tab.SetCurSel(i);
            dlg->LayoutPages();
            QApplication::processEvents();
            return dlg->m_pages[i];
        }
        return dlg.get();
    }
    std::unique_ptr<CDuzaziDedovuDlg> dlg;
};

struct LabelledField {
    int dialog;
    int field;
    std::string caption;
};

std::vector<LabelledField> LabelledFields() {
    std::vector<LabelledField> all = {
        {102, 1000, "Vantor's IP address:"},
        {130, 1013, "Serial Number:"},
        {130, 1014, "Firmware Version:"},
        {130, 1004, "RA/AZ Encoder Resolution:"},
        {130, 1005, "Dec/Alt Encoder Resolution:"},
        {130, 1045, "RA/AZ Drive Sign:"},
        {130, 1046, "Dec/Alt Drive Sign:"},
        {131, 1009, "SSID:"},
        {131, 1010, "Password:"},
        {131, 1007, "IP address:"},
        {131, 1008, "IP mask:"},
        {131, 1012, "Wi-Fi channel:"},
        {131, 1017, "Network Type:"},
        {131, 1016, "Transmission Power:"},
        {137, 1004, "RA/AZ Encoder Steps:"},
        {137, 1005, "Dec/Alt Encoder Steps:"},
        {137, 1033, "Alt Reference:"},
        {137, 1030, "Star I"},
        {137, 1031, "Star II"},
        {137, 1038, "Az / RA:"},
        {137, 1040, "Az / RA:"},
        {137, 1039, "Alt / Dec:"},
        {137, 1041, "Alt / Dec:"},
        {137, 1044, "Alignment Error:"},
    };
    for (int port = 0; port < 6; ++port) {
        all.push_back({132, 1027 + 2 * port, "Port " + std::to_string(port) + " connect to:"});
        all.push_back({132, 1028 + 2 * port, "TCP/IP Port:"});
    }
    // Port I, Port II and USB: baud rate, protocol, data bits, stop bits, parity.
    const int ids[3][5] = {{1021, 1022, 1023, 1025, 1026}, {1024, 1027, 1028, 1029, 1030}, {1031, 1032, 1033, 1034, 1035}};
    const char* captions[5] = {"Baudrate:", "Protocol:", "Data Bits:", "Stop Bits:", "Parity:"};
    for (const auto& port : ids)
        for (int f = 0; f < 5; ++f) all.push_back({133, port[f], captions[f]});
    return all;
}

// The label with this text nearest to `field` (the same caption can stand in several rows).
QWidget* Caption(const ui::Dialog* d, const std::string& text, const QWidget* field) {
    QWidget* best = nullptr;
    int bestDistance = 0;
    for (const auto& [id, w] : d->controls()) {
        auto* l = qobject_cast<QLabel*>(w);
        if (id >= 0 || !l || l->text() != QString::fromStdString(text)) continue;
        const int distance = std::abs(w->geometry().center().y() - field->geometry().center().y());
        if (!best || distance < bestDistance) {
            best = w;
            bestDistance = distance;
        }
    }
    return best;
}

TEST_F(LayoutInWindowTest, LabelsShareTheTextBaselineOfTheirFieldAndKeepClearOfIt) {
    SCOPED_TRACE(Scale());
    // Letters without descenders, so the lowest row drawn is the baseline.
    const QString probe = QStringLiteral("H10");
    for (const LabelledField& lf : LabelledFields()) {
        SCOPED_TRACE("dialog " + std::to_string(lf.dialog) + ", field " + std::to_string(lf.field) + " \"" +
                     lf.caption + "\"");
        ui::Dialog* d = Show(lf.dialog);
        QWidget* field = d->item(lf.field);
        ASSERT_NE(field, nullptr);
        QWidget* caption = Caption(d, lf.caption, field);
        ASSERT_NE(caption, nullptr);

        const Ink fieldInk = TextInk(field, d, ProbeText(field, probe));
        const Ink captionProbe = TextInk(caption, d, ProbeText(caption, probe));
        const Ink captionText = TextInk(caption, d, ProbeText(caption, QString::fromStdString(lf.caption)));
        ASSERT_TRUE(fieldInk.found && captionProbe.found && captionText.found);
        EXPECT_LE(std::abs(fieldInk.bottom - captionProbe.bottom), 1.0)
            << "baselines " << captionProbe.bottom << " (label) and " << fieldInk.bottom << " (field)";

        // A field with a box starts at its frame; a static field where its text starts.
        const bool boxed = !qobject_cast<QLabel*>(field);
        const double fieldLeft = boxed ? field->mapTo(d, QPoint(0, 0)).x() : fieldInk.left;
        EXPECT_GE(fieldLeft - captionText.right, 4.0) << "the label's text runs up to its field";
    }
}

TEST_F(LayoutInWindowTest, LongValuesShowWholeOrElidedWithTheWholeTextAsTooltip) {
    SCOPED_TRACE(Scale());
    struct Case {
        int dialog, id;
        const char* text;
        bool whole;  // the free space beside the field holds it
    } cases[] = {
        {130, 1013, "VTR-2301-0457", true},
        {130, 1014, "2.4.17-rc3+b1", true},
        {130, 1013, "VTR-2301-04578-ABCDE", false},
        {130, 1014, "2.4.17-beta.3+b20240", false},
        {137, 1038, "-2147483648", false},
        {137, 1039, "-2147483648", false},
        {137, 1040, "359.99999999999\xC2\xB0", false},
        {137, 1044, "1.234567890123456789", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("dialog " + std::to_string(c.dialog) + ", control " + std::to_string(c.id) + " \"" + c.text + "\"");
        ui::Dialog* d = Show(c.dialog);
        auto* label = qobject_cast<QLabel*>(d->item(c.id));
        ASSERT_NE(label, nullptr);
        const QString text = QString::fromUtf8(c.text);
        ui::SetWindowText(label, text);
        EXPECT_EQ(ui::WindowText(label), text) << "the control keeps the whole value";

        const Ink ink = TextInk(label, label, ProbeText(label, text));
        ASSERT_TRUE(ink.found);
        EXPECT_LE(ink.right, label->width() - 1.0) << "the text is cut off at the control's edge";
        const bool fits = label->fontMetrics().horizontalAdvance(text) <= label->width();
        if (c.whole) {
            EXPECT_TRUE(fits) << "needs " << label->fontMetrics().horizontalAdvance(text) << " px, has "
                              << label->width();
        }
        if (!fits) {
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(label, &help);
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text(), text);
            QToolTip::hideText();
        }
        // Widened, it still keeps clear of its neighbours.
        for (const std::string& problem : testing_support::LayoutProblems(*d))
            if (problem.find("overlaps") != std::string::npos) ADD_FAILURE() << problem;
    }
}

TEST_F(LayoutInWindowTest, StackedGroupsAndTheirColumnsLineUp) {
    SCOPED_TRACE(Scale());
    ui::Dialog* d = Show(133);
    std::vector<QWidget*> groups;
    for (const auto& [id, w] : d->controls())
        if (qobject_cast<QGroupBox*>(w)) groups.push_back(w);
    ASSERT_EQ(groups.size(), 3u);
    for (QWidget* g : groups) {
        EXPECT_EQ(g->x(), groups[0]->x()) << qobject_cast<QGroupBox*>(g)->title().toStdString();
        EXPECT_EQ(g->width(), groups[0]->width());
    }
    // Each field stands at the same x in the three groups: Port I, Port II, USB.
    const int columns[5][3] = {{1021, 1024, 1031}, {1022, 1027, 1032}, {1023, 1028, 1033}, {1025, 1029, 1034}, {1026, 1030, 1035}};
    for (const auto& column : columns)
        for (int id : column) EXPECT_EQ(d->item(id)->x(), d->item(column[0])->x()) << id;
}

TEST_F(LayoutInWindowTest, TheTabsFitWithoutScrolling) {
    SCOPED_TRACE(Scale());
    QTabBar* bar = dlg->itemAs<ui::TabWidget>(1020)->bar();
    EXPECT_LE(bar->sizeHint().width(), bar->width());
    for (int i = 0; i < bar->count(); ++i) EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << i;
}

TEST_F(LayoutInWindowTest, DropDownListsShowUpToThirtyEntriesBeforeScrolling) {
    SCOPED_TRACE(Scale());
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    int lists = 0;
    for (int templateId : {102, 130, 131, 133, 132, 137}) {
        ui::Dialog* d = Show(templateId);
        for (const auto& [id, w] : d->controls()) {
            auto* combo = qobject_cast<QComboBox*>(w);
            if (!combo) continue;
            SCOPED_TRACE("dialog " + std::to_string(templateId) + ", combo " + std::to_string(id));
            ++lists;
            combo->showPopup();
            QAbstractItemView* view = combo->view();
            ASSERT_TRUE(view->isVisible());
            const int row = view->sizeHintForRow(0);
            ASSERT_GT(row, 0);
            const int rows = static_cast<int>(std::lround(static_cast<double>(view->viewport()->height()) / row));
            const int wanted = std::min(30, combo->count());
            // Where the screen is too low for thirty entries, the list fills it.
            const int room = screen.height() / row - 2;
            EXPECT_LE(rows, wanted);
            EXPECT_GE(rows, std::min(wanted, room)) << "entries shown at once";
            combo->hidePopup();
        }
    }
    EXPECT_EQ(lists, 28) << "the lists of all five pages were opened";
}

}  // namespace
