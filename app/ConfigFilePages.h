#pragma once
// The configuration pages as rows of the parameter table and back, apart from the process-wide
// table: what a configuration file is written from and read into. The rules are Load's and Save's.

#include <QString>

#include <optional>
#include <string>

#include "config/FieldTable.h"
#include "config/ParamTable.h"

class CDuzaziDedovuDlg;
class QWidget;

namespace config_pages {

// The control that shows a field on its page; nullptr for the fields no page edits.
QWidget* FieldControl(CDuzaziDedovuDlg& dlg, const config::FieldInfo& field);

// What a field's control shows, to tell whether it changed.
QString Shown(const QWidget* control);

// The values the pages hold, encoded as Save encodes them, from the pages' members and lists (run
// their exchange first). Save and a file written from the pages both come through here. Rows no page edits, and lists with no entry selected, keep their value in
// `base`. Nothing, with *error set, when a text cannot be encoded for the unit.
std::optional<ParamValues> ValuesOnPages(CDuzaziDedovuDlg& dlg, ParamValues base, std::string* error);

// Shows every value a page edits on its page, decoded as Load decodes it, and refreshes the pages'
// controls. Rows without a value leave their field as it is; the serial number and firmware version
// describe the unit the pages came from and are left to the caller. Load, the read-back after a Save
// and an opened file all come through here.
void ShowValuesOnPages(CDuzaziDedovuDlg& dlg, const ParamValues& values);

}  // namespace config_pages
