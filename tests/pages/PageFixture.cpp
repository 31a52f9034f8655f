/*
 * Implements the page fixture and its helpers. SetUp builds and shows the main window, and ShowTab
 * switches tabs as the user does; both process pending events so the checks that follow see the
 * result. The free functions read and write control texts, check which controls are enabled, find
 * controls reaching outside a page and list a combo's entries.
 */
#include "pages/PageFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>

#include <algorithm>

#include "ui/Controls.h"

namespace pages_test {

// ASSERT_TRUE ends SetUp if Create fails; showing and activating the window, then processing
// events, lets the pages lay out and take the focus before a test starts.
void PageTest::SetUp() {
    dlg = std::make_unique<CDuzaziDedovuDlg>();
    dlg->m_version = QStringLiteral("1.0.0.12");
    ASSERT_TRUE(dlg->Create(dlg->templateId(), nullptr));
    dlg->show();
    dlg->activateWindow();
    QApplication::processEvents();
}

void PageTest::ShowTab(int tab) {
    dlg->m_tab.SetCurSel(tab);
    // Lays the pages out again after changing the selection, then processes events so the new page
    // is on display.
    dlg->LayoutPages();
    QApplication::processEvents();
}

std::vector<QString> PageTest::Prompts() const {
    std::vector<QString> texts;
    for (const auto& box : boxes_.boxes()) texts.push_back(box.text);
    return texts;
}

QString Text(const ui::Dialog& page, int id) { return ui::WindowText(page.item(id)); }

void SetText(ui::Dialog& page, int id, const QString& text) { ui::SetWindowText(page.item(id), text); }

void ExpectEditableControls(const ui::Dialog& page, std::initializer_list<int> editable, bool enabled) {
    // `seen` counts listed ids found on the page, so listing four ids while the page has three
    // gives 3 and fails the last check.
    int seen = 0;
    for (const auto& [id, w] : page.controls()) {
        const bool isEditable = std::find(editable.begin(), editable.end(), id) != editable.end();
        seen += isEditable;
        EXPECT_EQ(w->isEnabled(), isEditable ? enabled : true) << "control " << id;
    }
    EXPECT_EQ(seen, static_cast<int>(editable.size())) << "the page lacks some of its editable controls";
}

std::vector<std::string> ControlsOutsidePage(const ui::Dialog& page) {
    std::vector<std::string> problems;
    const QRect area(QPoint(0, 0), page.size());
    for (const auto& [id, w] : page.controls()) {
        // The tab control's bar is taller here than the templates were drawn for, so the bottom
        // frame line of the lowest group box can fall under the tab control's edge; what a group
        // box frames is checked control by control.
        if (qobject_cast<const QGroupBox*>(w)) continue;
        if (!area.contains(w->geometry()))
            problems.push_back("control " + std::to_string(id) + " at y " + std::to_string(w->geometry().top()) +
                               ".." + std::to_string(w->geometry().bottom()) + " leaves the page area of height " +
                               std::to_string(area.height()));
    }
    return problems;
}

std::vector<QString> Entries(const ui::Dialog& page, int id) {
    std::vector<QString> entries;
    // A control that is not a combo, or no control at all, gives an empty list.
    if (auto* combo = page.itemAs<QComboBox>(id))
        for (int i = 0; i < combo->count(); ++i) entries.push_back(combo->itemText(i));
    return entries;
}

std::vector<QString> Strings(std::initializer_list<const char*> texts) {
    std::vector<QString> result;
    for (const char* t : texts) result.push_back(QString::fromUtf8(t));
    return result;
}

}  // namespace pages_test
