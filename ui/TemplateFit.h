#pragma once
// Adjustments that let a template drawn for one dialog font read true with another: labels on their
// field's text line and clear of it, values given the room beside them, and stacked group boxes that
// a single dialog unit sets apart lined up. They only ever move or widen controls a little; the
// template stays the source of every position.

#include <QWidget>

#include <utility>
#include <vector>

#include "ui/DialogBuilder.h"
#include "ui/DialogTemplate.h"

namespace ui {

// Horizontal shifts in dialog units, one per control of `t`: group boxes of one width stacked in a
// column whose left edges differ by one unit move, with what they frame, to the edge most of them
// share. A one-unit step between boxes meant to line up shows on screen as a crooked column.
std::vector<int> StackedGroupShifts(const DialogTemplate& t);

// Fits the built controls (in template order, as BuildControls returns them) to their texts:
// - a label is paired with the field to its right on its row: an edit, a list, an address or a
//   value shown as static text (a static the program names by id);
// - a field too close to the end of its label's text moves right, with the fields in its column,
//   when its frame leaves the room; otherwise the label is cut short (and shows an ellipsis);
// - a label beside an edit, a list or an address takes that field's height and centres its text, so
//   both texts stand on one line; a value shown as static text takes its label's line;
// - a value shown as static text widens into the free space to its right.
void FitControlsToText(const DialogTemplate& t, const std::vector<std::pair<int, QWidget*>>& built,
                       const BaseUnits& units);

}  // namespace ui
