/*
 * Each DDX_ function does nothing once an earlier field has failed. Otherwise it calls
 * PrepareCtrl, which records the control id and looks the widget up, and then either writes the
 * member into the control or reads the control back into the member. Number fields share
 * ExchangeNumber, which pairs a parser, a formatter and a prompt for each type. A refused field
 * calls Fail, which shows the prompt, focuses the control recorded last and sets the flag that
 * silences the rest of the list.
 */
#include "ui/DataExchange.h"

#include <QComboBox>
#include <QLineEdit>

#include <charconv>

#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/IpAddressWidget.h"
#include "ui/MessageBox.h"

namespace ui {

QString PromptForInteger() { return QStringLiteral("Please enter an integer."); }
QString PromptForPositiveInteger() { return QStringLiteral("Please enter a positive integer."); }
QString PromptForNumber() { return QStringLiteral("Please enter a number."); }
QString PromptForIntegerBetween(long long min, long long max) {
    return QStringLiteral("Please enter an integer between %1 and %2.").arg(min).arg(max);
}
QString PromptForPositiveIntegerBetween(unsigned long long min, unsigned long long max) {
    return QStringLiteral("Please enter a positive integer between %1 and %2.").arg(min).arg(max);
}
QString PromptForMaxChars(int max) {
    return QStringLiteral("Please enter no more than %1 characters.").arg(max);
}

namespace {

// Digits with an optional sign, blanks around allowed. The value must fit in [min, max].
bool ParseWhole(const QString& text, bool allowMinus, long long min, long long max, long long* value) {
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    // The sign is optional. With allowMinus false a minus is refused even in "-0", and a lone sign
    // leaves no digits, so it fails at the next check.
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        if (negative && !allowMinus) return false;
        ++i;
    }
    if (i == t.size()) return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        const char16_t ch = t[i].unicode();
        if (ch < u'0' || ch > u'9') return false;
        v = v * 10 + (ch - u'0');
        // No accepted range reaches past this cap, and stopping here keeps v far below the long
        // long limit. For example, "99999999999" is refused at its tenth digit, 9999999999, while
        // leading zeros add nothing, so "0000000042" reads as 42.
        if (v > 4294967296LL) return false;  // far enough past every bound to stop counting
    }
    if (negative) v = -v;
    if (v < min || v > max) return false;
    *value = v;
    return true;
}

}  // namespace

// A minus sign and any value above 4294967295 are refused, while "+7" and " 7 " both read as 7.
bool ParseUnsigned(const QString& text, uint32_t* value) {
    long long v;
    if (!ParseWhole(text, false, 0, 4294967295LL, &v)) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

bool ParseSigned(const QString& text, int32_t* value) {
    long long v;
    if (!ParseWhole(text, true, -2147483648LL, 2147483647LL, &v)) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool ParseDouble(const QString& text, double* value) {
    // Independent of the process locale: a dialog field's number always uses a decimal point.
    const QByteArray t = text.trimmed().toLatin1();
    if (t.isEmpty()) return false;
    const char* begin = t.constData() + (t.startsWith('+') ? 1 : 0);
    double v = 0;
    auto [end, error] = std::from_chars(begin, t.constData() + t.size(), v);
    // The whole text must be consumed, so "1.5x" is refused rather than read as 1.5; a leading
    // plus was stepped over above because from_chars does not take one.
    if (error != std::errc() || end != t.constData() + t.size()) return false;
    *value = v;
    return true;
}

QString FormatDouble(double value) {
    char text[64];
    // Up to 15 significant digits, in the shorter of fixed and exponent form: 0.1 gives "0.1" and
    // 1e20 gives "1e+20". A conversion error yields an empty string.
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    if (error != std::errc()) return QString();
    return QString::fromLatin1(text, end - text);
}

QWidget* DataExchange::PrepareCtrl(int id) {
    // Recording the id lets Fail and the DDV_ check that follows find the same control again; the
    // widget is null when the template has no control with this id.
    lastId_ = id;
    return dialog_->item(id);
}

void DataExchange::Fail(const QString& prompt) {
    // Only the first refusal of an exchange shows a message, and the flag also makes every later
    // DDX_ and DDV_ call return early.
    if (failed_) return;
    failed_ = true;
    AfxMessageBox(prompt, MB_OK | MB_ICONEXCLAMATION);
    QWidget* w = dialog_->item(lastId_);
    if (!w) return;
    w->setFocus(Qt::OtherFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->selectAll();
    } else if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) {
        c->lineEdit()->selectAll();
    }
}

namespace {

// A number field: shown with `format`; read with `parse`, refused with `prompt` when it does not parse
// (the member then keeps its value).
template <class T>
void ExchangeNumber(DataExchange& dx, int id, T& value, bool (*parse)(const QString&, T*),
                    QString (*format)(T), QString (*prompt)()) {
    if (dx.failed()) return;
    QWidget* w = dx.PrepareCtrl(id);
    if (!dx.saving()) {
        SetWindowText(w, format(value));
        return;
    }
    T v;
    // On a refusal the member keeps its old value, so nothing half-parsed is ever stored.
    if (!parse(WindowText(w), &v)) {
        dx.Fail(prompt());
        return;
    }
    value = v;
}

QString FormatUnsigned(uint32_t v) { return QString::number(v); }
QString FormatSigned(int32_t v) { return QString::number(v); }

}  // namespace

void DDX_Text(DataExchange& dx, int id, uint32_t& value) {
    ExchangeNumber(dx, id, value, &ParseUnsigned, &FormatUnsigned, &PromptForPositiveInteger);
}

void DDX_Text(DataExchange& dx, int id, int32_t& value) {
    ExchangeNumber(dx, id, value, &ParseSigned, &FormatSigned, &PromptForInteger);
}

void DDX_Text(DataExchange& dx, int id, double& value) {
    ExchangeNumber(dx, id, value, &ParseDouble, &FormatDouble, &PromptForNumber);
}

void DDX_Text(DataExchange& dx, int id, QString& value) {
    if (dx.failed()) return;
    QWidget* w = dx.PrepareCtrl(id);
    if (dx.saving()) {
        // The text is taken as it stands, without trimming; any length limit comes from a
        // DDV_MaxChars call placed after this one.
        value = WindowText(w);
    } else {
        SetWindowText(w, value);
    }
}

void DDX_CBIndex(DataExchange& dx, int id, int& index) {
    if (dx.failed()) return;
    auto* c = qobject_cast<QComboBox*>(dx.PrepareCtrl(id));
    if (dx.saving()) {
        index = ComboBox::GetCurSel(c);
    } else {
        ComboBox::SetCurSel(c, index);
    }
}

void DDX_IPAddress(DataExchange& dx, int id, uint32_t& address) {
    if (dx.failed()) return;
    auto* ip = qobject_cast<IpAddressWidget*>(dx.PrepareCtrl(id));
    // A missing control, or one that is not an address field, leaves the member untouched in both
    // directions.
    if (!ip) return;
    if (dx.saving()) {
        address = ip->address();
    } else {
        ip->setAddress(address);
    }
}

void DDX_Check(DataExchange& dx, int id, int& state) {
    if (dx.failed()) return;
    Button b;
    b.Attach(dx.PrepareCtrl(id));
    if (dx.saving()) {
        state = b.GetCheck();
    } else {
        b.SetCheck(state);
    }
}

void DDX_Control(DataExchange& dx, int id, Wnd& control) {
    if (dx.failed()) return;
    // The control is bound only once, so later UpdateData calls keep the first binding; this call
    // does not prepare the control, so the last prepared id is unchanged.
    if (!control.IsBound()) control.Attach(dx.dialog()->item(id));
}

void DDV_MinMaxInt(DataExchange& dx, int32_t value, int32_t min, int32_t max) {
    // This checks the member after its DDX_Text has read it, so it must follow that call, and Fail
    // then focuses the field that call prepared.
    if (dx.failed() || !dx.saving()) return;
    if (value < min || value > max) dx.Fail(PromptForIntegerBetween(min, max));
}

void DDV_MinMaxUInt(DataExchange& dx, uint32_t value, uint32_t min, uint32_t max) {
    if (dx.failed() || !dx.saving()) return;
    if (value < min || value > max) dx.Fail(PromptForPositiveIntegerBetween(min, max));
}

void DDV_MaxChars(DataExchange& dx, const QString& value, int maxChars) {
    if (dx.failed() || !dx.saving()) return;
    // Code points are counted rather than UTF-16 units, so a character outside the basic plane
    // counts as one.
    if (value.toUcs4().size() > maxChars) dx.Fail(PromptForMaxChars(maxChars));
}

}  // namespace ui
