#pragma once
// A group box drawn the classic way: an etched frame whose top line runs through the middle of the
// title, so the frame sits where a dialog template puts it. It only frames its neighbours: they are
// not its children, and it lets their clicks through.

#include <QGroupBox>

namespace ui {

class GroupFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit GroupFrame(const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
