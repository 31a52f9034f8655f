#pragma once
// Asking the user for a file name. Every file dialog of the program goes through AskFileName, which a
// test replaces with a scripted double, as it does message boxes.

#include <QString>

#include <functional>

class QWidget;

struct FileDialogRequest {
    QWidget* owner = nullptr;
    bool save = false;       // a name to write (asks before replacing a file), else one to open
    QString caption;
    QString suggestedPath;   // folder and name to start with
    QString filter;          // "Vantor configuration (*.json)"
};

// The chosen path, or an empty text when the user cancelled.
using FileDialogProvider = std::function<QString(const FileDialogRequest&)>;

// Replaces how file names are asked for (nullptr restores the real dialog). Returns the previous one.
FileDialogProvider SetFileDialogProvider(FileDialogProvider provider);

QString AskFileName(const FileDialogRequest& request);
