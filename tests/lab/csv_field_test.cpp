// Bench names in the session's lab.csv: a name anyone on the network chose must open in a
// spreadsheet as the text it is, never as a formula, and stay itself everywhere else.
#include "lab/csv_field.h"
#include "lab/lab_state.h"
#include "lab_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using namespace labtest;

TEST(CsvTextField, AFormulasFirstCharacterIsMarkedAsText)
{
    const struct {
        QByteArray name;
        QByteArray field;
    } cases[] = {
        {"bench3", "bench3"},
        {"=1+1", "'=1+1"},
        {"+1", "'+1"},
        {"-5 V", "'-5 V"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        {"=HYPERLINK(\"x.example\",\"y\")", "\"'=HYPERLINK(\"\"x.example\"\",\"\"y\"\")\""},
        {"a=1", "a=1"},
        {"'quoted", "'quoted"},
        {"a,\"b\"", "\"a,\"\"b\"\"\""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lab::CsvTextField(c.name), c.field) << c.name.constData();
}

TEST(CsvTextField, LabCsvMarksTheNameOnlyThere)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/session";
    lab::LabState state("lab", dir);
    const QByteArray name = "=HYPERLINK(\"x.example\",\"y\")";
    ASSERT_EQ(state.Take(topic(name, 0), payload(0, Start, 512), 0, Start),
              lab::LabState::Outcome::Reading);
    state.TakeBatch(Start + 50);

    QFile csv(state.LabCsvPath());
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith("\"'=HYPERLINK(\"\"x.example\"\",\"\"y\"\")\","))
        << lines[1].constData();
    // The lab's JSON and the bench's own file keep the name as it was sent.
    const QJsonArray benches =
        QJsonDocument::fromJson(state.BenchesJson()).object().value("benches").toArray();
    ASSERT_EQ(benches.size(), 1);
    EXPECT_EQ(benches[0].toObject().value("name").toString(), QString::fromUtf8(name));
    EXPECT_TRUE(state.BenchCsvPath(QString::fromUtf8(name)));
}

} // namespace
