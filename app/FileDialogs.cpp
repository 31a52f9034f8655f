/*
 * Sends every file-name request through one replaceable process-wide provider. AskFileName calls
 * the installed provider when there is one, and otherwise runs a modal QFileDialog set up for
 * saving or opening.
 */
#include "app/FileDialogs.h"

#include <QFileDialog>

#include <utility>

namespace {

QString RealFileDialog(const FileDialogRequest& request) {
    QFileDialog dialog(request.owner, request.caption, request.suggestedPath, request.filter);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    if (request.save) dialog.selectFile(request.suggestedPath);
    // A cancelled dialog, or one with nothing selected, gives an empty text, which callers take as
    // cancellation.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

FileDialogProvider& Provider() {
    static FileDialogProvider provider;
    return provider;
}

}  // namespace

FileDialogProvider SetFileDialogProvider(FileDialogProvider provider) { return std::exchange(Provider(), std::move(provider)); }

QString AskFileName(const FileDialogRequest& request) {
    return Provider() ? Provider()(request) : RealFileDialog(request);
}
