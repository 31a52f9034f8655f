/*
 * Adjusts controls built from a dialog template so that their text fits the font in use. Fitter
 * pairs each widget with its template entry by position and sorts them into captions (unnamed
 * labels), values (named labels), boxes and frames. It works on copies of their rectangles:
 * captions push their fields and those fields' column to the right, or are cut when that won't
 * fit. Values then move onto their caption's line and widen. Only changed geometries are applied.
 * StackedGroupShifts reports, in dialog units, how far to move group boxes standing one unit out
 * of line.
 */
#include "ui/TemplateFit.h"

#include <QFontMetricsF>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace ui {

namespace {

// A half-open test: a control starting exactly on the frame's right or bottom edge counts as
// outside.
bool TopLeftInside(const ControlTemplate& c, const ControlTemplate& frame) {
    return c.x >= frame.x && c.x < frame.x + frame.cx && c.y >= frame.y && c.y < frame.y + frame.cy;
}

enum class Role { Caption, Value, Box, Frame, Other };

Role RoleOf(const ControlTemplate& c) {
    switch (c.kind) {
    case ControlKind::Label: return c.id < 0 ? Role::Caption : Role::Value;
    case ControlKind::Edit:
    case ControlKind::ComboDropDown:
    case ControlKind::ComboDropList:
    case ControlKind::IpAddress: return Role::Box;
    case ControlKind::GroupBox: return Role::Frame;
    default: return Role::Other;
    }
}

struct Item {
    Role role;
    QWidget* widget;
    QRect rect;
};

bool SameRow(const QRect& a, const QRect& b) { return a.top() <= b.bottom() && b.top() <= a.bottom(); }

int TextWidth(const QWidget* w) {
    const auto* label = qobject_cast<const QLabel*>(w);
    if (!label) return 0;
    // Non-label widgets count as having no text. The fractional width is rounded up so the text
    // never ends up a pixel short.
    return static_cast<int>(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text())));
}

class Fitter {
public:
    // Both gaps are 2 dialog units but at least 3 pixels; with bx 6, 2*6/4 = 3. The right margin
    // lies 7 dialog units in from the dialog's right edge. Pairing by index relies on built
    // holding the controls in template order.
    Fitter(const DialogTemplate& t, const std::vector<std::pair<int, QWidget*>>& built, const BaseUnits& u)
        : gap_(std::max(3, DluToPixelsX(u, 2))),
          margin_(std::max(3, DluToPixelsX(u, 2))),
          right_(DluToPixelsX(u, t.cx) - DluToPixelsX(u, 7)) {
        for (size_t i = 0; i < built.size() && i < t.controls.size(); ++i)
            items_.push_back({RoleOf(t.controls[i]), built[i].second, built[i].second->geometry()});
    }

    void Run() {
        // Each label's field: the nearest control to its right on its row, if that is a field.
        std::map<size_t, size_t> fieldOf;
        for (size_t c = 0; c < items_.size(); ++c) {
            if (items_[c].role != Role::Caption) continue;
            const long f = NearestToTheRight(c, [](const Item&) { return true; });
            if (f >= 0 && (items_[f].role == Role::Box || items_[f].role == Role::Value)) fieldOf[c] = f;
        }
        // The map keeps captions in template order, so each MakeRoom sees the moves made for the
        // captions before it.
        for (const auto& [c, f] : fieldOf) MakeRoom(c, f);
        for (const auto& [c, f] : fieldOf) {
            if (items_[f].role != Role::Box) continue;
            Item& caption = items_[c];
            // A caption of an edit or combo takes its field's top and height and is centred
            // vertically, so its text lines up with the field's.
            caption.rect = QRect(caption.rect.left(), items_[f].rect.top(), caption.rect.width(), items_[f].rect.height());
            SetAlignment(caption, Qt::AlignVCenter);
        }
        for (size_t v = 0; v < items_.size(); ++v)
            if (items_[v].role == Role::Value) OntoItsLabelsLine(v);
        for (size_t v = 0; v < items_.size(); ++v)
            if (items_[v].role == Role::Value) Widen(v);
        for (Item& item : items_)
            if (item.widget->geometry() != item.rect) item.widget->setGeometry(item.rect);
    }

private:
    // The nearest control that starts to the right of `from` on its row and passes `accept`.
    template <class Accept>
    long NearestToTheRight(size_t from, Accept accept) const {
        const QRect& r = items_[from].rect;
        long best = -1;
        for (size_t j = 0; j < items_.size(); ++j) {
            const Item& other = items_[j];
            // Frames are skipped. Ties on horizontal distance go to the candidate whose centre is
            // vertically closer.
            if (j == from || other.role == Role::Frame || other.rect.left() <= r.left()) continue;
            if (!SameRow(r, other.rect) || !accept(other)) continue;
            if (best < 0) {
                best = static_cast<long>(j);
                continue;
            }
            const QRect& b = items_[best].rect;
            const int dx = other.rect.left() - r.left(), bestDx = b.left() - r.left();
            const int dy = std::abs(other.rect.center().y() - r.center().y());
            const int bestDy = std::abs(b.center().y() - r.center().y());
            if (dx < bestDx || (dx == bestDx && dy < bestDy)) best = static_cast<long>(j);
        }
        return best;
    }

    // The right edge a control inside `r` must keep clear of: its group box's frame, or the dialog's
    // margin.
    int RightLimit(const QRect& r) const {
        int limit = right_;
        int smallest = -1;
        for (const Item& frame : items_) {
            // The smallest frame holding the top-left corner is the innermost group box when boxes
            // nest.
            if (frame.role != Role::Frame || !frame.rect.contains(r.topLeft())) continue;
            const int area = frame.rect.width() * frame.rect.height();
            if (smallest < 0 || area < smallest) {
                smallest = area;
                limit = frame.rect.right() - margin_;
            }
        }
        return limit;
    }

    bool HitsAnother(const QRect& r, const std::vector<size_t>& except) const {
        for (size_t j = 0; j < items_.size(); ++j) {
            // Frames are ignored because the controls they hold overlap them.
            if (items_[j].role == Role::Frame || std::find(except.begin(), except.end(), j) != except.end()) continue;
            if (items_[j].rect.intersects(r)) return true;
        }
        return false;
    }

    // Moves the field (and the fields lined up with it) clear of its label's text, or cuts the label.
    void MakeRoom(size_t c, size_t f) {
        Item& caption = items_[c];
        // For example, with a caption at 10 holding 60 pixels of text, gap 3 and a field at 70,
        // need is 3, so the field must move 3 pixels right.
        const int need = caption.rect.left() + TextWidth(caption.widget) + gap_ - items_[f].rect.left();
        if (need <= 0) return;
        std::vector<size_t> column;
        for (size_t j = 0; j < items_.size(); ++j) {
            const Item& other = items_[j];
            // The column is every box or value starting at the field's left edge inside the same
            // frame (same right limit), so fields lined up under one another stay lined up.
            if ((other.role == Role::Box || other.role == Role::Value) && other.rect.left() == items_[f].rect.left() &&
                RightLimit(other.rect) == RightLimit(items_[f].rect))
                column.push_back(j);
        }
        bool fits = true;
        for (size_t j : column) {
            const QRect moved = items_[j].rect.translated(need, 0);
            std::vector<size_t> except = column;
            except.push_back(c);
            // A move is refused if any member would pass its right limit or overlap a control
            // outside the column other than this caption.
            if (moved.right() > RightLimit(items_[j].rect) || HitsAnother(moved, except)) fits = false;
        }
        if (fits) {
            for (size_t j : column) items_[j].rect.translate(need, 0);
        } else {
            // Otherwise the caption is narrowed to end gap pixels before the field.
            caption.rect.setRight(items_[f].rect.left() - gap_ - 1);
        }
    }

    // A value shown as static text stands on the line of the nearest label to its left.
    void OntoItsLabelsLine(size_t v) {
        const QRect& r = items_[v].rect;
        long best = -1;
        for (size_t c = 0; c < items_.size(); ++c) {
            const Item& caption = items_[c];
            // The chosen caption is the one starting furthest right among the captions left of the
            // value on an overlapping row.
            if (caption.role != Role::Caption || caption.rect.left() >= r.left() || !SameRow(caption.rect, r)) continue;
            if (best < 0 || caption.rect.left() > items_[best].rect.left()) best = static_cast<long>(c);
        }
        if (best < 0) return;
        const Item& caption = items_[best];
        items_[v].rect = QRect(r.left(), caption.rect.top(), r.width(), caption.rect.height());
        if (auto* label = qobject_cast<QLabel*>(caption.widget))
            SetAlignment(items_[v], label->alignment() & Qt::AlignVertical_Mask);
    }

    // A value shown as static text may grow to the next control on its row or its frame.
    void Widen(size_t v) {
        QRect& r = items_[v].rect;
        int limit = RightLimit(r);
        // Only controls starting past the value's current right edge can bound it, and the right
        // edge only ever moves outwards.
        const long next = NearestToTheRight(v, [&](const Item& other) { return other.rect.left() > r.right(); });
        if (next >= 0) limit = std::min(limit, items_[next].rect.left() - gap_);
        if (limit > r.right()) r.setRight(limit);
    }

    // Replaces only the vertical bits and keeps the label's horizontal alignment.
    static void SetAlignment(Item& item, Qt::Alignment vertical) {
        if (auto* label = qobject_cast<QLabel*>(item.widget))
            label->setAlignment((label->alignment() & Qt::AlignHorizontal_Mask) | vertical);
    }

    const int gap_;     // between a label's text and its field
    const int margin_;  // between a control and the frame around it
    const int right_;   // the dialog's own right margin
    std::vector<Item> items_;
};

}  // namespace

std::vector<int> StackedGroupShifts(const DialogTemplate& t) {
    const auto& cs = t.controls;
    std::vector<int> shift(cs.size(), 0);
    for (size_t g = 0; g < cs.size(); ++g) {
        if (cs[g].kind != ControlKind::GroupBox) continue;
        std::map<int, int> lefts;  // left edge -> boxes of the column there
        // Only boxes with the same width and a left edge within one dialog unit are counted. The
        // box itself is always among them, so lefts[target] exists.
        for (const ControlTemplate& other : cs)
            if (other.kind == ControlKind::GroupBox && other.cx == cs[g].cx && std::abs(other.x - cs[g].x) <= 1)
                ++lefts[other.x];
        int target = cs[g].x;
        for (const auto& [x, count] : lefts)
            if (count > lefts[target]) target = x;
        if (target == cs[g].x) continue;
        for (size_t i = 0; i < cs.size(); ++i)
            if (i == g || TopLeftInside(cs[i], cs[g])) shift[i] = target - cs[g].x;
    }
    return shift;
}

void FitControlsToText(const DialogTemplate& t, const std::vector<std::pair<int, QWidget*>>& built,
                       const BaseUnits& units) {
    Fitter(t, built, units).Run();
}

}  // namespace ui
