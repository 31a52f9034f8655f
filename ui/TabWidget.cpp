/*
 * A tab control made of a QTabBar child along the top and a style-drawn frame below it. Pages stay
 * outside the widget, and the owner places them through adjustRect. insertItem and setCurrentIndex
 * raise programmatic_ around the bar call so that the currentChanged handler stays silent. Clicks,
 * arrow keys and the window-wide Ctrl shortcuts reach selectionChanged.
 */
#include "ui/TabWidget.h"

#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace ui {

namespace {
// Space between the frame and the display area, as a tab control leaves it.
constexpr int kDisplayMargin = 2;
}  // namespace

TabWidget::TabWidget(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    bar_->setUsesScrollButtons(true);
    bar_->setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(bar_);
    setFocusPolicy(Qt::ClickFocus);
    connect(bar_, &QTabBar::currentChanged, this, [this](int) {
        if (!programmatic_) emit selectionChanged();
    });

    // Shift+Tab arrives as Backtab with Shift held; both spellings are bound so either reaches here.
    const struct {
        QKeyCombination keys;
        int steps;
    } kPageKeys[] = {
        {Qt::CTRL | Qt::Key_Tab, 1},
        {Qt::CTRL | Qt::Key_PageDown, 1},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1},
        {Qt::CTRL | Qt::Key_PageUp, -1},
    };
    for (const auto& k : kPageKeys) {
        auto* shortcut = new QShortcut(QKeySequence(k.keys), this);
        shortcut->setContext(Qt::WindowShortcut);
        const int steps = k.steps;
        connect(shortcut, &QShortcut::activated, this, [this, steps] { selectByKeyboard(steps); });
    }
}

void TabWidget::selectByKeyboard(int steps) {
    const int n = bar_->count();
    if (n == 0 || !isEnabled()) return;
    // The focus moves first, as with a click: a page about to be hidden must not still hold it.
    bar_->setFocus(Qt::ShortcutFocusReason);
    // With no current tab (index -1) the step counts from 0. The double modulo keeps negative
    // steps in range: with three tabs, starting from 0 with -1 gives ((-1 % 3) + 3) % 3 = 2.
    const int from = std::max(0, bar_->currentIndex());
    bar_->setCurrentIndex(((from + steps) % n + n) % n);
}

int TabWidget::insertItem(int index, const QString& text) {
    // Inserting into an empty bar makes the new tab current and emits currentChanged; the flag
    // keeps that from reaching the owner as a user selection.
    programmatic_ = true;
    int i = bar_->insertTab(index, text);
    programmatic_ = false;
    update();
    return i;
}

int TabWidget::count() const { return bar_->count(); }
int TabWidget::currentIndex() const { return bar_->currentIndex(); }

int TabWidget::setCurrentIndex(int index) {
    int previous = bar_->currentIndex();
    // An index out of range changes nothing and returns -1 instead of the previous selection.
    if (index < 0 || index >= bar_->count()) return -1;
    programmatic_ = true;
    bar_->setCurrentIndex(index);
    programmatic_ = false;
    return previous;
}

int TabWidget::barHeight() const { return bar_->sizeHint().height(); }

QRect TabWidget::adjustRect(bool larger, const QRect& rect) const {
    const int top = barHeight() + kDisplayMargin;
    // With a bar 20 pixels high, larger false shrinks a rect by 2 on the left, right and bottom
    // and by 22 at the top.
    if (larger) return rect.adjusted(-kDisplayMargin, -top, kDisplayMargin, kDisplayMargin);
    return rect.adjusted(kDisplayMargin, top, -kDisplayMargin, -kDisplayMargin);
}

void TabWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    bar_->setGeometry(2, 0, std::min(bar_->sizeHint().width(), width() - 4), barHeight());
}

void TabWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    // The frame starts one pixel above the bar's bottom so that the selected tab merges into its
    // top line.
    option.rect = rect().adjusted(0, barHeight() - 1, 0, 0);
    option.shape = QTabBar::RoundedNorth;
    option.tabBarSize = bar_->sizeHint();
    option.tabBarRect = bar_->geometry();
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &p, this);
}

}  // namespace ui
