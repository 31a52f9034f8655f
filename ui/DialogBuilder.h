#pragma once
// Turns a dialog template into Qt widgets placed at absolute positions. Dialog units convert to pixels
// from the dialog font's base units: x * bx / 4 and y * by / 8, where bx is the average width of
// "A".."Z" "a".."z" and by the font's height, so a layout keeps its proportions with any font.

#include <QFont>
#include <QRect>
#include <QSize>

#include <utility>
#include <vector>

#include "ui/DialogTemplate.h"

class QComboBox;
class QWidget;

namespace ui {

struct BaseUnits {
    double x = 6;
    double y = 13;
};

BaseUnits DialogBaseUnits(const QFont& font);
int DluToPixelsX(const BaseUnits& units, int x);
int DluToPixelsY(const BaseUnits& units, int y);
QRect DluToPixels(const BaseUnits& units, int x, int y, int cx, int cy);

// The font a template asks for, as this platform has it.
QFont DialogFont(const DialogTemplate& t);

// Creates the template's controls as children of `parent`, in template order (which is also the
// keyboard order). Returns each control with its id (-1 for unnamed ones).
std::vector<std::pair<int, QWidget*>> BuildControls(const DialogTemplate& t, QWidget* parent,
                                                    const BaseUnits& units);

// Makes a combo's dropped list wide enough for its longest entry (call again after adding entries).
void WidenDropListToItems(QComboBox* combo);

}  // namespace ui
