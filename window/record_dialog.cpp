/*
 * Builds the file dialog for a recording and runs it modally. RecordFileDialog only sets it up, so
 * it can be examined without being shown; AskRecordFile runs it and turns the outcome into a path.
 */
#include "window/record_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace platform
{

std::unique_ptr<QFileDialog> RecordFileDialog(QWidget *parent, const QString &suggestedPath)
{
    // A free function has no tr of its own, so the translation context is named in full; it must
    // match the one in the translation files.
    auto dialog = std::make_unique<QFileDialog>(
        parent, QCoreApplication::translate("platform::RecordDialog", "Grabar lecturas"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setNameFilters(
        {QCoreApplication::translate("platform::RecordDialog", "Lecturas CSV (*.csv)"),
         QCoreApplication::translate("platform::RecordDialog", "Todos los archivos (*)")});
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    // A suggestion without a folder resolves against the current directory.
    dialog->setDirectory(QFileInfo(suggestedPath).absolutePath());
    dialog->selectFile(QFileInfo(suggestedPath).fileName());
    return dialog;
}

QString AskRecordFile(QWidget *parent, const QString &suggestedPath)
{
    const std::unique_ptr<QFileDialog> dialog = RecordFileDialog(parent, suggestedPath);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst();
}

} // namespace platform
