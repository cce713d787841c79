// meterlab's pure parts: which request paths reach a page file, the stream's event ids, the own
// broker's configuration and lab passwords, the bounded inbox, the start-up lines, the session
// folder of the day.
#include "meterlab/broker_config.h"
#include "meterlab/event_stream_text.h"
#include "meterlab/message_inbox.h"
#include "meterlab/request_path.h"
#include "meterlab/startup_lines.h"
#include "meterlab/state_folder.h"
#include "publish/home_assistant.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// A page folder with a secret beside it, a subfolder, and a link that leads out.
class PageFolder : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("page/js")));
        writeFile(dir_.filePath(QStringLiteral("secret.txt")), "secret");
        writeFile(page() + QStringLiteral("/index.html"), "<html>");
        writeFile(page() + QStringLiteral("/js/lab.js"), "js");
        writeFile(page() + QStringLiteral("/a b.css"), "css");
        ASSERT_TRUE(QFile::link(dir_.filePath(QStringLiteral("secret.txt")),
                                page() + QStringLiteral("/out.txt")));
    }
    QString page() const { return dir_.filePath(QStringLiteral("page")); }
    QString real(const char *name) const
    {
        return QFileInfo(page() + QLatin1Char('/') + QLatin1String(name)).canonicalFilePath();
    }

    QTemporaryDir dir_;
};

TEST_F(PageFolder, ServesOnlyItsOwnRegularFiles)
{
    EXPECT_EQ(lab::PageFilePath(page(), "/"), real("index.html"));
    EXPECT_EQ(lab::PageFilePath(page(), "/js/lab.js"), real("js/lab.js"));
    EXPECT_EQ(lab::PageFilePath(page(), "/a%20b.css"), real("a b.css"));
    for (const char *refused :
         {"/../secret.txt", "/%2e%2e/secret.txt", "/%2E%2E/secret.txt", "/..%2fsecret.txt",
          "/js/..%2f..%2fsecret.txt", "/js/%2e%2e%2F%2e%2e%2Fsecret.txt", "/.%2e/secret.txt",
          "/..\\secret.txt", "/js%5c..%5c..%5csecret.txt", "/index.html%00.js", "/./index.html",
          "//index.html", "/js/", "/js", "/out.txt", "/missing.html"})
        EXPECT_FALSE(lab::PageFilePath(page(), refused)) << refused;
    EXPECT_FALSE(lab::PageFilePath(dir_.filePath(QStringLiteral("none")), "/"));
}

TEST(RequestPath, SegmentsSplitBeforeDecoding)
{
    EXPECT_EQ(lab::PathSegments("/benches/a%2Fb.csv"), (QList<QByteArray>{"benches", "a/b.csv"}));
    EXPECT_EQ(lab::PathSegments("/api/benches/%3Cimg%3E/trend"),
              (QList<QByteArray>{"api", "benches", "<img>", "trend"}));
    EXPECT_EQ(lab::PathSegments("/"), (QList<QByteArray>{""}));
}

TEST(RequestPath, ContentTypes)
{
    EXPECT_EQ(lab::ContentTypeOf(QStringLiteral("index.html")), "text/html; charset=utf-8");
    EXPECT_EQ(lab::ContentTypeOf(QStringLiteral("uPlot.iife.min.js")),
              "text/javascript; charset=utf-8");
    EXPECT_EQ(lab::ContentTypeOf(QStringLiteral("LAB.CSS")), "text/css; charset=utf-8");
    EXPECT_EQ(lab::ContentTypeOf(QStringLiteral("icon.svg")), "image/svg+xml");
    EXPECT_EQ(lab::ContentTypeOf(QStringLiteral("Makefile")), "application/octet-stream");
}

TEST(EventStreamText, EventsAndResumeIds)
{
    EXPECT_EQ(lab::EventText("batch", QStringLiteral("3fa2c1"), 1208, "{\"seq\":1208}"),
              "event: batch\nid: 3fa2c1.1208\ndata: {\"seq\":1208}\n\n");
    const QString server = QStringLiteral("3fa2c1");
    EXPECT_EQ(lab::ResumeAfter("3fa2c1.1207", server), 1207u);
    EXPECT_EQ(lab::ResumeAfter("3fa2c1.0", server), 0u);
    for (const char *other : {"77aa01.1207", "3fa2c1.", "3fa2c1.-1", "3fa2c1.12x", ".5", "",
                              "3fa2c1", "3fa2c1.99999999999999999999", "x3fa2c1.1"})
        EXPECT_FALSE(lab::ResumeAfter(other, server)) << other;
}

TEST(OwnBrokerConfig, QueuesForALabAndLimitsClientsToThePrefix)
{
    lab::OwnBrokerSetup setup;
    setup.directory = QStringLiteral("/state/broker");
    setup.port = 1883;
    const QByteArray open = lab::BrokerConfiguration(setup);
    for (const char *line :
         {"\nmax_queued_messages 1000000\n", "\npersistence true\n",
          "\npersistence_location /state/broker/\n", "\nacl_file /state/broker/acl\n",
          "\nallow_anonymous true\n", "\nlistener 1883\n"})
        EXPECT_TRUE(open.contains(line)) << line;
    EXPECT_FALSE(open.contains("password_file"));

    setup.passwords = true;
    setup.address = "127.0.0.1";
    setup.port = 40001;
    const QByteArray closed = lab::BrokerConfiguration(setup);
    EXPECT_TRUE(
        closed.contains("\nallow_anonymous false\npassword_file /state/broker/passwords\n"));
    EXPECT_TRUE(closed.endsWith("\nlistener 40001 127.0.0.1\n"));
}

// The rights of meterlab and the benches are "pattern" lines, which Mosquitto also weighs for a
// session it restored before its client came back ("topic" lines would lose what the benches
// publish meanwhile); a named reader's own lines are "topic" lines.
TEST(OwnBrokerConfig, AccessByPatternsForTheLabAndTopicsForReaders)
{
    lab::LabAccess open;
    EXPECT_EQ(lab::BrokerAcl(open), "pattern readwrite lab/#\npattern readwrite homeassistant/#\n");

    lab::LabAccess logins;
    logins.logins = true;
    logins.benches = {"ana", "ñu", "telegraf"};
    logins.readers = {"telegraf"};
    EXPECT_EQ(lab::BrokerAcl(logins),
              "pattern readwrite %u/#\n"
              "pattern write lab/%u/#\n"
              "pattern read homeassistant/status\n"
              "user ana\ntopic write homeassistant/sensor/lab_ana/#\n"
              "user ñu\ntopic write homeassistant/sensor/" +
                  platform::mqtt::HomeAssistantNodeId("lab/ñu") +
                  "/#\n"
                  "user telegraf\ntopic read lab/#\ntopic read homeassistant/#\n"
                  "topic write homeassistant/status\n");
}

TEST(OwnBrokerConfig, LabPasswordLines)
{
    const auto good = lab::CheckLabPasswords("ana:pw1\r\n\nbench7:p:w:2\n");
    ASSERT_TRUE(good.lines) << good.error.toStdString();
    EXPECT_EQ(*good.lines, "ana:pw1\nbench7:p:w:2\n");
    EXPECT_EQ(good.users, (QList<QByteArray>{"ana", "bench7"}));
    const struct {
        QByteArray content;
        const char *error;
    } refused[] = {
        {"ana\n", "line 1 is not user:password"},
        {"ana:pw\n:pw\n", "line 2 is not user:password"},
        {"ana:\n", "line 1 has an empty password"},
        {"a na:pw\n", "the user name on line 1 holds a space or a control character"},
        {"ana:pw\nlab:pw\n", "line 2 names the user lab, which is meterlab's own"},
        {"ana/b:pw\n", "the user name on line 1 holds \"/\", \"+\" or \"#\": a user is a "
                       "bench's name, one topic level"},
        {"a+:pw\n", "the user name on line 1 holds \"/\", \"+\" or \"#\": a user is a "
                    "bench's name, one topic level"},
        {"\n\n", "it names no user"},
    };
    for (const auto &c : refused) {
        const auto checked = lab::CheckLabPasswords(c.content);
        EXPECT_FALSE(checked.lines) << c.error;
        EXPECT_EQ(checked.error.toStdString(), c.error);
        EXPECT_FALSE(checked.error.contains(QLatin1String("pw"))) << "a password is never quoted";
    }
}

TEST(MessageInbox, OversizedPayloadsTravelAsTheirSizeOnlyAndTheRetainedFlagTravels)
{
    lab::MessageInbox inbox;
    const QByteArray small(1024, 'x');
    const QByteArray big(1025, 'y');
    inbox.Push("lab/b/A0", small.constData(), std::size_t(small.size()));
    inbox.Push("lab/b/A1", big.constData(), std::size_t(big.size()));
    inbox.Push("lab/b/status", "online", 6, true);
    const auto taken = inbox.Take(10);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].payload, small);
    EXPECT_EQ(taken[0].size, 1024u);
    EXPECT_FALSE(taken[0].retained);
    EXPECT_TRUE(taken[1].payload.isEmpty());
    EXPECT_EQ(taken[1].size, 1025u);
    EXPECT_TRUE(taken[2].retained);
}

TEST(MessageInbox, AFloodIsBoundedAndCounted)
{
    lab::MessageInbox inbox;
    const QByteArray payload(1000, 'z');
    int firstDrops = 0;
    const std::size_t pushes = lab::MessageInbox::MaxMessages + 10;
    for (std::size_t i = 0; i < pushes; ++i)
        firstDrops +=
            inbox.Push("lab/b/A0", payload.constData(), std::size_t(payload.size())).firstDrop;
    EXPECT_EQ(firstDrops, 1);
    EXPECT_LE(inbox.Size() * std::size_t(payload.size()), lab::MessageInbox::MaxBytes);
    EXPECT_EQ(inbox.Size() + inbox.Dropped(), pushes);
    EXPECT_GT(inbox.Dropped(), 0u);
    // Oldest first, in order, the bound freed as they go.
    EXPECT_EQ(inbox.Take(3).size(), 3u);
    EXPECT_FALSE(inbox.Push("lab/b/A0", "1", 1).firstDrop);
}

TEST(StartupLines, NameThePageAndTheBenchesUrl)
{
    platform::mqtt::BrokerUrl broker;
    broker.host = QStringLiteral("127.0.0.1");
    broker.port = 1883;
    broker.prefix = QStringLiteral("lab");
    broker.user = QStringLiteral("meterlab-1a2b");
    broker.host = QStringLiteral("aula3");
    EXPECT_EQ(lab::StartupLines(QStringLiteral("aula3"), 8080, broker),
              QStringLiteral("lab page: http://aula3:8080/\n"
                             "benches publish with: quadmeter --publish "
                             "mqtt://aula3:1883/lab/<bench>\n"));
    // With the lab's logins a bench is its user.
    EXPECT_TRUE(lab::StartupLines(QStringLiteral("aula3"), 8080, broker, true)
                    .endsWith("mqtt://<bench>@aula3:1883/lab/<bench>\n"));
}

// Which folder a start takes, and with --new-session where readings dated before it go: the
// session set aside, else the latest of an earlier day (a day's own folder is newer than the
// ones set aside from it).
struct SessionCase {
    const char *name;
    QStringList existing;
    bool newSession;
    const char *setAside; // empty: none
    const char *earlier;  // empty: none
};

class SessionPreparation : public testing::TestWithParam<SessionCase>
{
};

TEST_P(SessionPreparation, ContinuedOrSetAsideWithTheEarlierSession)
{
    const SessionCase &c = GetParam();
    QTemporaryDir dir;
    for (const QString &name : c.existing)
        ASSERT_TRUE(QDir(dir.path()).mkpath(name));
    const auto session = lab::PrepareSessionFolder(dir.path(), QDate(2026, 12, 18), c.newSession);
    EXPECT_TRUE(session.error.isEmpty()) << session.error.toStdString();
    EXPECT_EQ(session.path, dir.filePath(QStringLiteral("session-2026-12-18")));
    EXPECT_TRUE(QDir(session.path).isEmpty());
    const auto named = [&](const char *name) {
        return *name ? dir.filePath(QString::fromLatin1(name)) : QString();
    };
    EXPECT_EQ(session.setAside, named(c.setAside));
    EXPECT_EQ(session.earlier, named(c.earlier));
}

INSTANTIATE_TEST_SUITE_P(
    Meterlab, SessionPreparation,
    testing::Values(SessionCase{"firstEver", {}, true, "", ""},
                    SessionCase{
                        "todaysSetAside",
                        {"session-2026-12-17", "session-2026-12-18", "session-2026-12-18.1"},
                        true,
                        "session-2026-12-18.2",
                        "session-2026-12-18.2"},
                    SessionCase{"latestOfAnEarlierDay",
                                {"session-2026-12-16", "session-2026-12-17.1", "session-2026-12-17",
                                 "session-2026-12-19", "session-notadate"},
                                true,
                                "",
                                "session-2026-12-17"},
                    SessionCase{"aNewDayWithoutNewSession", {"session-2026-12-17"}, false, "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
