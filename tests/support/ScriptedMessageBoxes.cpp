/*
 * Provides the message-box double. Install gives ui a provider that sends each box to Answer,
 * which records it and returns the next scripted answer or a default chosen by the box's style.
 * Script, OnNextBox and Reset prepare that state, and boxes and count read it back. One mutex
 * guards every member they touch.
 */
#include "support/ScriptedMessageBoxes.h"

namespace testing_support {

ScriptedMessageBoxes& ScriptedMessageBoxes::Instance() {
    static ScriptedMessageBoxes instance;
    return instance;
}

void ScriptedMessageBoxes::Install() {
    // The lambda captures this, so the object must outlive any use of the provider.
    ui::SetMessageBoxProvider([this](const ui::MessageBoxRequest& r) { return Answer(r); });
}

void ScriptedMessageBoxes::Script(std::initializer_list<int> answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Appends, so answers scripted by several calls are used in the order the calls were made.
    script_.insert(script_.end(), answers.begin(), answers.end());
}

void ScriptedMessageBoxes::OnNextBox(std::function<void()> action) {
    std::lock_guard<std::mutex> lock(mutex_);
    onNext_ = std::move(action);
}

void ScriptedMessageBoxes::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    script_.clear();
    boxes_.clear();
    onNext_ = nullptr;
}

std::vector<RecordedBox> ScriptedMessageBoxes::boxes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return boxes_;
}

int ScriptedMessageBoxes::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(boxes_.size());
}

int ScriptedMessageBoxes::count(const QString& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const RecordedBox& b : boxes_) n += b.text == text ? 1 : 0;
    return n;
}

int ScriptedMessageBoxes::Answer(const ui::MessageBoxRequest& r) {
    std::function<void()> action;
    int answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        boxes_.push_back({r.text, r.caption, r.style, r.owner != nullptr});
        // The action is moved out and run only after the lock is released, so it may call back
        // into this object without deadlocking. Each action fires for one box only.
        action = std::move(onNext_);
        onNext_ = nullptr;
        if (!script_.empty()) {
            answer = script_.front();
            script_.pop_front();
        } else {
            switch (r.style & ui::MB_TYPEMASK) {
            case ui::MB_RETRYCANCEL: answer = ui::IDCANCEL; break;
            case ui::MB_YESNO: answer = ui::IDNO; break;
            default: answer = ui::IDOK; break;
            }
        }
    }
    if (action) action();
    return answer;
}

}  // namespace testing_support
