// meterlog: records a meter board's readings without a window, for long measurements, scripts
// and machines without a display.
#include "meterlog/exit_status.h"
#include "meterlog/logger.h"
#include "meterlog/messages.h"
#include "meterlog/options.h"
#include "meterlog/record_gaps.h"
#include "meterlog/stop_signals.h"
#include "meterlog/summary.h"
#include "meters/version.h"
#include "publish/abandoned_thread.h"
#include "publish/mqtt_publisher.h"
#include "publish/publish_options.h"
#include "record/reading_recorder.h"
#include "trend/plot_application.h"
#include "translations/language.h"
#include "trend/plot_rendering.h"
#include "serial/handler_errors.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <memory>

namespace
{

using namespace meterlog;

// Reads the record line by line; false (said) when it cannot be read.
template <typename EachLine> bool readRecord(QFile &file, Messages &messages, EachLine eachLine)
{
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        eachLine(std::string_view(line.constData(), std::size_t(line.size())));
    }
    if (file.error() == QFileDevice::NoError)
        return true;
    messages.Say(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
    return false;
}

int summarize(const QString &path, Messages &messages)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        messages.Say(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return ExitStatus::RecordFailed;
    }
    RecordSummary summary;
    RecordGaps gaps;
    if (!readRecord(file, messages, [&](std::string_view line) {
            if (const auto reading = summary.Add(line))
                gaps.Learn(reading->time);
        }))
        return ExitStatus::RecordFailed;
    if (summary.Inputs().empty()) {
        messages.Say(
            QStringLiteral("%1 holds no reading").arg(path) +
            (summary.Unreadable() > 0
                 ? QStringLiteral(" (%1 line(s) are not whole readings)").arg(summary.Unreadable())
                 : QString()));
        return ExitStatus::NoReadings;
    }
    // The gaps are judged against the record's own pace, known only after a first pass.
    const bool gapsFound = !file.isSequential() && file.seek(0);
    if (gapsFound && !readRecord(file, messages, [&](std::string_view line) {
            if (const auto reading = RecordLineReading(line))
                gaps.Find(reading->time);
        }))
        return ExitStatus::RecordFailed;
    std::string table = FormatSummary(summary);
    if (gapsFound)
        table += FormatGaps(gaps);
    std::fwrite(table.data(), 1, table.size(), stdout);
    if (summary.Unreadable() > 0)
        messages.Say(QStringLiteral("%1 line(s) of %2 are not whole readings and were left out")
                         .arg(summary.Unreadable())
                         .arg(path));
    if (!gapsFound)
        messages.Say(
            QStringLiteral("%1 cannot be read twice, so its gaps are not shown").arg(path));
    return ExitStatus::Finished;
}

int plot(const LogOptions &options, Messages &messages)
{
    // The chart's texts are the trend window's, in English like everything else meterlog says,
    // unless the user speaks Spanish.
    platform::UseLanguage(platform::LanguageOfUser(platform::Language::English));
    const trend::PlotOutcome outcome = trend::RenderPlot(options.plot);
    if (!outcome.drawn) {
        messages.Say(outcome.error);
        return ExitStatus::RecordFailed;
    }
    if (!outcome.note.isEmpty())
        messages.Say(outcome.note);
    return ExitStatus::Finished;
}

// Every reading the logger records also goes to the broker. The broker's trouble is said and
// waited out; only a refused login ends the run, since it will not change by waiting.
std::unique_ptr<platform::mqtt::MqttPublisher>
makePublisher(const platform::mqtt::PublishOptions &publish, const LogOptions &options,
              MeterLogger &logger, Messages &messages)
{
    auto publisher = std::make_unique<platform::mqtt::MqttPublisher>(
        publish, platform::mqtt::QueueCapacityFor(options.TimePerReading()));
    publisher->SetMessageSink([&messages](const QString &line) { messages.Say(line); });
    publisher->SetRefusalOutcome(QStringLiteral("meterlog ends"));
    QObject::connect(&logger, &MeterLogger::ReadingTaken, publisher.get(),
                     &platform::mqtt::MqttPublisher::Publish);
    QObject::connect(publisher.get(), &platform::mqtt::MqttPublisher::LoginRefused, &logger,
                     [&logger] { logger.Stop(ExitStatus::PublishRefused); });
    return publisher;
}

int log(const LogOptions &options, Messages &messages)
{
    platform::ReadingRecorder record(options.format);
    try {
        if (options.output.isEmpty())
            record.OpenStandardOutput();
        else
            record.Open(options.output);
    } catch (const platform::RecordError &e) {
        messages.Say(QStringLiteral("cannot write to %1: %2").arg(e.Target, e.Reason));
        return ExitStatus::RecordFailed;
    }
    // A handler failure that nothing else catches is said, and the run goes on.
    platform::SetHandlerErrorDisplay([&messages](const std::exception *e) {
        messages.Say(e ? QString::fromUtf8(e->what()) : QStringLiteral("unknown error"));
    });

    MeterLogger logger(options, record, messages);
    QObject::connect(&logger, &MeterLogger::Finished, qApp, &QCoreApplication::exit);
    const StopSignals stop([&logger] { logger.Stop(ExitStatus::Finished); });
    std::unique_ptr<platform::mqtt::MqttPublisher> publisher;
    if (options.publish)
        publisher = makePublisher(*options.publish, options, logger, messages);
    try {
        logger.Start();
    } catch (const std::exception &e) {
        messages.Say(QString::fromUtf8(e.what()));
        return ExitStatus::PortNotOpened;
    }
    if (publisher)
        publisher->Start();
    int status = QCoreApplication::exec();
    if (!publisher)
        return status;
    // What still waits goes out, then "offline"; a broker away at the end costs a bounded wait.
    publisher->Stop();
    // The record holds every reading, but a script that publishes must learn that the broker
    // does not.
    if (status == ExitStatus::Finished && publisher->Unpublished() > 0)
        status = ExitStatus::NotAllPublished;
    record.Close();
    platform::mqtt::EndAtOnceIfThreadAbandoned(status);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    // A plot draws with fonts, on the offscreen platform; logging needs Qt Core only.
    const std::unique_ptr<QCoreApplication> app =
        trend::PlotRequested(argc, argv) ? trend::MakePlotApplication(argc, argv)
                                         : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("meterlog"));
    QCoreApplication::setApplicationVersion(QStringLiteral(METERS_VERSION));
    Messages messages;

    const ParsedOptions parsed = ParseLogOptions(QCoreApplication::arguments());
    platform::mqtt::ForgetEnvironmentPassword();
    if (!parsed.options) {
        messages.Say(parsed.error);
        std::fprintf(stderr, "Try 'meterlog --help'.\n");
        return ExitStatus::UsageError;
    }
    const LogOptions &options = *parsed.options;
    switch (options.action) {
    case LogOptions::Action::Help:
        std::fputs(qPrintable(HelpText()), stdout);
        return ExitStatus::Finished;
    case LogOptions::Action::Version:
        std::printf("meterlog %s\n", METERS_VERSION);
        return ExitStatus::Finished;
    case LogOptions::Action::Summary:
        return summarize(options.summaryFile, messages);
    case LogOptions::Action::Plot:
        return plot(options, messages);
    case LogOptions::Action::Log:
        break;
    }
    return log(options, messages);
}
