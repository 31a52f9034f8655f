#pragma once
// The configuration pages as the program has them: hosted by a real main window, opened offscreen with
// a settings folder of the test's own. Nothing here connects anywhere (Load and Save are never pressed).

#include <QString>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/CDuzaziDedovuDlg.h"
#include "support/GuiFixtures.h"

namespace pages_test {

inline constexpr int kInfoTab = 0;
inline constexpr int kWiFiTab = 1;
inline constexpr int kPortSettingsTab = 2;
inline constexpr int kPortRoutingTab = 3;

class PageTest : public testing_support::GuiTest {
protected:
    void SetUp() override;

    // Selects a tab as the user does, so that its page is on display and its controls can take the focus.
    void ShowTab(int tab);
    // Enables the four pages, as a successful Load leaves them.
    void EnablePages() { dlg->EnableConfigPages(true); }

    // The texts of the message boxes shown so far, in order.
    std::vector<QString> Prompts() const;

    std::unique_ptr<CDuzaziDedovuDlg> dlg;
};

// A control's text as its page shows it (edit, label, a combo's edit field).
QString Text(const ui::Dialog& page, int id);
void SetText(ui::Dialog& page, int id, const QString& text);

// Every control in `editable` is enabled exactly when `enabled`; every other control (labels, group
// boxes) is enabled.
void ExpectEditableControls(const ui::Dialog& page, std::initializer_list<int> editable, bool enabled);

// Problems with a page as the main window places it: a control that reaches beyond the page's area
// (and so is cut off by the tab control).
std::vector<std::string> ControlsOutsidePage(const ui::Dialog& page);

// The entries of combo `id`, in list order.
std::vector<QString> Entries(const ui::Dialog& page, int id);
std::vector<QString> Strings(std::initializer_list<const char*> texts);

}  // namespace pages_test
