/*
 * Keeps the program's title and message display in one process-wide place and runs the program
 * from start to end of its event loop. Messages and errors all pass through present(), which hands
 * them to an installed presenter or else opens a modal box. Failures in handlers get there through
 * a display registered during static initialisation. Run() sets the title and decimal separator
 * before it calls the window factory, so the window is built with both in place.
 */
#include "application.h"

#include "reading.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>

#include <cstdio>

namespace platform
{

namespace
{

struct Shell {
    QString title;
    Application::Presenter presenter;
};

Shell &shell()
{
    // Built on first use, so it is ready even for a call made during another file's static
    // initialisation.
    static Shell instance;
    return instance;
}

void present(const QString &text, const QString &caption, BoxIcon icon)
{
    if (shell().presenter) {
        shell().presenter(text, caption, icon);
        return;
    }
    QMessageBox box(icon == BoxIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon, caption,
                    text, QMessageBox::Ok);
    // No owner window; stays above the program's own and other windows while it is up.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// Whenever the shell is part of a program, the failures of every handler reach its display.
const bool handlerErrorsShown = [] {
    SetHandlerErrorDisplay([](const std::exception *e) {
        if (e)
            Application::ShowException(*e);
        else
            Application::ShowUnknownException();
    });
    // The value only gives the constant something to hold; the registration is the initialiser's
    // side effect.
    return true;
}();

} // namespace

void Application::SetTitle(const QString &title)
{
    shell().title = title;
}

QString Application::Title()
{
    return shell().title;
}

QString Application::ExceptionText(const std::exception &e)
{
    QString text = QString::fromUtf8(e.what());
    // Compares character codes: "Port busy" gains a full stop, while "Done." and "Failed!" stay as
    // they are, since '!' sorts below '.'.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    return text;
}

void Application::ShowException(const std::exception &e)
{
    present(ExceptionText(e), Title(), BoxIcon::Stop);
}

void Application::ShowUnknownException()
{
    present(QStringLiteral("Error desconocido."), Title(), BoxIcon::Stop);
}

void Application::ShowMessage(const QString &text, const QString &caption, BoxIcon icon)
{
    present(text, caption, icon);
}

void Application::SetPresenter(Presenter presenter)
{
    shell().presenter = std::move(presenter);
}

char Application::RegionalDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    // The result is a single char, so a separator that is longer or outside ASCII falls back to
    // '.'.
    if (point.size() != 1 || point.at(0).unicode() > 0x7F)
        return '.';
    return point.at(0).toLatin1();
}

int Application::Run(int &argc, char **argv, const QString &title,
                     const WindowFactory &createWindow)
{
    // Declared outside the try so the handlers can tell whether a QApplication exists; without one
    // no message box can open, and the text goes to stderr.
    std::unique_ptr<QApplication> app;
    try {
        app = std::make_unique<QApplication>(argc, argv);
        SetTitle(title);
        core::SetDecimalSeparator(RegionalDecimalSeparator());
        std::unique_ptr<QWidget> window = createWindow();
        window->show();
        app->exec();
    } catch (const std::exception &e) {
        if (app)
            ShowException(e);
        else
            std::fprintf(stderr, "%s\n", qPrintable(ExceptionText(e)));
    } catch (...) {
        if (app)
            ShowUnknownException();
    }
    return 0;
}

} // namespace platform
