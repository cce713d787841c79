// A small program that publishes readings as the meters will: the options of a meter's
// command line, the publisher, one reading per line on standard input ("2 512": input A2, raw
// 512; "- 512": no input). Standard output says each state the publisher goes through
// ("state online"); standard error carries the publisher's own lines. Ends at the end of its
// input (status 0), on a refused login (status 3), or on bad options (status 2).
#include "core/reading.h"
#include "core/record_line.h"
#include "publish/mqtt_publisher.h"
#include "publish/publish_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QMetaEnum>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using platform::mqtt::MqttPublisher;

namespace
{

constexpr int LoginRefusedStatus = 3;

// Fills an entry from one line, or returns nothing when the line does not hold exactly two fields.
// The split is at single spaces, so "2  512" with two spaces gives three fields and is turned
// down.
std::optional<core::RecordEntry> parseReading(const QByteArray &line)
{
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 2)
        return std::nullopt;
    bool ok = false;
    core::RecordEntry entry;
    // For "-" no conversion runs and ok stays false, which is why the next test looks at the dash
    // before it looks at ok.
    entry.input = fields[0] == "-" ? core::NoInput : fields[0].toInt(&ok);
    if (fields[0] != "-" && (!ok || entry.input < 0 || entry.input > 3))
        return std::nullopt;
    const int raw = fields[1].toInt(&ok);
    if (!ok || raw < 0 || raw > 65535)
        return std::nullopt;
    entry.reading = static_cast<std::uint16_t>(raw);
    // The raw value goes in as its two bytes: 512 is 0x200, so high byte 2 and low byte 0.
    entry.volts = core::ReadingToVolts(std::uint8_t(raw >> 8), std::uint8_t(raw & 0xff));
    entry.utcMilliseconds = QDateTime::currentMSecsSinceEpoch();
    return entry;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    platform::mqtt::AddPublishOptions(parser);
    parser.addOption({QStringLiteral("capacity"), QStringLiteral("Readings that may wait."),
                      QStringLiteral("N")});
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "publish_probe: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    const platform::mqtt::PublishOptionsRead read = platform::mqtt::ReadPublishOptions(parser);
    // Placed before the check of the options, so it runs on the failing path as well.
    platform::mqtt::ForgetEnvironmentPassword();
    if (!read.options) {
        std::fprintf(
            stderr, "publish_probe: %s\n",
            qPrintable(read.error.isEmpty() ? QStringLiteral("--publish is needed") : read.error));
        return 2;
    }
    const std::size_t capacity =
        parser.isSet(QStringLiteral("capacity"))
            ? parser.value(QStringLiteral("capacity")).toULongLong()
            : platform::mqtt::QueueCapacityFor(std::chrono::milliseconds(50));

    MqttPublisher publisher(*read.options, capacity);
    // Set before Start, so that lines from the first connection attempt on reach standard error.
    publisher.SetMessageSink([](const QString &line) {
        std::fprintf(stderr, "publish_probe: %s\n", qPrintable(line));
        std::fflush(stderr);
    });
    QObject::connect(&publisher, &MqttPublisher::StateChanged, [](MqttPublisher::State state) {
        const char *name = QMetaEnum::fromType<MqttPublisher::State>().valueToKey(int(state));
        std::printf("state %s\n", QByteArray(name).toLower().constData());
        // Standard output is fully buffered when it is a pipe; without the flush a waiting reader
        // would see the states only at the end.
        std::fflush(stdout);
    });
    // The exit only makes exec return 3; the Stop after it still runs.
    QObject::connect(&publisher, &MqttPublisher::LoginRefused, &app,
                     [] { QCoreApplication::exit(LoginRefusedStatus); });

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        // The leading :: is needed because the local variable read hides the system call.
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            // A descriptor at its end stays readable, so an enabled notifier would go on firing
            // until the loop ends.
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        pending.append(buffer, count);
        // One read may bring several lines or a part of one: from "2 512\n- 5" the first line is
        // published and "- 5" stays in pending until its line end arrives.
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            if (const auto reading = parseReading(pending.left(end)))
                publisher.Publish(*reading);
        }
    });

    publisher.Start();
    const int status = app.exec();
    publisher.Stop();
    return status;
}
