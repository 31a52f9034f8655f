/*
 * Shows Win32-style message boxes with Qt. The style's icon and button bits pick a QMessageBox
 * setup, and the clicked button maps back to an ID constant. A provider installed under
 * g_providerMutex replaces the real box. A call from another thread is posted to the application's
 * thread, and the caller polls a future shared through PendingBox; it answers IDCANCEL once the
 * abandon flag is set.
 */
#include "ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>

#include "ui/WinApp.h"

namespace ui {

namespace {

std::mutex g_providerMutex;
MessageBoxProvider g_provider;

// shown receives a guarded pointer to the box before exec, so a later queued call can reject it;
// the pointer clears itself when the box is destroyed.
int ShowRealBox(const MessageBoxRequest& r, QPointer<QMessageBox>* shown) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (r.style & MB_ICONMASK) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    QMessageBox box(icon, r.caption, r.text, QMessageBox::NoButton, r.owner);
    QAbstractButton* retry = nullptr;
    QAbstractButton* yes = nullptr;
    switch (r.style & MB_TYPEMASK) {
    case MB_RETRYCANCEL:
        retry = box.addButton(QMessageBox::Retry);
        box.setEscapeButton(box.addButton(QMessageBox::Cancel));
        box.setDefaultButton(static_cast<QPushButton*>(retry));
        break;
    case MB_OKCANCEL:
        box.addButton(QMessageBox::Ok);
        box.setEscapeButton(box.addButton(QMessageBox::Cancel));
        break;
    case MB_YESNO:
        yes = box.addButton(QMessageBox::Yes);
        box.setEscapeButton(box.addButton(QMessageBox::No));
        break;
    default:
        box.setEscapeButton(box.addButton(QMessageBox::Ok));
        break;
    }
    if (shown) *shown = &box;
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // Escape or closing the window gives no Retry, Ok or Yes click, so these map to the cancelling
    // answer. A box with only OK answers IDOK however it closes.
    switch (r.style & MB_TYPEMASK) {
    case MB_RETRYCANCEL: return clicked && clicked == retry ? IDRETRY : IDCANCEL;
    case MB_OKCANCEL: return clicked && box.buttonRole(clicked) == QMessageBox::AcceptRole ? IDOK : IDCANCEL;
    case MB_YESNO: return clicked && clicked == yes ? IDYES : IDNO;
    default: return IDOK;
    }
}

int ShowOnUiThread(const MessageBoxRequest& r, QPointer<QMessageBox>* shown) {
    MessageBoxProvider provider;
    {
        std::lock_guard<std::mutex> lock(g_providerMutex);
        // The provider is copied out under the lock and called after the lock is released, so a
        // provider may call SetMessageBoxProvider itself without deadlocking on the non-recursive
        // mutex.
        provider = g_provider;
    }
    return provider ? provider(r) : ShowRealBox(r, shown);
}

// What a worker and the UI thread share while a box is shown on the worker's behalf.
struct PendingBox {
    std::promise<int> answer;
    QPointer<QMessageBox> box;  // touched on the UI thread only
    std::atomic<bool> abandoned{false};
};

}  // namespace

MessageBoxProvider SetMessageBoxProvider(MessageBoxProvider provider) {
    std::lock_guard<std::mutex> lock(g_providerMutex);
    std::swap(g_provider, provider);
    return provider;
}

int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, UINT style,
                   const std::atomic<bool>* abandon) {
    MessageBoxRequest r{owner, text, caption, style};
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object, or on its thread, the box is shown directly and abandon plays
    // no part.
    if (!app || QThread::currentThread() == app->thread()) return ShowOnUiThread(r, nullptr);

    // Shared ownership keeps the promise and the box pointer alive for queued lambdas that run
    // after the worker has returned.
    auto pending = std::make_shared<PendingBox>();
    std::future<int> answer = pending->answer.get_future();
    QMetaObject::invokeMethod(app, [pending, r] {
        int result = IDCANCEL;
        if (!pending->abandoned) result = ShowOnUiThread(r, &pending->box);
        pending->answer.set_value(pending->abandoned ? IDCANCEL : result);
    }, Qt::QueuedConnection);

    using namespace std::chrono_literals;
    // Polls every 10 ms instead of blocking, so the abandon flag is seen while the box is open.
    while (answer.wait_for(10ms) != std::future_status::ready) {
        if (abandon && abandon->load()) {
            // If the box has not been shown yet, the flag makes the first queued lambda skip it.
            // If the box is already open, the second lambda rejects it.
            pending->abandoned = true;
            QMetaObject::invokeMethod(app, [pending] {
                if (pending->box) pending->box->reject();
            }, Qt::QueuedConnection);
            return IDCANCEL;
        }
    }
    return answer.get();
}

int AfxMessageBox(const QString& text, UINT style) {
    WinApp* app = AfxGetApp();
    const QString caption = app ? app->appName() : ExecutableBaseName();
    return ShowMessageBox(QApplication::activeWindow(), text, caption, style);
}

}  // namespace ui
