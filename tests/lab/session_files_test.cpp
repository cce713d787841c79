// The session's files as the disk and the benches' names make them hard: writes the disk refuses
// for a while (a file size limit makes them fail for real), and names no file may carry as they
// are.
#include "lab/bench_file_name.h"
#include "lab/lab_state.h"
#include "lab/session_folder.h"
#include "lab_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace
{

using namespace labtest;
using Outcome = lab::LabState::Outcome;

const QByteArray LabHeader = "bench,time,input,reading,volts\n";
constexpr std::int64_t Now = Start + 60'000; // the lab's clock: every reading taken is past
const QByteArray RecordHeader = "time,input,reading,volts\n";

// While it lives, no file of this process grows past `bytes`: a write past it fails with EFBIG
// (after writing what fits), as a full disk makes it fail.
class FileSizeLimit
{
  public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() { Lift(); }
    void Lift()
    {
        if (lifted_)
            return;
        lifted_ = true;
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit before_{};
    void (*oldHandler_)(int) = nullptr;
    bool lifted_ = false;
};

QJsonObject filesOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object().value("files").toObject();
}

class SessionFiles : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path() + "/session-2026-03-01";
    }
    QTemporaryDir tmp;
    QString dir;
};

// A write refused for a while: what was not written waits and goes out once the disk takes it
// again, from the very byte it stopped at, every line once; the page is told while it lasts,
// standard error when it starts and when it ends.
TEST_F(SessionFiles, ARefusedWriteIsTriedAgainUntilItGoesThrough)
{
    lab::LabState state("lab", dir);
    ASSERT_EQ(state.Take(topic("bench3", 0), payload(0, Start, 512), 0, Now), Outcome::Reading);
    ASSERT_TRUE(state.TakeBatch(Start + 50));
    EXPECT_EQ(filesOf(state.SnapshotJson(Start + 50)),
              QJsonObject({{"failing", false}, {"unsaved", 0}}));
    const QString record = *state.BenchCsvPath("bench3");

    // Room for part of the next line only: it is cut mid-line on disk.
    FileSizeLimit limit(rlim_t(QFileInfo(state.LabCsvPath()).size() + 20));
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(state.Take(topic("bench3", 0), payload(0, Start + i * 100, 512 + i), 0, Now),
                  Outcome::Reading);
    const auto failed = state.TakeBatch(Start + 400);
    ASSERT_TRUE(failed);
    EXPECT_EQ(filesOf(*failed), QJsonObject({{"failing", true}, {"unsaved", 0}}))
        << failed->toStdString();
    EXPECT_EQ(filesOf(state.SnapshotJson(Start + 400)),
              QJsonObject({{"failing", true}, {"unsaved", 0}}));
    const QStringList said = state.TakeNotices();
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].contains("cannot write") && said[0].contains("lab.csv"))
        << said[0].toStdString();
    EXPECT_FALSE(state.TakeBatch(Start + 450)) << "still failing: nothing new to tell";
    ASSERT_EQ(state.Take(topic("bench3", 1), payload(1, Start + 500, 9), 0, Now), Outcome::Reading);
    const auto stillFailing = state.TakeBatch(Start + 550);
    ASSERT_TRUE(stillFailing);
    EXPECT_FALSE(stillFailing->contains("\"files\"")) << stillFailing->toStdString();
    EXPECT_TRUE(state.TakeNotices().isEmpty()) << "said once while it lasts";

    // The disk takes writes again: the next batch's moment writes everything, no reading needed.
    limit.Lift();
    const auto recovered = state.TakeBatch(Start + 600);
    ASSERT_TRUE(recovered);
    EXPECT_EQ(filesOf(*recovered), QJsonObject({{"failing", false}, {"unsaved", 0}}));
    const QStringList again = state.TakeNotices();
    ASSERT_EQ(again.size(), 1);
    EXPECT_TRUE(again[0].contains("written again")) << again[0].toStdString();

    QByteArray lines;
    for (int i = 0; i <= 3; ++i)
        lines += csvLine(0, Start + i * 100, std::uint16_t(512 + i));
    lines += csvLine(1, Start + 500, 9);
    QByteArray labLines;
    for (const QByteArray &line : lines.split('\n'))
        if (!line.isEmpty())
            labLines += "bench3," + line + '\n';
    EXPECT_EQ(contents(state.LabCsvPath()), LabHeader + labLines);
    EXPECT_EQ(contents(record), RecordHeader + lines);
}

// Nothing written for a long while: past the bound, the readings that come stay in memory only,
// counted for the page and said when the files are written again.
TEST_F(SessionFiles, WhatWaitsIsBounded)
{
    lab::SessionFolder folder(dir, 1000);
    ASSERT_TRUE(folder.Error().isEmpty());
    folder.AddBench(1, "b");
    folder.Flush();
    const QByteArray record = contents(folder.BenchCsvPath(1));
    ASSERT_EQ(record, RecordHeader);

    FileSizeLimit limit(1); // nothing more goes in
    int kept = 0;
    for (int i = 0; folder.State().unsaved < 5; ++i) {
        folder.AddReading(1, "b", entry(0, Start + i, 1));
        folder.Flush();
        if (folder.State().unsaved == 0)
            ++kept;
        ASSERT_LT(i, 100) << "the bound is never reached";
    }
    EXPECT_TRUE(folder.State().failing);
    const QStringList said = folder.TakeNotices();
    ASSERT_EQ(said.size(), 2) << said.join('\n').toStdString();
    EXPECT_TRUE(said[1].contains("memory only")) << said[1].toStdString();

    limit.Lift();
    folder.Flush();
    EXPECT_EQ(folder.State(), (lab::SessionFolder::WriteState{false, 5}));
    const QStringList again = folder.TakeNotices();
    ASSERT_EQ(again.size(), 1);
    EXPECT_TRUE(again[0].contains("5 readings") && again[0].contains("missing"))
        << again[0].toStdString();
    QByteArray lines;
    for (int i = 0; i < kept; ++i)
        lines += csvLine(0, Start + i, 1);
    EXPECT_EQ(contents(folder.BenchCsvPath(1)), RecordHeader + lines);
    EXPECT_EQ(contents(folder.LabCsvPath()).count('\n'), 1 + kept);
}

struct NameCase {
    const char *name;
    QByteArray bench;
    QString file;
};

// A name becomes a file name that shows it, and never a path, a hidden file or a device.
TEST(BenchFileName, HostileNamesBecomeSafeReadableNames)
{
    const QByteArray longName = QString(32, QChar(0xF1)).toUtf8(); // 64 bytes of "ñ"
    const std::vector<NameCase> cases{
        {"plain", "bench3", "0001 bench3.csv"},
        {"up a folder", "../x", "0001 .._x.csv"},
        {"dot dot", "..", "0001 ...csv"},
        {"hidden", ".x", "0001 .x.csv"},
        {"slash", "a/b", "0001 a_b.csv"},
        {"backslash", "a\\b", "0001 a_b.csv"},
        {"refused by Windows", "a:b*c?d\"e<f>g|h", "0001 a_b_c_d_e_f_g_h.csv"},
        {"a device's name", "CON", "0001 CON.csv"},
        {"controls", "a\x01\tb\x7f", "0001 a__b_.csv"},
        {"C1 control", "a\xc2\x85z", "0001 a_z.csv"},
        {"right-to-left override",
         "a\xe2\x80\xae"
         "b",
         "0001 a_b.csv"},
        {"zero width space",
         "a\xe2\x80\x8b"
         "b",
         "0001 a_b.csv"},
        {"64 bytes of UTF-8", longName, "0001 " + QString(32, QChar(0xF1)) + ".csv"},
        {"cut on a character", "x" + longName, "0001 x" + QString(31, QChar(0xF1)) + ".csv"},
        {"emoji", "\xf0\x9f\x98\x80", QString::fromUtf8("0001 \xf0\x9f\x98\x80.csv")},
        {"blanks", " a b ", "0001  a b .csv"},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(lab::BenchFileName(1, c.bench), c.file) << c.name;
    EXPECT_EQ(lab::BenchFileName(123, "b"), "0123 b.csv");
    EXPECT_EQ(lab::PlainBenchFileName(7), "0007.csv");
}

// Hostile names on disk: each bench's record inside benches/, two names made alike kept apart by
// their index, and all of it read back after a restart.
TEST_F(SessionFiles, HostileNamesStayInsideTheFolderAndApart)
{
    const std::vector<QByteArray> names{"..", "a:b", "a*b", "a?b"};
    {
        lab::LabState state("lab", dir);
        for (std::size_t i = 0; i < names.size(); ++i)
            ASSERT_EQ(state.Take(topic(names[i], 0), payload(0, Start, std::uint16_t(i)), 0, Now),
                      Outcome::Reading)
                << names[i].toStdString();
        state.TakeBatch(Start + 50);
        EXPECT_EQ(state.BenchCsvPath("a:b"), dir + "/benches/0002 a_b.csv");
        EXPECT_EQ(state.BenchCsvPath("a*b"), dir + "/benches/0003 a_b.csv");
    }
    // A bench list that names a bench with a slash (never a topic's level).
    QFile tsv(dir + "/benches.tsv");
    ASSERT_TRUE(tsv.open(QIODevice::Append));
    tsv.write("0005\ta%2Fb\n");
    tsv.close();

    const QStringList files = QDir(dir + "/benches").entryList(QDir::Files);
    EXPECT_EQ(files, QStringList({"0001 ...csv", "0002 a_b.csv", "0003 a_b.csv", "0004 a_b.csv"}));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"session-2026-03-01"});
    EXPECT_EQ(contents(dir + "/benches/0002 a_b.csv"), RecordHeader + csvLine(0, Start, 1));
    EXPECT_EQ(contents(dir + "/benches/0003 a_b.csv"), RecordHeader + csvLine(0, Start, 2));

    lab::LabState state("lab", dir);
    ASSERT_EQ(state.Take(topic("a*b", 0), payload(0, Start + 100, 9), 0, Now), Outcome::Reading);
    ASSERT_EQ(state.Take(topic("..", 0), payload(0, Start, 0), 0, Now), Outcome::Duplicate)
        << "read back from its record";
    state.TakeBatch(Start + 150);
    EXPECT_EQ(contents(dir + "/benches/0003 a_b.csv"),
              RecordHeader + csvLine(0, Start, 2) + csvLine(0, Start + 100, 9));
    EXPECT_EQ(state.BenchCsvPath("a/b"), dir + "/benches/0005 a_b.csv");
}

// A session kept before names were readable goes on in its NNNN.csv files; a bench new to it
// gets a readable name.
TEST_F(SessionFiles, ASessionOfNumberedFilesGoesOn)
{
    ASSERT_TRUE(QDir().mkpath(dir + "/benches"));
    QFile tsv(dir + "/benches.tsv");
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly));
    tsv.write("0001\tbench3\n");
    tsv.close();
    QFile old(dir + "/benches/0001.csv");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(RecordHeader + csvLine(0, Start, 5));
    old.close();

    lab::LabState state("lab", dir);
    EXPECT_EQ(state.BenchCsvPath("bench3"), dir + "/benches/0001.csv");
    EXPECT_EQ(state.Take(topic("bench3", 0), payload(0, Start, 5), 0, Now), Outcome::Duplicate);
    EXPECT_EQ(state.Take(topic("bench3", 0), payload(0, Start + 100, 6), 0, Now), Outcome::Reading);
    EXPECT_EQ(state.Take(topic("new", 0), payload(0, Start, 7), 0, Now), Outcome::Reading);
    state.TakeBatch(Start + 150);
    EXPECT_EQ(contents(dir + "/benches/0001.csv"),
              RecordHeader + csvLine(0, Start, 5) + csvLine(0, Start + 100, 6));
    EXPECT_FALSE(QFileInfo::exists(dir + "/benches/0001 bench3.csv"));
    EXPECT_EQ(state.BenchCsvPath("new"), dir + "/benches/0002 new.csv");
}

// A file system that takes no such name (here: the name leads nowhere): the record goes by its
// index alone, and is found there again after a restart.
TEST_F(SessionFiles, ANameTheFileSystemRefusesFallsBackToTheIndex)
{
    ASSERT_TRUE(QDir().mkpath(dir + "/benches"));
    ASSERT_TRUE(QFile::link(tmp.path() + "/no/such/folder/file", dir + "/benches/0001 x.csv"));
    {
        lab::LabState state("lab", dir);
        ASSERT_EQ(state.Take(topic("x", 0), payload(0, Start, 5), 0, Now), Outcome::Reading);
        const auto batch = state.TakeBatch(Start + 50);
        ASSERT_TRUE(batch);
        EXPECT_FALSE(batch->contains("\"files\"")) << "no write failed";
        EXPECT_TRUE(state.TakeNotices().isEmpty());
        EXPECT_EQ(state.BenchCsvPath("x"), dir + "/benches/0001.csv");
    }
    EXPECT_EQ(contents(dir + "/benches/0001.csv"), RecordHeader + csvLine(0, Start, 5));
    lab::LabState state("lab", dir);
    EXPECT_EQ(state.BenchCsvPath("x"), dir + "/benches/0001.csv");
    EXPECT_EQ(state.Take(topic("x", 0), payload(0, Start, 5), 0, Now), Outcome::Duplicate);
}

} // namespace
