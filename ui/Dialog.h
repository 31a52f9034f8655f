#pragma once
// The base of every window and page: built from a dialog template, created modeless as a child
// (Create) or run modally (DoModal), with the member/control data exchange (UpdateData), a message
// map from control notifications to handlers, and a thread-safe PostMessage.

#include <QDialog>

#include <functional>
#include <map>
#include <vector>

#include "ui/DialogBuilder.h"
#include "ui/WinTypes.h"

namespace ui {

class DataExchange;

// One row of a message map: {notification, control id, handler}. A handler takes nothing, or the
// notification header and the result slot.
template <class T>
struct MessageMapEntry {
    using Command = void (T::*)();
    using Notify = void (T::*)(NMHDR*, LRESULT*);
    MessageMapEntry(int c, int i, Command h) : code(c), id(i), command(h) {}
    MessageMapEntry(int c, int i, Notify h) : code(c), id(i), notify(h) {}
    int code;
    int id;
    Command command = nullptr;
    Notify notify = nullptr;
};

template <class T>
using MessageMap = std::vector<MessageMapEntry<T>>;

class Dialog : public QDialog {
    Q_OBJECT
public:
    struct MenuItem {
        UINT id;
        QString text;
    };

    explicit Dialog(int templateId, QWidget* modalParent = nullptr);
    ~Dialog() override;

    int templateId() const { return templateId_; }

    // Creates the window from template `templateId` as a child of `parent` and initialises it. With
    // no parent the window is a top-level window, shown modeless.
    bool Create(int templateId, QWidget* parent);
    // The same from a template given as data.
    bool Create(const DialogTemplate& t, QWidget* parent);
    // Runs the dialog as a modal window until EndDialog; returns the value given to EndDialog.
    int DoModal();
    void EndDialog(int result);
    bool IsCreated() const { return created_; }

    // Reads the controls into the members and checks them (save true), or shows the members in the
    // controls (save false). False when a field was refused; its prompt has been shown by then.
    bool UpdateData(bool saveAndValidate = true);

    // The control with this id, or nullptr.
    QWidget* item(int id) const;
    template <class W>
    W* itemAs(int id) const { return qobject_cast<W*>(item(id)); }
    // Enables or disables control `id`.
    void EnableItem(int id, bool enable);
    void EnableWindow(bool enable) { setEnabled(enable); }
    QString GetWindowText() const { return windowTitle(); }
    void SetWindowText(const QString& text) { setWindowTitle(text); }

    // Delivers the message to WindowProc on the window's thread. Safe to call from any thread as long
    // as the window outlives the call; a message still queued when the window goes is dropped.
    void PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    const BaseUnits& baseUnits() const { return units_; }
    // The controls in template order, each with its id (-1 for unnamed ones).
    const std::vector<std::pair<int, QWidget*>>& controls() const { return controls_; }

    // Sends a control notification through the message map, as the control itself does.
    void SendNotify(int code, int id, NMHDR* header = nullptr);

protected:
    virtual bool OnInitDialog();
    virtual void DoDataExchange(DataExchange& dx);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The OK command (Enter): exchange from the controls, then end with IDOK when that succeeded.
    virtual void OnOK();
    // The cancel command (Esc, close box, a button with id 2): end with IDCANCEL.
    virtual void OnCancel();
    // A system command chosen from the window's system menu.
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    // Default processing of a system command (close).
    void DefaultSysCommand(UINT id);

    template <class T>
    void ConnectMessageMap(const MessageMap<T>& map) {
        for (const MessageMapEntry<T>& e : map) {
            handlers_[{e.code, e.id}] = [this, e](NMHDR* header, LRESULT* result) {
                T* self = static_cast<T*>(this);
                if (e.command) {
                    (self->*e.command)();
                } else {
                    (self->*e.notify)(header, result);
                }
            };
        }
    }

    // The window's system menu: shown on a right click on the window and with Alt+Space. Items are
    // {command id, text}; an id of 0 is a separator. A child page has none (nullptr).
    std::vector<MenuItem>* GetSystemMenu();

    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void reject() override;
    void accept() override;

private:
    bool Build(const DialogTemplate* t, QWidget* parent, bool child);
    void FocusFirstTabStop();
    void WireNotifications();
    void ShowSystemMenu(const QPoint& globalPos);

    int templateId_;
    QWidget* modalParent_;
    bool created_ = false;
    bool child_ = false;
    BaseUnits units_;
    std::vector<std::pair<int, QWidget*>> controls_;
    std::map<std::pair<int, int>, std::function<void(NMHDR*, LRESULT*)>> handlers_;
    std::vector<MenuItem> systemMenu_;
};

}  // namespace ui
