#include "record/record_file_choice.h"
#include "translations/language.h"
#include "window/record_dialog.h"
#include "tests/support/settings_scope.h"

#include <QDir>
#include <QFileDialog>

#include <gtest/gtest.h>

namespace
{

using platform::DatedRecordName;
using platform::RecordFolderMemory;

TEST(RecordFileChoice, NameCarriesTheLocalStartTime)
{
    struct Case {
        const char *name;
        QDateTime time;
        const char *expected;
    };
    const Case cases[] = {
        {"Afternoon", {{2026, 12, 16}, {14, 3, 5}}, "lecturas-20261216-140305.csv"},
        {"MidnightKeepsItsZeros", {{2027, 1, 2}, {0, 0, 0}}, "lecturas-20270102-000000.csv"},
        {"MillisecondsDropped", {{2026, 3, 1}, {23, 59, 59, 999}}, "lecturas-20260301-235959.csv"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DatedRecordName(c.time), QLatin1String(c.expected)) << c.name;
}

// English windows suggest an English name; the date reads the same.
TEST(RecordFileChoice, NameInTheWindowsLanguage)
{
    const QDateTime start{{2026, 12, 16}, {14, 3, 5}};
    ASSERT_TRUE(platform::UseLanguage(platform::Language::English));
    const QString english = DatedRecordName(start);
    ASSERT_TRUE(platform::UseLanguage(platform::Language::Spanish));
    EXPECT_EQ(english.toStdString(), "readings-20261216-140305.csv");
    EXPECT_EQ(DatedRecordName(start).toStdString(), "lecturas-20261216-140305.csv");
}

TEST(RecordFileChoice, SuggestionIsTheDatedNameInTheFolder)
{
    EXPECT_EQ(platform::SuggestedRecordPath(QStringLiteral("/home/ana/Labs"),
                                            {{2026, 12, 16}, {14, 3, 5}}),
              QStringLiteral("/home/ana/Labs/lecturas-20261216-140305.csv"));
}

// The documents folder until a folder is remembered; the remembered one from then on, for every
// later window of either meter, until it is gone.
TEST(RecordFileChoice, FolderIsTheDocumentsOrTheOneUsedLast)
{
    SettingsScope user;
    EXPECT_EQ(RecordFolderMemory().Folder(), user.Documents());

    const QString labs = user.Folder(QStringLiteral("Labs"));
    RecordFolderMemory().Remember(labs);
    EXPECT_EQ(RecordFolderMemory().Folder(), labs);

    ASSERT_TRUE(QDir(labs).removeRecursively());
    EXPECT_EQ(RecordFolderMemory().Folder(), user.Documents());

    // A user without a documents folder starts at home.
    ASSERT_TRUE(QDir(user.Documents()).removeRecursively());
    EXPECT_EQ(RecordFolderMemory().Folder(), user.Home());
}

} // namespace

namespace
{

// The dialog opens in the suggested folder with the dated name typed in, adds ".csv" to a name
// given without it, and asks nothing about a file that exists: the recording appends to it.
TEST(RecordFileChoice, DialogStartsAtTheSuggestion)
{
    SettingsScope user;
    const QString suggested =
        QDir(user.Documents()).filePath(QStringLiteral("lecturas-20261216-140305.csv"));
    const auto dialog = platform::RecordFileDialog(nullptr, suggested);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->directory().absolutePath(), user.Documents());
    EXPECT_EQ(dialog->selectedFiles(), QStringList{suggested});
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("csv"));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog->nameFilters().size(), 2);
    EXPECT_TRUE(dialog->nameFilters().constFirst().endsWith(QLatin1String("(*.csv)")));
}

} // namespace
