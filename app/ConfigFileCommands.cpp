#include "app/ConfigFileCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "app/CDuzaziDedovuDlg.h"
#include "app/ConfigFilePages.h"
#include "app/FileDialogs.h"
#include "config/ConfigFile.h"
#include "config/FieldCodecs.h"
#include "config/FieldTable.h"
#include "ui/MessageBox.h"

using namespace ui;

namespace {

const QString kSaveCaption = QStringLiteral("Save Configuration to File");
const QString kOpenCaption = QStringLiteral("Open Configuration File");
const QString kFilter = QStringLiteral("Vantor configuration (*.json);;All files (*)");

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// The folder the last file went to or came from, for the next dialog.
QString& LastFolder() {
    static QString folder;
    return folder;
}

// vantor-SERIAL-20250301T210733Z.json, as vantorctl backup names its files.
QString SuggestedName(const config::ConfigFile& file) {
    QString serial;
    for (const QChar c : QString::fromStdU16String(codec::DecodeUnitText(file.value("SERIALN").value_or(""))))
        serial += (c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.') && c.unicode() < 128 ? c : QChar(u'_');
    QString stamp = QString::fromStdString(file.saved);
    stamp.remove(u'-').remove(u':');
    return QStringLiteral("vantor-%1-%2.json").arg(serial.isEmpty() ? QStringLiteral("unknown") : serial, stamp);
}

}  // namespace

void ConfigFileCommands::AddMenuItems(std::vector<Dialog::MenuItem>& menu) {
    menu.push_back({0, QString()});
    menu.push_back({IDM_SAVE_CONFIGURATION_FILE, QStringLiteral("&Save Configuration to File\u2026")});
    menu.push_back({IDM_OPEN_CONFIGURATION_FILE, QStringLiteral("&Open Configuration File\u2026")});
}

bool ConfigFileCommands::OnSysCommand(CDuzaziDedovuDlg& dlg, UINT id) {
    switch (id & 0xFFF0) {
    case IDM_SAVE_CONFIGURATION_FILE: SaveConfigurationToFile(dlg); return true;
    case IDM_OPEN_CONFIGURATION_FILE: OpenConfigurationFile(dlg); return true;
    default: return false;
    }
}

void ConfigFileCommands::SaveConfigurationToFile(CDuzaziDedovuDlg& dlg) {
    // A refused field shows its prompt on its page, as it does for Save.
    if (!dlg.TakePagesIntoMembers()) return;
    std::string error;
    // What no page edits (serial number, firmware version, mount type and errors) comes from the
    // unit the pages were loaded from.
    const std::optional<ParamValues> values = config_pages::ValuesOnPages(dlg, ParamTableValues(), &error);
    if (!values) {
        ShowMessageBox(&dlg, Utf8(error), kSaveCaption, MB_OK | MB_ICONERROR);
        return;
    }
    config::ConfigFile file;
    file.address = dlg.m_configSource.value_or(dlg.m_address);
    file.saved = config::UtcTimestamp();
    file.values = *values;
    const std::string text = config::FormatConfigFile(file);
    // Only a file that opens again is written: the same reader checks it now.
    const config::ConfigFileParse check = config::ParseConfigFile(text);
    if (!check.ok()) {
        ShowMessageBox(&dlg, QStringLiteral("The configuration cannot be saved: %1").arg(Utf8(check.error)), kSaveCaption,
                       MB_OK | MB_ICONERROR);
        return;
    }
    const QString folder = LastFolder().isEmpty() ? QDir::homePath() : LastFolder();
    const QString path = AskFileName({&dlg, true, kSaveCaption, folder + u'/' + SuggestedName(file), kFilter});
    if (path.isEmpty()) return;
    LastFolder() = QFileInfo(path).absolutePath();
    // The dialog has asked before replacing a file.
    if (config::WriteFileAtomically(path.toStdString(), text, true, &error) != config::FileWrite::Written) {
        ShowMessageBox(&dlg, QStringLiteral("The configuration could not be saved: %1.").arg(Utf8(error)), kSaveCaption,
                       MB_OK | MB_ICONERROR);
        return;
    }
    ShowMessageBox(&dlg, QStringLiteral("The configuration on the pages has been saved to %1.").arg(path), kSaveCaption,
                   MB_OK | MB_ICONINFORMATION);
}

void ConfigFileCommands::OpenConfigurationFile(CDuzaziDedovuDlg& dlg) {
    const QString path =
        AskFileName({&dlg, false, kOpenCaption, LastFolder().isEmpty() ? QDir::homePath() : LastFolder(), kFilter});
    if (path.isEmpty()) return;
    LastFolder() = QFileInfo(path).absolutePath();
    const config::ConfigFileParse parsed = config::ReadConfigFile(path.toStdString());
    if (!parsed.ok()) {
        ShowMessageBox(&dlg, QStringLiteral("The file cannot be opened; the pages are as they were.\n\n%1").arg(Utf8(parsed.error)),
                       kOpenCaption, MB_OK | MB_ICONERROR);
        return;
    }
    const config::ConfigFile& file = *parsed.file;

    QStringList before;
    for (const config::FieldInfo& field : config::Fields())
        before << config_pages::Shown(config_pages::FieldControl(dlg, field));
    config_pages::ShowValuesOnPages(dlg, file.values);
    // The pages can be edited and saved now, as after a Load.
    dlg.EnableConfigPages(true);
    QStringList changed;
    int i = 0;
    for (const config::FieldInfo& field : config::Fields()) {
        const QWidget* control = config_pages::FieldControl(dlg, field);
        if (control && config_pages::Shown(control) != before[i]) changed << QString::fromUtf8(field.label);
        ++i;
    }
    // A Save now writes to the unit the file came from without asking; to any other, it asks first.
    dlg.m_configSource = file.address;
    // Before any Load the window knows nothing of the unit beyond the pages: the file's serial number,
    // firmware version and the rows no page shows stand in, so a file saved from these pages still
    // says which unit it belongs to. Save never sends these rows.
    for (const char* key : {"SERIALN", "FWVERSION", "MOUNTTYPE", "MOUNTERR"}) {
        const config::FieldInfo& field = config::Field(key);
        ParamEntry* row = ParamAt(field.at.group, field.at.row);
        if (!row->value && file.value(key)) row->value = file.value(key);
    }

    QString text = changed.isEmpty()
                       ? QStringLiteral("The configuration in %1 is what the pages showed; nothing changed.").arg(path)
                       : QStringLiteral("The configuration in %1 is on the pages now.\n\nChanged: %2.\n\nPress \"Save "
                                        "Configuration\" to write it to Vantor.")
                             .arg(path, changed.join(QStringLiteral(", ")));
    const std::optional<std::string>& fileSerial = file.value("SERIALN");
    const std::optional<std::string>& pageSerial = ParamAt(0, 0)->value;
    if (fileSerial && pageSerial && *fileSerial != *pageSerial)
        text += QStringLiteral("\n\nThe file was saved from the unit with serial number %1, not from the unit %2 the "
                               "pages were loaded from.")
                    .arg(Utf8(codec::UnitTextAsUtf8(*fileSerial)), Utf8(codec::UnitTextAsUtf8(*pageSerial)));
    ShowMessageBox(&dlg, text, kOpenCaption, MB_OK | MB_ICONINFORMATION);
}
