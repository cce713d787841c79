// The load of a lab on one process: N benches, each its own MQTT connection, publishing exactly
// what a logger publishes (lab/benchNN/A0..A3, the reading's JSON line, QoS 1; a retained
// "online" on lab/benchNN/status with "offline" as its will) at quadmeter's pace. A hundred real
// boardsim and meterlog pairs would take both cores of this machine; this takes a few percent of
// one. Every reading published is written to the expected file as meterlab's lab.csv holds it
// (bench,time,input,reading,volts), so that whoever received them can be checked line by line.
//
//   lab_page_load --port PORT --benches N --expected FILE [--prefix lab]
//
// Standard input drives it: "go" starts the readings (the statuses go out at once), "stop" (or
// the end of input) ends them: each bench says "offline" and leaves. Standard output says
// "connected" once every bench is connected and "stopped" at the end; the tally goes to stderr.
#include "bench/lab_page/load_plan.h"
#include "core/reading.h"
#include "core/record_line.h"
#include "publish/reading_message.h"
#include "record/record_clock.h"

#include <mosquitto.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Bench {
    int index = 0;
    QByteArray prefix; // "lab/bench07"
    std::string name;  // "bench07"
    mosquitto *client = nullptr;
    bool connected = false;
    int connects = 0;
    std::uint64_t next = 0; // its next reading's number
    Clock::time_point due;
    long long unacknowledged = 0;
};

struct Tally {
    long long published = 0;
    long long late = 0;    // published more than one period after its moment
    long long skipped = 0; // moments passed over while behind
    Clock::duration latest{};
    long long refused = 0; // mosquitto_publish said no
    long long disconnects = 0;
};

void onConnect(mosquitto *client, void *self, int code)
{
    auto *bench = static_cast<Bench *>(self);
    if (code != 0)
        return;
    bench->connected = true;
    ++bench->connects;
    const QByteArray status = platform::mqtt::StatusTopic(bench->prefix);
    if (mosquitto_publish(client, nullptr, status.constData(), int(std::strlen("online")),
                          platform::mqtt::OnlineStatus, 1, true) == MOSQ_ERR_SUCCESS)
        ++bench->unacknowledged;
}

void onDisconnect(mosquitto *, void *self, int)
{
    static_cast<Bench *>(self)->connected = false;
}

void onPublish(mosquitto *, void *self, int)
{
    --static_cast<Bench *>(self)->unacknowledged;
}

// One pass over the connections: reads and writes what is ready, waiting at most until `until`.
void service(std::vector<Bench> &benches, Clock::time_point until, bool &stdinReady)
{
    std::vector<pollfd> fds;
    fds.reserve(benches.size() + 1);
    fds.push_back({STDIN_FILENO, POLLIN, 0});
    for (Bench &b : benches) {
        const int fd = mosquitto_socket(b.client);
        short events = POLLIN;
        if (mosquitto_want_write(b.client))
            events |= POLLOUT;
        fds.push_back({fd, fd >= 0 ? events : short(0), 0});
    }
    const auto wait = std::max(Clock::duration::zero(), until - Clock::now());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    timespec timeout{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
    ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
    stdinReady = fds[0].revents != 0;
    for (std::size_t i = 0; i < benches.size(); ++i) {
        const short got = fds[i + 1].revents;
        if (got & (POLLIN | POLLHUP | POLLERR))
            mosquitto_loop_read(benches[i].client, 1);
        if (got & POLLOUT)
            mosquitto_loop_write(benches[i].client, 1);
    }
}

// Keep-alive pings, and a connection lost is made again.
void housekeeping(std::vector<Bench> &benches, Tally &tally)
{
    for (Bench &b : benches) {
        if (mosquitto_loop_misc(b.client) == MOSQ_ERR_NO_CONN || mosquitto_socket(b.client) < 0) {
            ++tally.disconnects;
            mosquitto_reconnect(b.client);
        }
    }
}

std::string readCommand(bool &ended)
{
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        ended = true;
        return {};
    }
    return std::string(buffer, std::size_t(n));
}

int usage()
{
    std::fprintf(stderr,
                 "usage: lab_page_load --port PORT --benches N --expected FILE [--prefix lab]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    int port = 0, count = 0;
    std::string expectedPath;
    QByteArray prefix = "lab";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--port")
            port = std::atoi(argv[i + 1]);
        else if (option == "--benches")
            count = std::atoi(argv[i + 1]);
        else if (option == "--expected")
            expectedPath = argv[i + 1];
        else if (option == "--prefix")
            prefix = argv[i + 1];
        else
            return usage();
    }
    if (port <= 0 || count <= 0 || expectedPath.empty())
        return usage();
    std::ofstream expected(expectedPath, std::ios::trunc);
    if (!expected) {
        std::fprintf(stderr, "lab_page_load: cannot write %s\n", expectedPath.c_str());
        return 1;
    }
    expected << "bench,time,input,reading,volts\n";

    const LoadPlan plan(count);
    mosquitto_lib_init();
    std::vector<Bench> benches(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Bench &b = benches[std::size_t(i)];
        b.index = i;
        b.name = LoadPlan::BenchName(i).toStdString();
        b.prefix = prefix + "/" + LoadPlan::BenchName(i);
        const std::string id = "lab-page-load-" + b.name;
        b.client = mosquitto_new(id.c_str(), true, &b);
        mosquitto_int_option(b.client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        const QByteArray status = platform::mqtt::StatusTopic(b.prefix);
        mosquitto_will_set(b.client, status.constData(), int(std::strlen("offline")),
                           platform::mqtt::OfflineStatus, 1, true);
        mosquitto_connect_callback_set(b.client, onConnect);
        mosquitto_disconnect_callback_set(b.client, onDisconnect);
        mosquitto_publish_callback_set(b.client, onPublish);
        if (mosquitto_connect(b.client, "127.0.0.1", port, 10) != MOSQ_ERR_SUCCESS) {
            std::fprintf(stderr, "lab_page_load: %s cannot connect to port %d\n", b.name.c_str(),
                         port);
            return 1;
        }
    }

    Tally tally;
    bool going = false, stopping = false, announced = false, ended = false;
    platform::RecordClock clock;
    Clock::time_point lastHousekeeping = Clock::now();
    while (!stopping) {
        Clock::time_point until = Clock::now() + 100ms;
        if (going) {
            for (const Bench &b : benches)
                until = std::min(until, b.due);
            // Readings due within a couple of milliseconds go out together: a wake-up per
            // reading would cost more than the rest of the load (their times are taken as they
            // go, so this moves no latency).
            until = std::max(until, Clock::now() + 2ms);
        }
        bool stdinReady = false;
        service(benches, until, stdinReady);
        if (stdinReady) {
            const std::string command = readCommand(ended);
            if (command.find("stop") != std::string::npos || ended) {
                stopping = true;
            } else if (command.find("go") != std::string::npos && !going) {
                going = true;
                const Clock::time_point start = Clock::now();
                for (Bench &b : benches)
                    b.due = start + plan.Phase(b.index);
            }
        }
        if (!announced && std::all_of(benches.begin(), benches.end(),
                                      [](const Bench &b) { return b.connected; })) {
            announced = true;
            std::printf("connected\n");
            std::fflush(stdout);
        }
        const Clock::time_point now = Clock::now();
        if (going && !stopping) {
            for (Bench &b : benches) {
                if (b.due > now)
                    continue;
                if (now - b.due > LoadPlan::Period) {
                    // Behind (this process starved of CPU): the moments passed are skipped, as a
                    // logger's board reads no faster than its line. Catching up in a burst would
                    // give one input two readings in the same millisecond, which a lab takes as
                    // one reading sent twice.
                    ++tally.late;
                    tally.latest = std::max(tally.latest, now - b.due);
                    const auto missed = (now - b.due) / LoadPlan::Period;
                    tally.skipped += missed;
                    b.next += std::uint64_t(missed);
                    b.due += LoadPlan::Period * missed;
                }
                const int input = LoadPlan::Input(b.next);
                const std::uint16_t reading = LoadPlan::Reading(b.index, b.next);
                const platform::RecordClock::Now moment = clock.Read();
                core::RecordEntry entry;
                entry.utcMilliseconds = moment.utcMilliseconds;
                entry.utcOffsetMinutes = moment.utcOffsetMinutes;
                entry.input = input;
                entry.reading = reading;
                entry.volts =
                    core::ReadingToVolts(std::uint8_t(reading >> 8), std::uint8_t(reading & 0xFF));
                const QByteArray topic = platform::mqtt::ReadingTopic(b.prefix, input);
                const QByteArray payload = platform::mqtt::ReadingPayload(entry);
                if (mosquitto_publish(b.client, nullptr, topic.constData(), int(payload.size()),
                                      payload.constData(), 1, false) == MOSQ_ERR_SUCCESS) {
                    ++b.unacknowledged;
                    ++tally.published;
                    expected << b.name << ',' << core::RecordLine(entry, core::RecordFormat::Csv);
                } else {
                    ++tally.refused;
                }
                ++b.next;
                b.due += LoadPlan::Period;
            }
        }
        if (now - lastHousekeeping >= 1s) {
            lastHousekeeping = now;
            housekeeping(benches, tally);
        }
    }

    // As a logger ends on Ctrl-C: what waits goes out (acknowledged), then "offline", then away.
    const auto settle = [&](auto done) {
        const Clock::time_point deadline = Clock::now() + 10s;
        bool ignored = false;
        while (!done() && Clock::now() < deadline)
            service(benches, Clock::now() + 20ms, ignored);
    };
    settle([&] {
        return std::all_of(benches.begin(), benches.end(),
                           [](const Bench &b) { return b.unacknowledged <= 0; });
    });
    long long unacknowledged = 0;
    for (Bench &b : benches) {
        unacknowledged += std::max(0LL, b.unacknowledged);
        const QByteArray status = platform::mqtt::StatusTopic(b.prefix);
        mosquitto_publish(b.client, nullptr, status.constData(), int(std::strlen("offline")),
                          platform::mqtt::OfflineStatus, 1, true);
    }
    settle([&] {
        return std::none_of(benches.begin(), benches.end(),
                            [](const Bench &b) { return mosquitto_want_write(b.client); });
    });
    for (Bench &b : benches)
        mosquitto_disconnect(b.client);
    settle([&] {
        return std::none_of(benches.begin(), benches.end(),
                            [](const Bench &b) { return mosquitto_want_write(b.client); });
    });
    for (Bench &b : benches)
        mosquitto_destroy(b.client);
    mosquitto_lib_cleanup();
    expected.flush();

    std::fprintf(stderr,
                 "lab_page_load: %lld readings published, %lld late by more than a period "
                 "(latest %.1f ms, %lld moments skipped), %lld refused, %lld unacknowledged at "
                 "the end, %lld reconnections\n",
                 tally.published, tally.late,
                 std::chrono::duration<double, std::milli>(tally.latest).count(), tally.skipped,
                 tally.refused, unacknowledged, tally.disconnects);
    std::printf("stopped\n");
    std::fflush(stdout);
    return expected ? 0 : 1;
}
