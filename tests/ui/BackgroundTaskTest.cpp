// Work on a worker thread while a window waits: the window goes on processing events but takes no
// input, the work's status reaches the progress dialog, and Cancel reaches the work at once.
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <thread>

#include "support/GuiFixtures.h"
#include "ui/BackgroundTask.h"
#include "ui/MessageBox.h"

using namespace std::chrono_literals;

namespace {

class BackgroundTaskTest : public testing_support::GuiTest {
protected:
    BackgroundTaskTest() {
        button = new QPushButton(QStringLiteral("Save"), &window);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
    QWidget window;
    QPushButton* button;
    int clicks = 0;
};

TEST_F(BackgroundTaskTest, TheWorkRunsElsewhereWhileEventsFlowAndInputIsHeldBack) {
    ui::BackgroundTask task(&window, QStringLiteral("Work"));
    task.showAfter = 1h;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        // The user tries the window meanwhile: a click, the space bar on the button.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
    });
    ticker.start(10);
    std::thread::id worker;
    int answer = 0;
    task.Run([&] {
        worker = std::this_thread::get_id();
        // A box from the worker is shown on the UI thread and answered as usual.
        answer = ui::ShowMessageBox(&window, QStringLiteral("Retry?"), QStringLiteral("Box"), ui::MB_RETRYCANCEL);
        std::this_thread::sleep_for(200ms);
    });
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(answer, ui::IDCANCEL);
    EXPECT_EQ(boxes_.count(QStringLiteral("Retry?")), 1);
    EXPECT_GE(ticks, 10);
    EXPECT_EQ(clicks, 0);

    // Afterwards the window takes input again.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(BackgroundTaskTest, CancelReachesAWorkerWaitingOnTheUnit) {
    ui::BackgroundTask task(&window, QStringLiteral("Work"));
    task.showAfter = 1h;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    QTimer::singleShot(100, [&task] { task.Cancel(); });
    net::CancelToken::WaitResult result = net::CancelToken::Ready;
    const auto start = std::chrono::steady_clock::now();
    task.Run([&] { result = task.token().Wait(fds[0], POLLIN, 10s); });
    EXPECT_EQ(result, net::CancelToken::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    ::close(fds[0]);
    ::close(fds[1]);
}

// The dialog shows the last status however fast the work reports, and its Cancel stops the work.
TEST_F(BackgroundTaskTest, TheProgressDialogShowsTheLatestStatusAndCancels) {
#ifdef __SANITIZE_THREAD__
    // Showing a window makes Qt paint on its own thread pool, which this tool cannot follow.
    GTEST_SKIP() << "shows a window";
#endif
    ui::BackgroundTask task(&window, QStringLiteral("Work"));
    task.showAfter = 50ms;
    QString shown;
    bool cancelPressed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QProgressDialog* dialog = task.dialog();
        if (!dialog || !dialog->isVisible() || !dialog->labelText().startsWith("Step 100000")) return;
        shown = dialog->labelText();
        EXPECT_EQ(dialog->value(), 99999);
        EXPECT_EQ(dialog->maximum(), 100000);
        dialog->findChild<QPushButton*>()->click();
        cancelPressed = true;
        poll.stop();
    });
    poll.start(5);
    task.Run([&] {
        for (int i = 1; i <= 100000; ++i) task.SetStatus(QStringLiteral("Step %1").arg(i), i - 1, 100000);
        while (!task.token().cancelled()) std::this_thread::sleep_for(1ms);
    });
    EXPECT_TRUE(cancelPressed);
    EXPECT_EQ(shown, "Step 100000");
    EXPECT_EQ(task.dialog(), nullptr) << "the dialog goes with the work";
}

}  // namespace
