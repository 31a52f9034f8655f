/*
 * Maps Windows-style control calls onto Qt widgets. Wnd and its Edit, Button, ComboBox,
 * IPAddressCtrl and TabCtrl wrappers hold widget_ and cast it to the expected Qt type on each
 * call. When the widget is missing or of another type, the calls do nothing and return CB_ERR, 0,
 * -1, an empty string or the given rect. WindowText and SetWindowText choose the text property by
 * widget type, tested in a fixed order. The static ComboBox helpers work on a bare QComboBox.
 */
#include "ui/Controls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "ui/IpAddressWidget.h"
#include "ui/TabWidget.h"
#include "ui/WinTypes.h"

namespace ui {

// Types are tested in this order; only a top-level widget of none of these types returns its
// window title, and any other widget returns an empty string.
QString WindowText(const QWidget* w) {
    if (!w) return {};
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    if (w->isWindow()) return w->windowTitle();
    return {};
}

void SetWindowText(QWidget* w, const QString& text) {
    if (!w) return;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // Setting the same text again must not move the cursor or drop the selection.
        if (e->text() != text) e->setText(text);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(text);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // A non-editable combo box ignores the text and keeps its selection.
        if (c->isEditable()) c->setEditText(text);
    } else if (w->isWindow()) {
        w->setWindowTitle(text);
    }
}

void Wnd::EnableWindow(bool enable) {
    if (widget_) widget_->setEnabled(enable);
}
bool Wnd::IsWindowEnabled() const { return widget_ && widget_->isEnabled(); }
void Wnd::ShowWindow(bool show) {
    if (widget_) widget_->setVisible(show);
}
bool Wnd::IsWindowVisible() const { return widget_ && widget_->isVisible(); }
void Wnd::SetWindowText(const QString& text) { ui::SetWindowText(widget_, text); }
QString Wnd::GetWindowText() const { return WindowText(widget_); }
void Wnd::SetFocus() {
    if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}

QLineEdit* Edit::edit() const { return qobject_cast<QLineEdit*>(widget_); }
void Edit::SetSel(int start, int end) {
    QLineEdit* e = edit();
    if (!e) return;
    // (0, -1) selects everything; otherwise end - start is the length, e.g. SetSel(2, 5) selects
    // three characters from position 2.
    if (start == 0 && end == -1) {
        e->selectAll();
    } else {
        e->setSelection(start, end - start);
    }
}

QAbstractButton* Button::button() const { return qobject_cast<QAbstractButton*>(widget_); }
int Button::GetCheck() const {
    auto* c = qobject_cast<QCheckBox*>(widget_);
    // Check boxes map to 0 unchecked, 1 checked, 2 partly checked.
    if (c) return c->checkState() == Qt::Checked ? 1 : c->checkState() == Qt::PartiallyChecked ? 2 : 0;
    auto* b = button();
    // Other buttons, such as radio buttons, only report 0 or 1.
    return b && b->isChecked() ? 1 : 0;
}
void Button::SetCheck(int state) {
    if (auto* c = qobject_cast<QCheckBox*>(widget_)) {
        c->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    } else if (auto* b = button()) {
        // On a button that is not a check box, any state but 1 unchecks it.
        b->setChecked(state == 1);
    }
}

QComboBox* ComboBox::combo() const { return qobject_cast<QComboBox*>(widget_); }
int ComboBox::SetCurSel(int index) { return SetCurSel(combo(), index); }
int ComboBox::GetCurSel() const { return GetCurSel(combo()); }
int ComboBox::FindString(int startAfter, const QString& text) const {
    return FindString(combo(), startAfter, text);
}
int ComboBox::SelectString(int startAfter, const QString& text) {
    int i = FindString(startAfter, text);
    // Selects only when a match is found; the index or CB_ERR is returned either way.
    if (i != CB_ERR) SetCurSel(i);
    return i;
}
int ComboBox::AddString(const QString& text) { return AddString(combo(), text); }
int ComboBox::GetCount() const { return combo() ? combo()->count() : 0; }
QString ComboBox::GetLBText(int index) const { return combo() ? combo()->itemText(index) : QString(); }
void ComboBox::ResetContent() {
    if (combo()) combo()->clear();
}

int ComboBox::SetCurSel(QComboBox* c, int index) {
    if (!c) return CB_ERR;
    // An out-of-range index, e.g. -1, clears the selection and any edited text and returns CB_ERR.
    if (index < 0 || index >= c->count()) {
        c->setCurrentIndex(-1);
        if (c->isEditable()) c->setEditText(QString());
        return CB_ERR;
    }
    c->setCurrentIndex(index);
    return index;
}

int ComboBox::GetCurSel(const QComboBox* c) {
    return c ? c->currentIndex() : CB_ERR;
}

int ComboBox::FindString(const QComboBox* c, int startAfter, const QString& text) {
    if (!c) return CB_ERR;
    const int n = c->count();
    if (n == 0) return CB_ERR;
    // The search starts just after startAfter and wraps around, testing a case-insensitive prefix:
    // with 5 items and startAfter 3 it tries 4, 0, 1, 2, 3. A startAfter of -1 or out of range
    // starts at 0.
    int first = (startAfter < -1 || startAfter >= n) ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        int i = (first + k) % n;
        if (c->itemText(i).startsWith(text, Qt::CaseInsensitive)) return i;
    }
    return CB_ERR;
}

int ComboBox::AddString(QComboBox* c, const QString& text) {
    if (!c) return CB_ERR;
    // Without a true "sorted" property the item is simply appended.
    if (!c->property("sorted").toBool()) {
        c->addItem(text);
        return c->count() - 1;
    }
    int i = 0;
    while (i < c->count() && QString::compare(c->itemText(i), text, Qt::CaseInsensitive) <= 0) ++i;
    c->insertItem(i, text);
    return i;
}

IpAddressWidget* IPAddressCtrl::ip() const { return qobject_cast<IpAddressWidget*>(widget_); }
void IPAddressCtrl::SetAddress(uint32_t address) {
    if (ip()) ip()->setAddress(address);
}
int IPAddressCtrl::GetAddress(uint32_t& address) const {
    if (!ip()) return 0;
    address = ip()->address();
    // The return value counts non-blank fields, so 0 means the control is blank; address is set
    // whenever the control exists.
    return ip()->nonBlankFields();
}
void IPAddressCtrl::ClearAddress() {
    if (ip()) ip()->clear();
}

TabWidget* TabCtrl::tab() const { return qobject_cast<TabWidget*>(widget_); }
int TabCtrl::InsertItem(int index, const QString& text) { return tab() ? tab()->insertItem(index, text) : -1; }
int TabCtrl::GetItemCount() const { return tab() ? tab()->count() : 0; }
int TabCtrl::GetCurSel() const { return tab() ? tab()->currentIndex() : -1; }
int TabCtrl::SetCurSel(int index) { return tab() ? tab()->setCurrentIndex(index) : -1; }
QRect TabCtrl::AdjustRect(bool larger, const QRect& rect) const {
    return tab() ? tab()->adjustRect(larger, rect) : rect;
}

}  // namespace ui
