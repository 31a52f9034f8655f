#pragma once
// Fixtures and helpers of the GUI tests: a settings store of the test's own, an application object,
// typing and clicking into real widgets, and a layout check for dialogs.

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/ScriptedMessageBoxes.h"
#include "ui/WinApp.h"

class QWidget;
namespace ui {
class Dialog;
}

namespace testing_support {

inline constexpr const char* kRegistryKey = "Local AppWizard-Generated Applications";

// Points the settings store at a fresh temporary folder for as long as it lives.
class SettingsSandbox {
public:
    SettingsSandbox();
    QString path() const { return dir_.path(); }
    // The settings file of application `appName`, and whether it exists.
    QString file(const QString& appName) const;

private:
    QTemporaryDir dir_;
};

// A test with its own settings folder, an application object named "DuzaziDedovu" whose settings area is
// named, and an empty message-box record.
class GuiTest : public ::testing::Test {
protected:
    GuiTest();
    ~GuiTest() override;
    SettingsSandbox settings_;
    std::unique_ptr<ui::WinApp> app_;
    ScriptedMessageBoxes& boxes_ = ScriptedMessageBoxes::Instance();
};

// Gives `w` the focus, selects what it holds and types `text` key by key.
void Type(QWidget* w, const QString& text);
// Replaces the text of a line edit as a user would (select all, type).
void Retype(QWidget* w, const QString& text);
void Click(QWidget* w);
// Presses a key with the focus where it is.
void PressKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Runs the event loop until `done` or the time-out; true when done.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Problems with a dialog's layout: text that does not fit its control, controls that overlap.
std::vector<std::string> LayoutProblems(const ui::Dialog& dialog);

}  // namespace testing_support

// Readable Qt texts in test failures and their messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline std::ostream& operator<<(std::ostream& out, const QString& text) { return out << text.toStdString(); }
