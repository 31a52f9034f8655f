/*
 * Build turns a template into a window: it sets child or top-level flags and the font, measures
 * base units from that font, creates the controls and connects their signals to SendNotify.
 * SendNotify dispatches through the table filled by ConnectMessageMap, and only when nothing is
 * registered does it turn the standard OK and Cancel clicks into OnOK and OnCancel. Create builds
 * a page or modeless window once, while DoModal builds on its first run and then blocks in exec
 * until EndDialog. Keys, the close box and the system menu all end in OnOK, OnCancel or
 * OnSysCommand.
 */
#include "ui/Dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

#include "ui/DataExchange.h"
#include "ui/IpAddressWidget.h"
#include "ui/TabWidget.h"

namespace ui {

Dialog::Dialog(int templateId, QWidget* modalParent)
    : QDialog(nullptr), templateId_(templateId), modalParent_(modalParent) {}

Dialog::~Dialog() = default;

bool Dialog::Build(const DialogTemplate* t, QWidget* parent, bool child) {
    if (!t) return false;
    templateId_ = t->id;
    child_ = child;
    if (child) {
        setParent(parent, Qt::Widget);
    } else {
        setParent(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
        setWindowTitle(QString::fromUtf8(t->caption));
    }
    setFont(DialogFont(*t));
    // Base units must be measured after the font is set, since they come from font(); the controls
    // and the window size are then laid out in those units.
    units_ = DialogBaseUnits(font());
    controls_ = BuildControls(*t, this, units_);
    // Template sizes are in dialog units: with a base unit x of 7 pixels, a cx of 200 gives
    // lround(200*7/4) = 350 pixels.
    const QSize size(DluToPixelsX(units_, t->cx), DluToPixelsY(units_, t->cy));
    if (child) {
        resize(size);
    } else {
        setFixedSize(size);
    }
    WireNotifications();
    if (!child) {
        // A window-wide shortcut is looked up before the focused control sees the key, so Alt+Space
        // opens the menu from any focus and never reaches a button (Space clicks it) or an address
        // field (Space moves to the next octet).
        auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
        menuKey->setContext(Qt::WindowShortcut);
        connect(menuKey, &QShortcut::activated, this, [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
    }
    created_ = true;
    return true;
}

bool Dialog::Create(int templateId, QWidget* parent) {
    const DialogTemplate* t = FindDialogTemplate(templateId);
    return t && Create(*t, parent);
}

bool Dialog::Create(const DialogTemplate& t, QWidget* parent) {
    if (created_ || !Build(&t, parent, parent != nullptr)) return false;
    // True from OnInitDialog leaves the focus to the first tab stop; false means it placed the focus.
    // A page inside another window leaves the focus to that window.
    if (OnInitDialog() && !child_) FocusFirstTabStop();
    if (child_) show();
    return true;
}

void Dialog::FocusFirstTabStop() {
    for (auto& [id, w] : controls_) {
        // Template order decides the result, and only enabled tab stops qualify: controls without
        // the tab-stop style get ClickFocus, and labels, frames and icons get NoFocus.
        if (w->focusPolicy() == Qt::StrongFocus && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

int Dialog::DoModal() {
    // A window already built by Create skips both the build and OnInitDialog and goes straight
    // into exec; a missing template gives -1.
    if (!created_) {
        if (!Build(FindDialogTemplate(templateId_), modalParent_, false)) return -1;
        setModal(true);
        if (OnInitDialog()) FocusFirstTabStop();
    }
    return exec();
}

void Dialog::EndDialog(int result) {
    done(result);
}

bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

bool Dialog::UpdateData(bool saveAndValidate) {
    // A fresh exchange is made for each call, so a refusal in an earlier call never blocks this
    // one.
    DataExchange dx(this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.failed();
}

QWidget* Dialog::item(int id) const {
    for (const auto& [cid, w] : controls_)
        if (cid == id) return w;
    return nullptr;
}

void Dialog::EnableItem(int id, bool enable) {
    if (QWidget* w = item(id)) w->setEnabled(enable);
}

void Dialog::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The lambda runs from the event loop after the current handler returns, so a handler can post
    // to its own window without re-entering WindowProc.
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { WindowProc(message, wParam, lParam); },
        Qt::QueuedConnection);
}

LRESULT Dialog::WindowProc(UINT, WPARAM, LPARAM) { return 0; }

void Dialog::OnOK() {
    if (!UpdateData(true)) return;
    EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::OnSysCommand(UINT id, LPARAM) { DefaultSysCommand(id); }

void Dialog::DefaultSysCommand(UINT id) {
    // The low four bits of a system command id are masked off before the comparison, so SC_CLOSE
    // with any of those bits set still closes.
    if ((id & 0xFFF0) == SC_CLOSE) close();
}

void Dialog::SendNotify(int code, int id, NMHDR* header) {
    NMHDR local;
    local.idFrom = id;
    local.code = code;
    // A local header is filled in when the caller passes none, so a handler always receives one
    // with code and id; the result slot is never read back.
    if (!header) header = &local;
    LRESULT result = 0;
    // A registered handler replaces the defaults below, so a page that maps BN_CLICKED on IDOK
    // decides for itself whether OnOK runs.
    auto it = handlers_.find({code, id});
    if (it != handlers_.end()) {
        it->second(header, &result);
        return;
    }
    // The buttons with the standard ids give the standard commands.
    if (code == BN_CLICKED && id == IDOK) OnOK();
    if (code == BN_CLICKED && id == IDCANCEL) OnCancel();
}

void Dialog::WireNotifications() {
    for (auto& [id, w] : controls_) {
        const int cid = id;
        // Check boxes are buttons too, so they send BN_CLICKED. textEdited and activated fire only
        // on user action, not when a value is set in code, so UpdateData(false) sends no EN_CHANGE
        // or CBN_SELCHANGE.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            connect(b, &QAbstractButton::clicked, this, [this, cid] { SendNotify(BN_CLICKED, cid); });
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            connect(c, &QComboBox::activated, this, [this, cid] { SendNotify(CBN_SELCHANGE, cid); });
            if (c->lineEdit())
                connect(c->lineEdit(), &QLineEdit::textEdited, this, [this, cid] { SendNotify(EN_CHANGE, cid); });
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            connect(e, &QLineEdit::textEdited, this, [this, cid] { SendNotify(EN_CHANGE, cid); });
        } else if (auto* ip = qobject_cast<IpAddressWidget*>(w)) {
            connect(ip, &IpAddressWidget::fieldChanged, this, [this, cid](int field, int value) {
                NMIPADDRESS n;
                n.hdr.idFrom = cid;
                n.hdr.code = IPN_FIELDCHANGED;
                n.iField = field;
                n.iValue = value;
                SendNotify(IPN_FIELDCHANGED, cid, &n.hdr);
            });
        } else if (auto* tab = qobject_cast<TabWidget*>(w)) {
            connect(tab, &TabWidget::selectionChanged, this, [this, cid] { SendNotify(TCN_SELCHANGE, cid); });
        }
    }
}

std::vector<Dialog::MenuItem>* Dialog::GetSystemMenu() {
    if (child_) return nullptr;
    // The Close item is added on first use, and the returned pointer lets a derived window add
    // items, which ShowSystemMenu reads each time it opens.
    if (systemMenu_.empty()) systemMenu_.push_back({SC_CLOSE, tr("&Close\tAlt+F4")});
    return &systemMenu_;
}

void Dialog::ShowSystemMenu(const QPoint& globalPos) {
    std::vector<MenuItem>* items = GetSystemMenu();
    if (!items) return;
    QMenu menu(this);
    for (const MenuItem& item : *items) {
        if (item.id == 0) {
            menu.addSeparator();
        } else {
            const UINT id = item.id;
            menu.addAction(item.text, this, [this, id] { OnSysCommand(id, 0); });
        }
    }
    menu.exec(globalPos);
}

void Dialog::contextMenuEvent(QContextMenuEvent* event) {
    if (child_) {
        event->ignore();
        return;
    }
    ShowSystemMenu(event->globalPos());
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool escape = event->key() == Qt::Key_Escape;
    if (child_) {
        // A page leaves Esc to its window and swallows Enter: Enter in a page's field must not close
        // the window and lose what was typed.
        if (escape) {
            event->ignore();
        } else if (enter) {
            // Enter still clicks a focused, enabled push button, because buttons are built with no
            // default or auto-default behaviour of their own.
            if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled())
                button->click();
            event->accept();
        } else {
            QDialog::keyPressEvent(event);
        }
        return;
    }
    if (escape) {
        OnCancel();
        return;
    }
    if (enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled()) {
            button->click();
        } else {
            OnOK();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void Dialog::reject() {
    // QDialog's own paths call reject and accept; routing them through OnCancel and OnOK keeps
    // overrides in effect, and a page never closes itself this way.
    if (child_) return;
    OnCancel();
}

void Dialog::accept() {
    if (child_) return;
    OnOK();
}

}  // namespace ui
