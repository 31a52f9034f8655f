#pragma once
// Work that must not freeze a window, such as a transfer with the unit: it runs on a worker thread
// while the window waits for it. The window keeps repainting but takes no input, so nothing else can
// start meanwhile; after a short while a progress dialog shows what the work says it is doing, with a
// Cancel button. Boxes the work shows through ShowMessageBox appear on the UI thread as usual.

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

#include "net/CancelToken.h"

class QWidget;

namespace ui {

class BackgroundTask {
public:
    BackgroundTask(QWidget* window, const QString& title);
    ~BackgroundTask();
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // How long the work may take before the progress dialog appears.
    std::chrono::milliseconds showAfter{300};

    // Runs `work` on a worker thread and returns when it has finished, processing events meanwhile.
    void Run(const std::function<void()>& work);

    // From any thread: what the work is doing now, and how far it is (total 0: unknown).
    void SetStatus(const QString& text, int done = 0, int total = 0);
    // From any thread: the Cancel button's text, for when cancelling only skips what is left.
    void SetCancelText(const QString& text);

    // Cancelled from the dialog, or by Cancel(): the work should stop as soon as it can.
    const net::CancelToken& token() const { return token_; }
    void Cancel();

    // The progress dialog while it is shown, else nullptr.
    QProgressDialog* dialog() const { return dialog_; }

private:
    class InputBlocker;
    void ShowDialog();
    void ApplyStatus();

    QWidget* window_;
    QString title_;
    net::CancelToken token_;
    QObject context_;  // queued updates from the worker go through it and die with it
    QPointer<QProgressDialog> dialog_;

    std::mutex mutex_;  // guards the three below
    QString status_;
    int done_ = 0, total_ = 0;
    QString cancelText_;
    std::atomic<bool> updatePending_{false};
};

}  // namespace ui
