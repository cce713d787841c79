/*
 * These tests run a LabState over a session folder in a temporary directory and compare the files
 * it writes byte for byte with the readings it was given. Most of them send readings through Take
 * and have them written by TakeBatch or Flush before a file is read. A restart is played by
 * destroying one LabState and building another on the same folder, which must find its benches,
 * indices and last readings in the files alone. The last tests start from a cut, hand-edited or
 * impossible folder.
 */
#include "lab/lab_state.h"
#include "lab_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace
{

using namespace labtest;
using Outcome = lab::LabState::Outcome;

// The benches as /api/benches gives them, statuses left out.
QJsonArray withoutStatus(const QByteArray &benchesJson)
{
    // Order is kept, so comparing two results also compares the order of the benches.
    QJsonArray benches;
    for (const QJsonValue b :
         QJsonDocument::fromJson(benchesJson).object().value("benches").toArray()) {
        QJsonObject bench = b.toObject();
        bench.remove("status");
        benches.append(bench);
    }
    return benches;
}

// A session of three benches, one of them named with a comma and quotes and one with a
// unimeter's single input, written the way the stream goes: readings, then a batch.
class SessionFolder : public testing::Test
{
  protected:
    // `dir` is only named here, not made: creating it is left to LabState, or to a test that wants
    // files there first.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path() + "/session-2026-03-01";
    }

    // The order of the calls matters: it gives the benches the indices 0001 to 0003 and sets the
    // order of the lines in lab.csv. An ASSERT that fails in here leaves only this helper, not the
    // test that called it.
    void takeSession(lab::LabState &state)
    {
        ASSERT_EQ(state.Take(topic("bench3", 0), payload(0, Start, 512), 0, Start),
                  Outcome::Reading);
        ASSERT_EQ(state.Take(topic("a,\"b\"", 2), payload(2, Start + 10, 1023), 0, Start),
                  Outcome::Reading);
        state.TakeBatch(Start + 50);
        ASSERT_EQ(state.Take(topic("bench3", 1), payload(1, Start + 50, 7), 0, Start + 60),
                  Outcome::Reading);
        ASSERT_EQ(state.Take(topic("ñandú", -1), payload(-1, Start + 55, 65535), 0, Start + 60),
                  Outcome::Reading);
        // A bench known by its status alone takes no index, so the next new bench after this
        // session is 0004.
        ASSERT_EQ(state.Take("lab/quiet/status", "online", 0, Start + 60),
                  Outcome::StatusWithoutBench);
        state.TakeBatch(Start + 100);
    }

    QTemporaryDir tmp;
    QString dir;
};

// The files are read while the state still lives, so the lines must be on disk once TakeBatch
// returns, not just after the destructor.
TEST_F(SessionFolder, LabCsvAndRecordsHoldTheRecordsOwnLines)
{
    lab::LabState state("lab", dir);
    ASSERT_TRUE(state.LoadError().isEmpty()) << state.LoadError().toStdString();
    takeSession(state);

    EXPECT_EQ(state.LabCsvPath(), dir + "/lab.csv");
    // lab.csv mixes the benches in the order their readings were taken. A name with a comma or
    // quotes is quoted as CSV asks: a,"b" is wrapped in quotes and its own quotes doubled, giving
    // "a,""b""".
    EXPECT_EQ(contents(state.LabCsvPath()), "bench,time,input,reading,volts\n"
                                            "bench3," +
                                                csvLine(0, Start, 512) + "\"a,\"\"b\"\"\"," +
                                                csvLine(2, Start + 10, 1023) + "bench3," +
                                                csvLine(1, Start + 50, 7) + "ñandú," +
                                                csvLine(-1, Start + 55, 65535));

    const auto bench3 = state.BenchCsvPath("bench3");
    ASSERT_TRUE(bench3);
    EXPECT_EQ(*bench3, dir + "/benches/0001 bench3.csv");
    EXPECT_EQ(contents(*bench3), QByteArray::fromStdString(std::string(core::CsvHeader())) +
                                     csvLine(0, Start, 512) + csvLine(1, Start + 50, 7));
    // In the file name the comma stays and each quote becomes an underscore, so the name can't be
    // read back from it; benches.tsv keeps the exact one.
    EXPECT_EQ(state.BenchCsvPath("a,\"b\""), dir + "/benches/0002 a,_b_.csv");
    EXPECT_EQ(contents(dir + "/benches/0002 a,_b_.csv"),
              "time,input,reading,volts\n" + csvLine(2, Start + 10, 1023));
    EXPECT_EQ(contents(dir + "/benches/0003 ñandú.csv"),
              "time,input,reading,volts\n" + csvLine(-1, Start + 55, 65535));
    EXPECT_FALSE(QFileInfo::exists(dir + "/benches/0004 quiet.csv")) << "a status makes no bench";
    EXPECT_FALSE(state.BenchCsvPath("unknown"));

    // Names are percent-encoded by UTF-8 byte: the comma is %2C, a quote %22, and ñ the two bytes
    // %C3%B1.
    EXPECT_EQ(contents(dir + "/benches.tsv"),
              "0001\tbench3\n0002\ta%2C%22b%22\n0003\t%C3%B1and%C3%BA\n");
    // Qt's permission flags take one hex digit for each class of user, so 0x0077 covers group and
    // others; it is not an octal mode.
    EXPECT_EQ(QFileInfo(dir).permissions() & 0x0077, 0) << "the owner's only";
}

// meterlab started again the same day: the benches, their inputs and last readings come back,
// and a reading redelivered after the restart is a duplicate; new ones go on in the same files.
TEST_F(SessionFolder, ARestartedLabContinuesTheSession)
{
    // The inner scope destroys the first state before the second opens the same files.
    QByteArray before;
    {
        lab::LabState state("lab", dir);
        takeSession(state);
        before = state.BenchesJson();
    }
    lab::LabState state("lab", dir);
    ASSERT_TRUE(state.LoadError().isEmpty()) << state.LoadError().toStdString();
    EXPECT_EQ(withoutStatus(state.BenchesJson()), withoutStatus(before))
        << "statuses come again from the broker";
    EXPECT_EQ(state.LastSeq(), 0u);
    EXPECT_FALSE(state.TakeBatch(Start + 200)) << "what was read back is not streamed again";

    EXPECT_EQ(state.Take(topic("bench3", 1), payload(1, Start + 50, 7), 0, Start + 300),
              Outcome::Duplicate);
    EXPECT_EQ(state.Take(topic("a,\"b\"", 2), payload(2, Start + 10, 1023), 0, Start + 300),
              Outcome::Duplicate);
    EXPECT_EQ(state.Take(topic("bench3", 1), payload(1, Start + 100, 8), 0, Start + 300),
              Outcome::Reading);
    EXPECT_EQ(state.Take(topic("new", 3), payload(3, Start + 100, 9), 0, Start + 300),
              Outcome::Reading);
    state.TakeBatch(Start + 350);
    EXPECT_EQ(state.BenchCsvPath("new"), dir + "/benches/0004 new.csv");
    // The new lines follow the old ones directly, with no second header between the two runs.
    EXPECT_TRUE(contents(dir + "/lab.csv")
                    .endsWith("ñandú," + csvLine(-1, Start + 55, 65535) + "bench3," +
                              csvLine(1, Start + 100, 8) + "new," + csvLine(3, Start + 100, 9)));
    EXPECT_EQ(contents(dir + "/benches/0001 bench3.csv"),
              "time,input,reading,volts\n" + csvLine(0, Start, 512) + csvLine(1, Start + 50, 7) +
                  csvLine(1, Start + 100, 8));
    // Input 1 has one reading from before the restart, at Start + 50, and one from after it, at
    // Start + 100.
    const auto trend = QJsonDocument::fromJson(*state.TrendJson("bench3", {}, {}, 0)).object();
    EXPECT_EQ(trend.value("series").toObject().value("A1").toArray().size(), 2)
        << "the store holds the readings read back";
}

// A meterlab killed mid-write leaves a cut line: it is cut off before the session goes on, so
// that no line runs into the next one.
TEST_F(SessionFolder, ACutLineIsCutOff)
{
    {
        lab::LabState state("lab", dir);
        takeSession(state);
    }
    for (const QString &name : {QString("/lab.csv"), QString("/benches/0001 bench3.csv")}) {
        QFile file(dir + name);
        ASSERT_TRUE(file.open(QIODevice::Append));
        // No newline at the end: that is what marks the line as cut.
        file.write("bench3,2026-03-01T21:00:00.2");
    }
    lab::LabState state("lab", dir);
    EXPECT_EQ(state.Take(topic("bench3", 1), payload(1, Start + 200, 9), 0, Start + 300),
              Outcome::Reading);
    state.Flush();
    EXPECT_TRUE(contents(dir + "/lab.csv")
                    .endsWith("ñandú," + csvLine(-1, Start + 55, 65535) + "bench3," +
                              csvLine(1, Start + 200, 9)));
    EXPECT_TRUE(contents(dir + "/benches/0001 bench3.csv")
                    .endsWith(csvLine(1, Start + 50, 7) + csvLine(1, Start + 200, 9)));
}

// A bench list edited or damaged by hand never brings in a name the lab would refuse.
TEST_F(SessionFolder, ReadsBackOnlyValidBenches)
{
    ASSERT_TRUE(QDir().mkpath(dir + "/benches"));
    QFile tsv(dir + "/benches.tsv");
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly));
    // Only the first and last lines hold. Between them are an index that is no number, a name with
    // a control character (%01), a name already listed and a name of 65 bytes. Each is skipped
    // without failing the load.
    tsv.write("0001\tgood\nxx\tbad-index\n0002\ta%01b\n0003\tgood\n0004\t" + QByteArray(65, 'x') +
              "\n0005\tfine\n");
    tsv.close();
    lab::LabState state("lab", dir);
    ASSERT_TRUE(state.LoadError().isEmpty());
    const QJsonArray benches =
        QJsonDocument::fromJson(state.BenchesJson()).object().value("benches").toArray();
    ASSERT_EQ(benches.size(), 2);
    EXPECT_EQ(benches[0].toObject().value("name").toString(), "good");
    EXPECT_EQ(benches[1].toObject().value("name").toString(), "fine");
    // The index comes from the list and is not counted anew, since the record's file name is built
    // on it.
    EXPECT_EQ(state.BenchCsvPath("fine"), dir + "/benches/0005 fine.csv");
    // A new bench goes one past the highest index kept, 5, and does not fill the gap left by 2 to
    // 4.
    state.Take(topic("next", 0), payload(0, Start, 1), 0, Start);
    EXPECT_EQ(state.BenchCsvPath("next"), dir + "/benches/0006 next.csv");
}

// A plain file stands where the parent folder should be, so making the folder fails whatever the
// user's rights. LoadError tells it, both CSV paths stay empty, and readings are still taken.
TEST_F(SessionFolder, AFolderThatCannotBeMadeIsSaid)
{
    QFile blocker(tmp.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    lab::LabState state("lab", tmp.path() + "/file/session");
    EXPECT_FALSE(state.LoadError().isEmpty());
    EXPECT_TRUE(state.LabCsvPath().isEmpty());
    EXPECT_EQ(state.Take(topic("b", 0), payload(0, Start, 1), 0, Start), Outcome::Reading)
        << "the lab goes on in memory";
    EXPECT_FALSE(state.BenchCsvPath("b"));
}

} // namespace
