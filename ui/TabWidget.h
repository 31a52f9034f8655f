#pragma once
// The tab control: a row of tabs over a framed display area. Pages are not its children: the owner
// places them over AdjustRect's display area, so each page stays a window of its own.
//
// From anywhere in its window, Ctrl+Tab and Ctrl+PageDown select the next tab and Ctrl+Shift+Tab and
// Ctrl+PageUp the previous one, wrapping around as property sheets do; the arrow keys move along the
// tabs while the tab row has the focus. Each of these is a user's selection, exactly as a click.

#include <QWidget>

class QTabBar;

namespace ui {

class TabWidget : public QWidget {
    Q_OBJECT
public:
    explicit TabWidget(QWidget* parent = nullptr);

    QTabBar* bar() const { return bar_; }
    int insertItem(int index, const QString& text);
    int count() const;
    int currentIndex() const;
    // Changes the selection without notifying (as a program would); returns the previous selection.
    int setCurrentIndex(int index);
    // larger false: the display area inside `rect` (in this widget's coordinates); true: the reverse.
    QRect adjustRect(bool larger, const QRect& rect) const;
    // Selects the tab `steps` away from the current one, wrapping around, as the user does: the focus
    // goes to the tab row and the owner is told.
    void selectByKeyboard(int steps);

signals:
    // The user selected another tab.
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int barHeight() const;
    QTabBar* bar_;
    bool programmatic_ = false;
};

}  // namespace ui
