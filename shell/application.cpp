#include "shell/application.h"

#include "core/reading.h"
#include "publish/abandoned_thread.h"
#include "publish/publish_options.h"
#include "shell/display_check.h"
#include "translations/language.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace platform
{

namespace
{

struct Shell {
    QString title;
    QString program;
    Application::DetailedPresenter presenter;
};

Shell &shell()
{
    static Shell instance;
    return instance;
}

constexpr int DetailsWidthInCharacters = 64;

void present(const QString &text, const QString &caption, BoxIcon icon, const QString &details = {})
{
    if (shell().presenter) {
        shell().presenter(text, caption, icon, details);
        return;
    }
    QMessageBox box(icon == BoxIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon, caption,
                    text, QMessageBox::Ok);
    box.setInformativeText(details);
    // The details are whole sentences and device paths: room for them on few lines, so that a
    // path is not broken at its slashes.
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setMinimumWidth(label->fontMetrics().averageCharWidth() * DetailsWidthInCharacters);
    // No owner window; stays above the program's own and other windows while it is up.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

QStringList argumentList(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// --connect: the port picked in the list and the button pressed, as by the user, so every
// reaction of the window (the open-failure box included) is the one a click gets.
void connectAtStart(const std::function<void(int index)> &pickPort, QAbstractButton *connectButton,
                    int port)
{
    if (!pickPort || !connectButton)
        return;
    pickPort(port - 1);
    connectButton->click();
}

// Whenever the shell is part of a program, the failures of every handler reach its display.
const bool handlerErrorsShown = [] {
    SetHandlerErrorDisplay([](const std::exception *e) {
        if (e)
            Application::ShowException(*e);
        else
            Application::ShowUnknownException();
    });
    return true;
}();

} // namespace

void Application::TellTerminal(const QString &line)
{
    const QString who =
        shell().program.isEmpty() ? QString() : shell().program + QStringLiteral(": ");
    print(stderr,
          who + QString(line).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n'));
}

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
    present(QCoreApplication::translate("platform::Application", "Error desconocido."), Title(),
            BoxIcon::Stop);
}

void Application::ShowMessage(const QString &text, const QString &caption, BoxIcon icon,
                              const QString &details)
{
    present(text, caption, icon, details);
}

void Application::SetPresenter(Presenter presenter)
{
    if (!presenter) {
        shell().presenter = nullptr;
        return;
    }
    shell().presenter = [p = std::move(presenter)](const QString &text, const QString &caption,
                                                   BoxIcon icon,
                                                   const QString &) { p(text, caption, icon); };
}

void Application::SetDetailedPresenter(DetailedPresenter presenter)
{
    shell().presenter = std::move(presenter);
}

char Application::RegionalDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    if (point.size() != 1 || point.at(0).unicode() > 0x7F)
        return '.';
    return point.at(0).toLatin1();
}

int Application::Run(int &argc, char **argv, const QString &title,
                     const WindowFactory &createWindow)
{
    // Qt would abort (status 134) for want of a display; a user is told what to set instead.
    const QString noDisplay = MissingDisplay(CurrentDisplaySettings(argumentList(argc, argv)));
    if (!noDisplay.isEmpty()) {
        TellTerminal(noDisplay);
        return 1;
    }
    std::unique_ptr<QApplication> app;
    try {
        {
            const WindowSystemStartGuard guard(
                shell().program.isEmpty() ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()
                                          : shell().program);
            app = std::make_unique<QApplication>(argc, argv);
        }
        // Where what the windows remember is kept (~/.config/meters/ on Linux).
        QCoreApplication::setOrganizationName(QStringLiteral("meters"));
        SetTitle(title);
        core::SetDecimalSeparator(RegionalDecimalSeparator());
        std::unique_ptr<QWidget> window = createWindow();
        if (window) {
            window->show();
            app->exec();
        }
        // The window has closed its record; a publisher's thread it had to leave behind must
        // not meet the exit handlers.
        window.reset();
        mqtt::EndAtOnceIfThreadAbandoned(0);
    } catch (const std::exception &e) {
        // The window never came: a failure, whatever the box has said.
        if (app)
            ShowException(e);
        else
            std::fprintf(stderr, "%s\n", qPrintable(ExceptionText(e)));
        return 1;
    } catch (...) {
        if (app)
            ShowUnknownException();
        return 1;
    }
    return 0;
}

int Application::Run(int &argc, char **argv, const ProgramInfo &program, const QString &title,
                     const MainWindowFactory &createWindow)
{
    shell().program = program.name;
    {
        // Help, version and mistakes are answered before the window system starts, so they need
        // no display.
        const CommandLineOutcome early =
            ParseCommandLine(WithoutWindowSystemOptions(argumentList(argc, argv)), program);
        if (early.action == CommandLineOutcome::Action::Exit) {
            print(stdout, early.output);
            print(stderr, early.error);
            return early.exitCode;
        }
    }
    // Qt takes its own options (-platform, -style, ...) out of argv when the application object
    // is made; what is left is ours.
    int exitCode = 0;
    const int status = Run(argc, argv, title, [&]() -> std::unique_ptr<QWidget> {
        const std::optional<QByteArray> password = mqtt::EnvironmentPassword();
        const CommandLineOutcome outcome =
            ParseCommandLine(QCoreApplication::arguments(), program, password);
        mqtt::ForgetEnvironmentPassword();
        if (outcome.action == CommandLineOutcome::Action::Exit) {
            print(stdout, outcome.output);
            print(stderr, outcome.error);
            exitCode = outcome.exitCode;
            return nullptr;
        }
        // Every look-up of a port's device reads METER_PORTS, so the option simply stands in
        // for it for this run.
        if (!outcome.options.ports.isNull())
            qputenv("METER_PORTS", outcome.options.ports.toLocal8Bit());
        const Language language = outcome.options.language.value_or(LanguageOfUser());
        if (!UseLanguage(language))
            TellTerminal(QStringLiteral("the English translation could not be loaded"));
        if (!UseQtLanguage(language))
            TellTerminal(QStringLiteral("Qt's Spanish translation is not installed "
                                        "(qt6-translations-l10n): its dialogs speak English"));
        MainWindow main = createWindow(outcome.options);
        // Publishing from the menu logs in as --publish does.
        if (main.keepPassword)
            main.keepPassword(password);
        // Publishing starts with the window, before any reading, and never waits for the
        // broker: the connection is made on a thread of its own.
        if (outcome.options.publish && main.publishTo)
            main.publishTo(*outcome.options.publish);
        // Both run once the window is up, so that a box they show has the window behind it;
        // recording starts first so that it holds the connection's first reading.
        if (!outcome.options.record.isEmpty() && main.recordTo) {
            QTimer::singleShot(0, main.window.get(),
                               [record = main.recordTo, path = outcome.options.record] {
                                   Guard([&] { record(path); });
                               });
        }
        if (outcome.options.trend && main.showTrend)
            QTimer::singleShot(0, main.window.get(),
                               [show = main.showTrend] { Guard([&] { show(); }); });
        if (outcome.options.connect) {
            const int port = *outcome.options.connect;
            QTimer::singleShot(0, main.window.get(),
                               [pick = main.pickPort, button = main.connectButton, port] {
                                   Guard([&] { connectAtStart(pick, button, port); });
                               });
        }
        return std::move(main.window);
    });
    return exitCode != 0 ? exitCode : status;
}

} // namespace platform
