#pragma once

// The shell library (meter_shell): what the window programs start with and around their window:
// the command line, the display check, the language, the title and the error display. It uses
// core/, serial/ (ports and the handlers' error display), publish/ (the publishing options),
// translations/ and Qt Widgets; the programs and window/ use it, and it uses neither.

#include "serial/handler_errors.h"
#include "shell/command_line.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace platform
{

enum class BoxIcon { None, Stop };

// A program's main window, the two controls through which --connect works (picking item index
// of its port list as the user does, and its connect button), the way --record starts its
// recording, the way --trend opens its trend window, the way --publish starts publishing, and
// where METER_MQTT_PASSWORD goes for publishing from the window's menu later (the environment
// forgets it at start).
struct MainWindow {
    std::unique_ptr<QWidget> window;
    std::function<void(int index)> pickPort;
    QAbstractButton *connectButton = nullptr;
    std::function<void(const QString &path)> recordTo;
    std::function<void()> showTrend;
    std::function<void(const mqtt::PublishOptions &options)> publishTo;
    std::function<void(const std::optional<QByteArray> &password)> keepPassword;
};

// The main window of a form whose port list is Puerto, whose connect button is Boton1, which
// records with RecordTo, shows its trend with ShowTrend, publishes with PublishTo and keeps the
// password with KeepEnvironmentPassword.
template <class Form> MainWindow MainWindowOf(std::unique_ptr<Form> form)
{
    Form *f = form.get();
    MainWindow main{
        nullptr,
        [ports = f->Puerto](int index) { ports->Pick(index); },
        f->Boton1,
        [f](const QString &path) { f->RecordTo(path); },
        [f] { f->ShowTrend(); },
        [f](const mqtt::PublishOptions &options) { f->PublishTo(options); },
        [f](const std::optional<QByteArray> &password) { f->KeepEnvironmentPassword(password); }};
    main.window = std::move(form);
    return main;
}

// The program's application object: its title, the standard error display and the message
// boxes. Handlers run through Guard so that no exception ever reaches Qt's event loop: each one
// is shown in the standard error box and the program carries on.
class Application
{
  public:
    static void SetTitle(const QString &title);
    static QString Title();

    // The exception's message with a full stop added when its last character sorts after '.'.
    static QString ExceptionText(const std::exception &e);

    // Standard error display: modal, the title as caption, OK and the error icon.
    static void ShowException(const std::exception &e);
    static void ShowUnknownException();

    // A message box with no owner that stays above every window, OK only. The details, when
    // given, stand under the text in the box's smaller print.
    static void ShowMessage(const QString &text, const QString &caption, BoxIcon icon,
                            const QString &details = {});

    // Tests capture the boxes instead of showing them; an empty presenter restores real boxes.
    using Presenter =
        std::function<void(const QString &text, const QString &caption, BoxIcon icon)>;
    static void SetPresenter(Presenter presenter);
    // The same, with each box's details.
    using DetailedPresenter = std::function<void(const QString &text, const QString &caption,
                                                 BoxIcon icon, const QString &details)>;
    static void SetDetailedPresenter(DetailedPresenter presenter);

    // The user's regional decimal separator: one character, else '.'.
    static char RegionalDecimalSeparator();

    // Runs a one-window program: the application object, its title, the user's decimal separator,
    // the main window and the message loop. Without a display to show the window on, one line
    // on standard error says what to set, and the program ends with status 1. A failure during
    // start-up goes to the standard error display and ends the program with status 1; else 0.
    using WindowFactory = std::function<std::unique_ptr<QWidget>()>;
    static int Run(int &argc, char **argv, const QString &title, const WindowFactory &createWindow);

    // Runs a window program with its command line (--help, --version, --ports, --connect,
    // --record, --trend, --lang, --publish; see ParseCommandLine). The windows speak the language
    // asked for, or the user's when it is English, else their own Spanish. Help and version are
    // answered before the window system starts; a mistake on the command line is reported on
    // standard error and ends the program with status 2 before any window is made. Otherwise as
    // Run above, given the options.
    using MainWindowFactory = std::function<MainWindow(const CommandLine &options)>;
    static int Run(int &argc, char **argv, const ProgramInfo &program, const QString &title,
                   const MainWindowFactory &createWindow);

    // One line on standard error for whoever started the program from a terminal, e.g. why a
    // port could not be opened: "unimeter: cannot open COM1 (/dev/ttyACM0): permission denied;
    // ...".
    static void TellTerminal(const QString &line);

    // Every failure that leaves a handler, the serial component's included, comes to
    // ShowException (or ShowUnknownException) while the application shell is in the program.
    template <class Handler> static void Guard(Handler &&handler) noexcept
    {
        GuardHandler(std::forward<Handler>(handler));
    }
};

} // namespace platform
