#pragma once

#include <QString>

#include <functional>
#include <memory>

class QFileDialog;
class QWidget;

namespace platform
{

// Asks where to record, starting at suggestedPath; the chosen path, or empty when the user
// cancels. Tests put a function of their own in its place, so no modal dialog waits for them.
using RecordDialog = std::function<QString(QWidget *parent, const QString &suggestedPath)>;

// The save dialog: CSV files, ".csv" added to a name typed without it, and no question about
// replacing a file that exists (the recording appends to it and keeps what it holds).
QString AskRecordFile(QWidget *parent, const QString &suggestedPath);
// That dialog, not yet shown.
std::unique_ptr<QFileDialog> RecordFileDialog(QWidget *parent, const QString &suggestedPath);

} // namespace platform
