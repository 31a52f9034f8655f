/*
 * A label that keeps its full plain text. When that text is wider than the contents rectangle, it
 * paints the text cut short with a trailing ellipsis and answers tooltip requests with the full
 * text.
 */
#include "ui/StaticText.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace ui {

StaticText::StaticText(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

bool StaticText::isElided() const {
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

bool StaticText::event(QEvent* event) {
    // A tooltip set by the program wins; otherwise a shortened text shows itself whole.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (isElided()) {
            QToolTip::showText(help->globalPos(), text(), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QLabel::event(event);
}

void StaticText::paintEvent(QPaintEvent* event) {
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QRect area = contentsRect();
    // Drawing through the style with the visual alignment keeps right-to-left layouts mirrored, as
    // QLabel does.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&p, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(),
                          shown, foregroundRole());
}

}  // namespace ui
