/*
 * Runs a caller's work on a std::thread while the calling thread runs a local QEventLoop, so
 * windows still repaint while an InputBlocker swallows input to the given window. A precise
 * single-shot timer shows the progress dialog after showAfter. The worker stores status under
 * mutex_, and ApplyStatus copies it into the dialog through calls queued on context_. When the
 * work returns, it queues the loop's quit; Run then joins the thread and removes the dialog and
 * the busy cursor.
 */
#include "ui/BackgroundTask.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <thread>

namespace ui {

// Swallows the user's input to one window (and its children) for as long as it lives; other windows,
// such as the progress dialog and message boxes, work as usual.
class BackgroundTask::InputBlocker : public QObject {
public:
    // The filter sits on the whole application so it sees events for every child of the window;
    // blocking lasts exactly as long as this object.
    explicit InputBlocker(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Events for other windows, and all events once the watched window is gone (QPointer
        // null), pass through.
        if (!widget || !window_ || widget->window() != window_) return false;
        switch (event->type()) {
        case QEvent::Close:
            // Close is ignored and consumed, so the window cannot be closed while the work runs.
            event->ignore();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
            return true;
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> window_;
};

BackgroundTask::BackgroundTask(QWidget* window, const QString& title) : window_(window), title_(title) {}

BackgroundTask::~BackgroundTask() {
    if (dialog_) delete dialog_;
}

void BackgroundTask::Run(const std::function<void()>& work) {
    InputBlocker blocker(window_);
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    QEventLoop loop;
    QTimer showTimer;
    showTimer.setSingleShot(true);
    showTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&showTimer, &QTimer::timeout, &context_, [this] { ShowDialog(); });
    showTimer.start(showAfter);

    // Captures loop and work by reference; both outlive the thread because Run joins it before
    // returning. The quit is queued so it runs on the loop's thread.
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The quit is posted only after work() has returned, so this join ends almost at once.
    worker.join();

    showTimer.stop();
    if (dialog_) {
        dialog_->hide();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
    QApplication::restoreOverrideCursor();
}

void BackgroundTask::SetStatus(const QString& text, int done, int total) {
    {
        std::lock_guard lock(mutex_);
        status_ = text;
        done_ = done;
        total_ = total;
    }
    // One update waits at a time: the dialog shows the latest state, however fast the work goes.
    if (!updatePending_.exchange(true)) QMetaObject::invokeMethod(&context_, [this] { ApplyStatus(); }, Qt::QueuedConnection);
}

void BackgroundTask::SetCancelText(const QString& text) {
    {
        std::lock_guard lock(mutex_);
        cancelText_ = text;
    }
    if (!updatePending_.exchange(true)) QMetaObject::invokeMethod(&context_, [this] { ApplyStatus(); }, Qt::QueuedConnection);
}

void BackgroundTask::Cancel() { token_.Cancel(); }

void BackgroundTask::ShowDialog() {
    dialog_ = new QProgressDialog(window_);
    dialog_->setWindowTitle(title_);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(0);
    dialog_->setMinimumWidth(360);
    QObject::connect(dialog_, &QProgressDialog::canceled, &context_, [this] {
        Cancel();
        if (dialog_) dialog_->setLabelText(QStringLiteral("Cancelling…"));
    });
    ApplyStatus();
    dialog_->show();
}

void BackgroundTask::ApplyStatus() {
    // Cleared before the values are copied, so a SetStatus arriving after the copy queues a fresh
    // update instead of being lost.
    updatePending_ = false;
    // After cancelling, status updates no longer overwrite "Cancelling…".
    if (!dialog_ || token_.cancelled()) return;
    QString status, cancelText;
    int done, total;
    {
        std::lock_guard lock(mutex_);
        status = status_, cancelText = cancelText_, done = done_, total = total_;
    }
    // A modal progress dialog processes events while it takes a new value, which may bring the next
    // update in: nothing may be locked here.
    dialog_->setLabelText(status);
    if (!cancelText.isEmpty()) dialog_->setCancelButtonText(cancelText);
    dialog_->setMaximum(total);
    // dialog_ is a QPointer and is checked again, as it may have become null during the calls
    // above. With total 0 both maximum and value are 0, which QProgressDialog shows as a busy
    // indicator.
    if (dialog_) dialog_->setValue(total > 0 ? done : 0);
}

}  // namespace ui
