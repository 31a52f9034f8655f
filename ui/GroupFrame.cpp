/*
 * Draws a group box as an etched frame in two passes, dark then light, with the top line at half
 * the font height and broken for the title. The widget also ignores the mouse, so the controls
 * lying under it keep their clicks.
 */
#include "ui/GroupFrame.h"

#include <QPainter>

namespace ui {

GroupFrame::GroupFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GroupFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    const int top = fm.height() / 2;
    // Right and bottom stop two pixels short because the light pass is drawn one pixel lower and
    // further right, and it must still fall inside the widget.
    const int left = 0, right = width() - 2, bottom = height() - 2;
    const int titleX = fm.averageCharWidth();
    // The four extra pixels leave two pixels of space on each side of the title within the gap in
    // the top line.
    const int titleWidth = title().isEmpty() ? 0 : fm.horizontalAdvance(title()) + 4;

    // An etched line: a dark line with a light one beside it.
    for (int pass = 0; pass < 2; ++pass) {
        p.setPen(pass == 0 ? palette().color(QPalette::Mid) : palette().color(QPalette::Light));
        const int o = pass;
        p.drawLine(left + o, top + o, left + o, bottom + o);
        p.drawLine(left + o, bottom + o, right + o, bottom + o);
        p.drawLine(right + o, top + o, right + o, bottom + o);
        if (titleWidth > 0) {
            p.drawLine(left + o, top + o, titleX - 1, top + o);
            p.drawLine(titleX + titleWidth, top + o, right + o, top + o);
        } else {
            p.drawLine(left + o, top + o, right + o, top + o);
        }
    }
    if (titleWidth > 0) {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(QRect(titleX + 2, 0, titleWidth, fm.height()), Qt::AlignLeft | Qt::AlignTop, title());
    }
}

}  // namespace ui
