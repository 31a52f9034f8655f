#pragma once
// Message boxes. Every box of the program goes through ShowMessageBox, which a test replaces with a
// scripted double. It may be called from any thread: a call from a worker is shown on the UI thread on
// its behalf and the worker waits for the answer (or gives up when asked to).

#include <QString>

#include <atomic>
#include <functional>

#include "ui/WinTypes.h"

class QWidget;

namespace ui {

struct MessageBoxRequest {
    QWidget* owner = nullptr;
    QString text;
    QString caption;
    UINT style = MB_OK;
};

// Shows the box and returns the button pressed (IDOK, IDCANCEL, IDRETRY...). Runs on the UI thread.
using MessageBoxProvider = std::function<int(const MessageBoxRequest&)>;

// Replaces how boxes are shown (nullptr restores the real boxes). Returns the previous provider.
MessageBoxProvider SetMessageBoxProvider(MessageBoxProvider provider);

// Shows a box and returns the button pressed. From a worker thread, `abandon` (optional) ends the wait
// early: when it becomes true the box is closed and the result is IDCANCEL.
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, UINT style,
                   const std::atomic<bool>* abandon = nullptr);

// A box with the application's name as its caption.
int AfxMessageBox(const QString& text, UINT style = MB_OK);

}  // namespace ui
