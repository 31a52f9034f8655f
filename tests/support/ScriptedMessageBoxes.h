#pragma once
// The message-box double of the GUI tests: records every box and answers from a script. With the
// script empty, an OK box answers IDOK, a Retry/Cancel box IDCANCEL and a Yes/No box IDNO, so no test
// can loop, block or agree to something it did not ask for.
// GuiTestMain installs it for every GUI test.

#include <QString>

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "ui/MessageBox.h"

namespace testing_support {

struct RecordedBox {
    QString text;
    QString caption;
    ui::UINT style;
    bool hadOwner;
};

class ScriptedMessageBoxes {
public:
    // The instance the GUI test main installed.
    static ScriptedMessageBoxes& Instance();

    void Install();
    // Answers for the next boxes, in order.
    void Script(std::initializer_list<int> answers);
    // Runs `action` while the box is "open" (before it answers), e.g. to close a window meanwhile.
    void OnNextBox(std::function<void()> action);
    // Forgets recorded boxes and the script.
    void Reset();

    std::vector<RecordedBox> boxes() const;
    int count() const;
    // How many recorded boxes have this text.
    int count(const QString& text) const;

private:
    int Answer(const ui::MessageBoxRequest& request);
    mutable std::mutex mutex_;
    std::deque<int> script_;
    std::vector<RecordedBox> boxes_;
    std::function<void()> onNext_;
};

}  // namespace testing_support
