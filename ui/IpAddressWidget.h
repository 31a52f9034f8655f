#pragma once
// The IPv4 address control: four octet fields separated by dots. A blank field reads as 0. Typing a
// dot or a third digit moves on to the next field; Backspace in an empty field goes back. The arrow
// keys cross from field to field at the ends of a field's text. The whole control is one Tab stop:
// Tab enters it at its first field and leaves it from any field, and it frames itself as having the
// focus while any of its fields has it.

#include <QFrame>

#include <array>
#include <cstdint>

class QLineEdit;

namespace ui {

class IpAddressWidget : public QFrame {
    Q_OBJECT
public:
    explicit IpAddressWidget(QWidget* parent = nullptr);

    void setAddress(uint32_t address);
    // The four fields, first octet in the most significant byte; blank fields read 0.
    uint32_t address() const;
    int nonBlankFields() const;
    void clear();
    QLineEdit* field(int index) const { return fields_[index]; }

signals:
    // The user changed a field: its index (0 leftmost) and its new value (0 when blank).
    void fieldChanged(int field, int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void onEdited(int index);
    bool fieldHasFocus() const;
    std::array<QLineEdit*, 4> fields_{};
};

}  // namespace ui
