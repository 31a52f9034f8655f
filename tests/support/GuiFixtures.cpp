/*
 * Gives the GUI tests a settings folder of their own, an application object, input that goes
 * through real widget event handling, a polling wait and a dialog layout check. SettingsSandbox
 * sends user-scope native settings to a temporary folder. GuiTest builds the application and
 * clears the scripted message-box record both when a test starts and when it ends, so records
 * never carry over between tests. LayoutProblems measures each control's text against its width
 * and tests every pair of controls for overlap.
 */
#include "support/GuiFixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "ui/Dialog.h"

namespace testing_support {

SettingsSandbox::SettingsSandbox() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
}

// Builds the path from the sandbox folder, a subfolder named by kRegistryKey and "<appName>.conf";
// it neither creates nor checks the file.
QString SettingsSandbox::file(const QString& appName) const {
    return dir_.path() + QStringLiteral("/") + QString::fromUtf8(kRegistryKey) + QStringLiteral("/") + appName +
           QStringLiteral(".conf");
}

GuiTest::GuiTest() : app_(std::make_unique<ui::WinApp>(QStringLiteral("DuzaziDedovu"))) {
    app_->SetRegistryKey(QString::fromUtf8(kRegistryKey));
    boxes_.Reset();
}

GuiTest::~GuiTest() { boxes_.Reset(); }

void Type(QWidget* w, const QString& text) {
    w->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(w, text);
}

// Falls back to the line edit of an editable combo box. If neither is found, the ASSERT fails the
// test and returns. Select-all followed by Delete empties the field before typing.
void Retype(QWidget* w, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!edit) {
        if (auto* combo = qobject_cast<QComboBox*>(w)) edit = combo->lineEdit();
    }
    ASSERT_NE(edit, nullptr);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

void PressKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(w, static_cast<Qt::Key>(key), modifiers);
}

// `done` is checked before any waiting, so a condition that already holds returns at once. Each
// round processes events for up to 10 ms and then waits 5 ms, so the timeout can be overrun by one
// round.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return true;
}

namespace {

// A negative id prints as "unnamed"; the text comes from a label, a button or a group box title.
std::string Name(int id, const QWidget* w) {
    QString text;
    if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) text = g->title();
    return (id >= 0 ? std::to_string(id) : std::string("unnamed")) + " \"" + text.toStdString() + "\"";
}

}  // namespace

std::vector<std::string> LayoutProblems(const ui::Dialog& dialog) {
    std::vector<std::string> problems;
    const auto& controls = dialog.controls();
    for (const auto& [id, w] : controls) {
        const QFontMetrics fm = w->fontMetrics();
        int needed = 0;
        QString text;
        // Only labels without a pixmap are measured, for both width and height. A check box is
        // measured by its size hint. Buttons and group boxes add a fixed 8 or 16 px to the text
        // width.
        if (auto* l = qobject_cast<const QLabel*>(w); l && l->pixmap().isNull()) {
            text = l->text();
            needed = fm.horizontalAdvance(text);
            if (fm.height() > w->height()) problems.push_back(Name(id, w) + ": text taller than its label");
        } else if (auto* c = qobject_cast<const QCheckBox*>(w)) {
            text = c->text();
            needed = c->sizeHint().width();
        } else if (auto* b = qobject_cast<const QPushButton*>(w)) {
            text = b->text();
            needed = fm.horizontalAdvance(text) + 8;
        } else if (auto* g = qobject_cast<const QGroupBox*>(w)) {
            text = g->title();
            needed = fm.horizontalAdvance(text) + 16;
        }
        if (!text.isEmpty() && needed > w->width())
            problems.push_back(Name(id, w) + ": text needs " + std::to_string(needed) + " px, has " +
                               std::to_string(w->width()));
    }
    // Compares each unordered pair once (j > i); 10 controls give 45 comparisons.
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const QWidget* a = controls[i].second;
            const QWidget* b = controls[j].second;
            // A group box frames its neighbours; overlapping them is what it is for.
            if (qobject_cast<const QGroupBox*>(a) || qobject_cast<const QGroupBox*>(b)) continue;
            if (a->geometry().intersects(b->geometry()))
                problems.push_back(Name(controls[i].first, a) + " overlaps " + Name(controls[j].first, b));
        }
    }
    return problems;
}

}  // namespace testing_support
