/*
 * An IPv4 entry control built from four frameless QLineEdits in a horizontal layout, with dot
 * labels between them. One shared validator limits each field to 0-255. An event filter on every
 * field handles the keys that cross between fields and repaints when the focus changes. onEdited
 * reports each user edit and moves on after a third digit. The control paints its own line-edit
 * frame so that its focus state follows whichever field has the focus.
 */
#include "ui/IpAddressWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOption>

namespace ui {

namespace {

// Accepts a blank field or one to three ASCII digits worth at most 255: "255" passes, while "256"
// is Invalid, so that keystroke is refused.
class OctetValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        if (input.isEmpty()) return Acceptable;
        if (input.size() > 3) return Invalid;
        for (QChar ch : input)
            if (!ch.isDigit() || ch.unicode() > 127) return Invalid;
        return input.toInt() <= 255 ? Acceptable : Invalid;
    }
};

}  // namespace

IpAddressWidget::IpAddressWidget(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    auto* validator = new OctetValidator(this);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setAlignment(Qt::AlignCenter);
            layout->addWidget(dot);
        }
        auto* f = new QLineEdit(this);
        f->setFrame(false);
        f->setAlignment(Qt::AlignCenter);
        f->setValidator(validator);
        f->setMaxLength(3);
        f->installEventFilter(this);
        f->setObjectName(QStringLiteral("octet%1").arg(i));
        // Only the first field is in the Tab order; the others are reached from inside the control.
        if (i > 0) f->setFocusPolicy(Qt::ClickFocus);
        // textEdited fires only for user edits, so setAddress and clear never emit fieldChanged.
        connect(f, &QLineEdit::textEdited, this, [this, i] { onEdited(i); });
        layout->addWidget(f, 1);
        fields_[i] = f;
    }
    setFocusProxy(fields_[0]);
    setFocusPolicy(Qt::StrongFocus);
}

void IpAddressWidget::setAddress(uint32_t address) {
    // Octet i comes from bits 31-24 down to bits 7-0: 0x0A000102 fills the fields with 10, 0, 1
    // and 2.
    for (int i = 0; i < 4; ++i) fields_[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFF));
}

uint32_t IpAddressWidget::address() const {
    uint32_t a = 0;
    for (int i = 0; i < 4; ++i) a = (a << 8) | (fields_[i]->text().toUInt() & 0xFF);
    return a;
}

int IpAddressWidget::nonBlankFields() const {
    int n = 0;
    for (auto* f : fields_) n += f->text().isEmpty() ? 0 : 1;
    return n;
}

void IpAddressWidget::clear() {
    for (auto* f : fields_) f->clear();
}

void IpAddressWidget::onEdited(int index) {
    QLineEdit* f = fields_[index];
    emit fieldChanged(index, f->text().toInt());
    // Only a third digit typed at the end of the text moves on. Selecting the next field's text
    // lets the following keystroke replace it.
    if (f->text().size() == 3 && f->cursorPosition() == 3 && index < 3) {
        fields_[index + 1]->setFocus(Qt::TabFocusReason);
        fields_[index + 1]->selectAll();
    }
}

bool IpAddressWidget::fieldHasFocus() const {
    for (auto* f : fields_)
        if (f->hasFocus()) return true;
    return false;
}

bool IpAddressWidget::focusNextPrevChild(bool next) {
    // Shift+Tab from a later field would otherwise stop at the first field of this same control.
    if (next || fields_[0]->hasFocus() || !fieldHasFocus()) return QFrame::focusNextPrevChild(next);
    // Making the first field click-only while Qt searches lets the backward step skip it and leave
    // the control. Its policy is restored afterwards.
    fields_[0]->setFocusPolicy(Qt::ClickFocus);
    const bool moved = QFrame::focusNextPrevChild(next);
    fields_[0]->setFocusPolicy(Qt::StrongFocus);
    return moved;
}

void IpAddressWidget::paintEvent(QPaintEvent*) {
    // Drawn as an edit box, so it shows the focus the way the other edits do.
    QPainter p(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (fieldHasFocus()) option.state |= QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p, this);
}

bool IpAddressWidget::eventFilter(QObject* watched, QEvent* event) {
    // Repaints on every field focus change so that the drawn focus frame follows the fields.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
    if (event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    int index = -1;
    for (int i = 0; i < 4; ++i)
        if (fields_[i] == watched) index = i;
    if (index < 0) return false;
    QLineEdit* f = fields_[index];
    // Keys held with Ctrl, Alt or Meta belong to the window (Alt+Space opens its menu).
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if ((key->key() == Qt::Key_Period || key->key() == Qt::Key_Space) && index < 3) {
        // Period and Space are swallowed in fields 0-2 and advance only from a non-empty field. In
        // the last field they reach the edit, whose validator refuses them.
        if (!f->text().isEmpty()) {
            fields_[index + 1]->setFocus(Qt::TabFocusReason);
            fields_[index + 1]->selectAll();
        }
        return true;
    }
    // Backspace with the cursor at the start and no selection steps back to the end of the
    // previous field without deleting anything.
    if (key->key() == Qt::Key_Backspace && f->cursorPosition() == 0 && !f->hasSelectedText() && index > 0) {
        fields_[index - 1]->setFocus(Qt::BacktabFocusReason);
        fields_[index - 1]->setCursorPosition(fields_[index - 1]->text().size());
        return true;
    }
    if (key->key() == Qt::Key_Right && f->cursorPosition() == f->text().size() && index < 3) {
        fields_[index + 1]->setFocus(Qt::TabFocusReason);
        fields_[index + 1]->setCursorPosition(0);
        return true;
    }
    if (key->key() == Qt::Key_Left && f->cursorPosition() == 0 && index > 0) {
        fields_[index - 1]->setFocus(Qt::BacktabFocusReason);
        fields_[index - 1]->setCursorPosition(fields_[index - 1]->text().size());
        return true;
    }
    return false;
}

void IpAddressWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        setBackgroundRole(isEnabled() ? QPalette::Base : QPalette::Window);
    QFrame::changeEvent(event);
}

}  // namespace ui
