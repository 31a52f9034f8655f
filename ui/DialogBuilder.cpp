#include "ui/DialogBuilder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QAbstractItemView>
#include <QPointer>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyle>

#include <cmath>

#include "ui/Controls.h"
#include "ui/GroupFrame.h"
#include "ui/IpAddressWidget.h"
#include "ui/Resources.h"
#include "ui/StaticText.h"
#include "ui/TabWidget.h"
#include "ui/TemplateFit.h"

namespace ui {

BaseUnits DialogBaseUnits(const QFont& font) {
    QFontMetricsF fm(font);
    BaseUnits u;
    u.x = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    u.y = std::ceil(fm.height());
    return u;
}

int DluToPixelsX(const BaseUnits& u, int x) { return static_cast<int>(std::lround(x * u.x / 4.0)); }
int DluToPixelsY(const BaseUnits& u, int y) { return static_cast<int>(std::lround(y * u.y / 8.0)); }

QRect DluToPixels(const BaseUnits& u, int x, int y, int cx, int cy) {
    int left = DluToPixelsX(u, x);
    int top = DluToPixelsY(u, y);
    return QRect(left, top, DluToPixelsX(u, x + cx) - left, DluToPixelsY(u, y + cy) - top);
}

QFont DialogFont(const DialogTemplate& t) {
    // The template's face ("MS Shell Dlg") names the desktop's dialog font, which here is the
    // application's own font.
    (void)t;
    return QApplication::font();
}

namespace {

// Typing into a drop-down combo's edit field selects the entry with exactly that text (ignoring
// case), or no entry at all: a value is only ever taken from the selection, never from typed text.
void SelectByTypedText(QComboBox* combo, const QString& text) {
    int match = -1;
    for (int i = 0; i < combo->count(); ++i) {
        if (QString::compare(combo->itemText(i), text, Qt::CaseInsensitive) == 0) {
            match = i;
            break;
        }
    }
    if (combo->currentIndex() == match) return;
    QLineEdit* edit = combo->lineEdit();
    const int cursor = edit->cursorPosition();
    {
        QSignalBlocker block(combo);
        combo->setCurrentIndex(match);
    }
    edit->setText(text);
    edit->setCursorPosition(cursor);
}

}  // namespace

void WidenDropListToItems(QComboBox* combo) {
    // The dropped list may be wider than the box, so no entry is cut off.
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    combo->view()->setMinimumWidth(widest + 2 * combo->fontMetrics().averageCharWidth() +
                                   combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

namespace {

// Every combo box drops a list below itself that shows up to this many entries before it scrolls,
// whatever the template's drop height: the platform's own boxes do so since its version 6 controls.
constexpr int kDroppedEntries = 30;

// Styles that draw a selection-only list as a menu over the box ignore the number of entries to
// show; this one keeps the style's looks but drops every list as a list.
class DroppedListStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle* ComboStyle() {
    static QPointer<DroppedListStyle> style;
    if (!style) {
        style = new DroppedListStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
}

QWidget* CreateControl(const ControlTemplate& c, int shiftX, QWidget* parent, const BaseUnits& u) {
    const QString text = QString::fromUtf8(c.text ? c.text : "");
    QRect r = DluToPixels(u, c.x + shiftX, c.y, c.cx, c.cy);
    QWidget* w = nullptr;
    switch (c.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* b = new QPushButton(text, parent);
        b->setAutoDefault(false);
        b->setDefault(false);
        w = b;
        break;
    }
    case ControlKind::Edit: {
        auto* e = new QLineEdit(parent);
        e->setText(text);
        if (c.style & kRightAlign) e->setAlignment(Qt::AlignRight);
        w = e;
        break;
    }
    case ControlKind::Label: {
        auto* l = new StaticText(parent);
        l->setText(text);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The templates were drawn for a narrower face than the one that stands in for it here, so a
        // label can come out a pixel or two short of its text; it grows to the right rather than cut
        // the text off (the layout check still catches a label that runs into its neighbour).
        r.setWidth(std::max(r.width(), l->fontMetrics().horizontalAdvance(text)));
        w = l;
        break;
    }
    case ControlKind::GroupBox: {
        w = new GroupFrame(text, parent);
        break;
    }
    case ControlKind::ComboDropDown:
    case ControlKind::ComboDropList: {
        auto* combo = new QComboBox(parent);
        combo->setStyle(ComboStyle());
        combo->setProperty("sorted", (c.style & kSorted) != 0);
        if (c.kind == ControlKind::ComboDropDown) {
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setCompleter(nullptr);
            QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                             [combo](const QString& typed) { SelectByTypedText(combo, typed); });
        }
        for (const char* item : c.items) ComboBox::AddString(combo, QString::fromUtf8(item));
        WidenDropListToItems(combo);
        combo->setCurrentIndex(-1);
        combo->setMaxVisibleItems(kDroppedEntries);
        // The template's height is that of the dropped list; the box itself is one line high.
        r.setHeight(std::min(combo->sizeHint().height(), DluToPixelsY(u, 14)));
        w = combo;
        break;
    }
    case ControlKind::CheckBox:
        w = new QCheckBox(text, parent);
        break;
    case ControlKind::IpAddress:
        w = new IpAddressWidget(parent);
        break;
    case ControlKind::Tab:
        w = new TabWidget(parent);
        break;
    case ControlKind::Icon: {
        auto* l = new QLabel(parent);
        int side = std::max(16, std::min(r.width(), r.height()));
        side = side >= 32 ? 32 : 16;
        l->setPixmap(LoadAppIcon().pixmap(side, side));
        r.setSize(QSize(std::max(r.width(), side), std::max(r.height(), side)));
        w = l;
        break;
    }
    }
    w->setGeometry(r);
    const bool tabStop = (c.style & kTabStop) != 0;
    if (c.kind == ControlKind::Label || c.kind == ControlKind::GroupBox || c.kind == ControlKind::Icon) {
        w->setFocusPolicy(Qt::NoFocus);
    } else if (!tabStop) {
        w->setFocusPolicy(Qt::ClickFocus);
    } else {
        w->setFocusPolicy(Qt::StrongFocus);
    }
    if (c.style & kDisabled) w->setEnabled(false);
    if (c.id >= 0) w->setObjectName(QStringLiteral("control%1").arg(c.id));
    return w;
}

}  // namespace

std::vector<std::pair<int, QWidget*>> BuildControls(const DialogTemplate& t, QWidget* parent,
                                                    const BaseUnits& units) {
    std::vector<std::pair<int, QWidget*>> built;
    built.reserve(t.controls.size());
    QWidget* previousStop = nullptr;
    const std::vector<int> shifts = StackedGroupShifts(t);
    for (size_t i = 0; i < t.controls.size(); ++i) {
        const ControlTemplate& c = t.controls[i];
        QWidget* w = CreateControl(c, shifts[i], parent, units);
        built.emplace_back(c.id, w);
        if (w->focusPolicy() != Qt::NoFocus) {
            if (previousStop) QWidget::setTabOrder(previousStop, w);
            previousStop = w;
        }
    }
    FitControlsToText(t, built, units);
    // Frames go below what they frame, whatever their place in the template.
    for (auto& [id, w] : built)
        if (qobject_cast<QGroupBox*>(w)) w->lower();
    return built;
}

}  // namespace ui
