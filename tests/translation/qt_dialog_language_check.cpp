#include "shell/application.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstring>

// Starts as a window program does (its command line, the user's language, --lang) and says in
// which language Qt's own dialogs then speak: the file dialog's "Look in" and the boxes' Cancel
// button; and that Qt's other texts, which reach standard error, stay English (a file's error).
// The first argument is the language expected, "en" or "es"; the rest is the program's command
// line. Exit status 0 when the texts are as expected.
int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const bool spanish = std::strcmp(argv[1], "es") == 0;
    argv[1] = argv[0];
    --argc;
    ++argv;
    bool expected = false;
    const platform::ProgramInfo program{QStringLiteral("qt_dialog_language_check"),
                                        QStringLiteral("Qt's dialogs in the windows' language"),
                                        QStringLiteral("1"), QStringLiteral("prefix/reading")};
    const int status = platform::Application::Run(
        argc, argv, program, QStringLiteral("check"), [&](const platform::CommandLine &) {
            QFileDialog files;
            files.setOption(QFileDialog::DontUseNativeDialog);
            const auto *lookIn = files.findChild<QLabel *>(QStringLiteral("lookInLabel"));
            const QString lookInText = lookIn ? lookIn->text() : QString();
            QDialogButtonBox buttons(QDialogButtonBox::Cancel);
            const QString cancelText = buttons.button(QDialogButtonBox::Cancel)->text();
            QFile missing(QStringLiteral("/nonexistent/record.csv"));
            const QString errorText =
                missing.open(QIODevice::ReadOnly) ? QString() : missing.errorString();
            std::printf("\"%s\" \"%s\" \"%s\"\n", qPrintable(lookInText), qPrintable(cancelText),
                        qPrintable(errorText));
            const bool dialogsAsExpected = spanish ? lookInText == QLatin1String("Ver en:") &&
                                                         cancelText == QLatin1String("Cancelar")
                                                   : lookInText == QLatin1String("Look in:") &&
                                                         cancelText == QLatin1String("Cancel");
            expected = dialogsAsExpected && errorText == QLatin1String("No such file or directory");
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            platform::MainWindow main;
            main.window = std::make_unique<QWidget>();
            return main;
        });
    return status == 0 && expected ? 0 : 1;
}
