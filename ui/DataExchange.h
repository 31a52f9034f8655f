#pragma once
// The member/control data exchange. A dialog's DoDataExchange lists its fields top to bottom; each
// call moves one value in the direction of the exchange. Reading from the controls stops at the first
// field that is refused: its prompt is shown, the control takes the focus (an edit's text is selected)
// and every later call of the list does nothing, so later members keep their values.

#include <QString>

#include <cstdint>

class QWidget;

namespace ui {

class Dialog;
class Wnd;

class DataExchange {
public:
    DataExchange(Dialog* dialog, bool saveAndValidate) : dialog_(dialog), save_(saveAndValidate) {}

    bool saving() const { return save_; }
    bool failed() const { return failed_; }
    Dialog* dialog() const { return dialog_; }

    // Remembers the control whose value the following range check applies to.
    QWidget* PrepareCtrl(int id);
    // Refuses the last prepared field with `prompt`: shows it, focuses the control, selects its text
    // and ends the exchange.
    void Fail(const QString& prompt);

private:
    Dialog* dialog_;
    bool save_;
    bool failed_ = false;
    int lastId_ = -1;
};

// Prompts of the exchange.
QString PromptForInteger();
QString PromptForPositiveInteger();
QString PromptForNumber();
QString PromptForIntegerBetween(long long min, long long max);
QString PromptForPositiveIntegerBetween(unsigned long long min, unsigned long long max);
QString PromptForMaxChars(int max);

// Parsers used by the exchange; exposed for pages that check text of their own.
bool ParseUnsigned(const QString& text, uint32_t* value);
bool ParseSigned(const QString& text, int32_t* value);
bool ParseDouble(const QString& text, double* value);
// "%.15g", the form a double takes in a dialog field.
QString FormatDouble(double value);

void DDX_Text(DataExchange& dx, int id, uint32_t& value);
void DDX_Text(DataExchange& dx, int id, int32_t& value);
void DDX_Text(DataExchange& dx, int id, double& value);
void DDX_Text(DataExchange& dx, int id, QString& value);
void DDX_CBIndex(DataExchange& dx, int id, int& index);
void DDX_IPAddress(DataExchange& dx, int id, uint32_t& address);
void DDX_Check(DataExchange& dx, int id, int& state);
void DDX_Control(DataExchange& dx, int id, Wnd& control);
void DDV_MinMaxInt(DataExchange& dx, int32_t value, int32_t min, int32_t max);
void DDV_MinMaxUInt(DataExchange& dx, uint32_t value, uint32_t min, uint32_t max);
void DDV_MaxChars(DataExchange& dx, const QString& value, int maxChars);

}  // namespace ui
