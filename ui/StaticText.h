#pragma once
// A static text control. A text wider than the control is drawn cut short with an ellipsis and shown
// whole in a tooltip; the control itself keeps the whole text, so reading it back loses nothing.

#include <QLabel>

namespace ui {

class StaticText : public QLabel {
    Q_OBJECT
public:
    explicit StaticText(QWidget* parent = nullptr);

    // The text is wider than the control and is drawn shortened.
    bool isElided() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
