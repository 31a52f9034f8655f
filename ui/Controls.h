#pragma once
// Control objects: light handles that a dialog binds to its controls (DDX_Control) and that offer the
// operations the dialogs use, with the semantics those dialogs were designed against.

#include <QRect>
#include <QString>

#include <cstdint>

class QWidget;
class QComboBox;
class QLineEdit;
class QAbstractButton;

namespace ui {

class IpAddressWidget;
class TabWidget;

// Any control.
class Wnd {
public:
    virtual ~Wnd() = default;
    void Attach(QWidget* widget) { widget_ = widget; }
    QWidget* widget() const { return widget_; }
    bool IsBound() const { return widget_ != nullptr; }

    void EnableWindow(bool enable);
    bool IsWindowEnabled() const;
    void ShowWindow(bool show);
    bool IsWindowVisible() const;
    void SetWindowText(const QString& text);
    QString GetWindowText() const;
    void SetFocus();

protected:
    QWidget* widget_ = nullptr;
};

// Text of any kind of control (edit, label, button, group box, combo's edit field, window caption).
QString WindowText(const QWidget* widget);
void SetWindowText(QWidget* widget, const QString& text);

class Edit : public Wnd {
public:
    QLineEdit* edit() const;
    // Selects characters from start to end; (0, -1) selects all.
    void SetSel(int start, int end);
};

class Static : public Wnd {};

class Button : public Wnd {
public:
    QAbstractButton* button() const;
    int GetCheck() const;  // 0 unchecked, 1 checked, 2 indeterminate
    void SetCheck(int state);
};

class ComboBox : public Wnd {
public:
    QComboBox* combo() const;

    // Selects entry `index`; an index outside the list leaves no entry selected and the box empty.
    // Returns the index, or CB_ERR.
    int SetCurSel(int index);
    // The selected entry, or CB_ERR (-1) when none is selected.
    int GetCurSel() const;
    // Selects the first entry whose text begins with `text`, ignoring case, searching from the entry
    // after `startAfter` to the end and then from the first entry (startAfter -1 searches from the
    // first). Returns the selected index, or CB_ERR with the selection unchanged.
    int SelectString(int startAfter, const QString& text);
    // Index of the first entry that begins with `text` (same search, nothing selected), or CB_ERR.
    int FindString(int startAfter, const QString& text) const;
    // Appends the entry, or inserts it in order in a sorted list. Returns its index.
    int AddString(const QString& text);
    int GetCount() const;
    QString GetLBText(int index) const;
    void ResetContent();

    // The same operations on a bare Qt combo box.
    static int SetCurSel(QComboBox* combo, int index);
    static int GetCurSel(const QComboBox* combo);
    static int FindString(const QComboBox* combo, int startAfter, const QString& text);
    static int AddString(QComboBox* combo, const QString& text);
};

class IPAddressCtrl : public Wnd {
public:
    IpAddressWidget* ip() const;
    void SetAddress(uint32_t address);
    // Reads the four fields (a blank field counts as 0); returns how many fields are not blank.
    int GetAddress(uint32_t& address) const;
    void ClearAddress();
};

class TabCtrl : public Wnd {
public:
    TabWidget* tab() const;
    int InsertItem(int index, const QString& text);
    int GetItemCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    // larger false: the display area inside a window rectangle; true: the reverse.
    QRect AdjustRect(bool larger, const QRect& rect) const;
};

}  // namespace ui
