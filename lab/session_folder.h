#pragma once

#include "core/record_line.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace lab
{

// The session's readings on disk, so that a meterlab started again continues the session:
//   lab.csv           bench,time,input,reading,volts: every reading in the order taken
//   benches/NNNN.csv  each bench's own record, as meterlog writes it
//   benches.tsv       NNNN<TAB>percent-encoded name, per bench
// Bench names never become file names. Lines wait in memory until Flush() (once per stream
// batch), and a line cut short by an earlier end is cut off before anything is appended.
class SessionFolder
{
  public:
    static constexpr int OpenBenchFiles = 128; // bench records kept open at once, the latest used

    // Creates the folder (owner only) or opens the session it holds; Error() says why not.
    explicit SessionFolder(const QString &dir);
    ~SessionFolder();

    QString Error() const { return error_; }

    struct SavedBench {
        int index = 0;
        QByteArray name;
    };
    // What the folder holds: its benches, and each one's readings in their order.
    std::vector<SavedBench> SavedBenches() const;
    void ReadRecord(int index, const std::function<void(const core::RecordedReading &)> &reading);

    void AddBench(int index, const QByteArray &name);
    // A reading of the bench whose name is `csvName` as a CSV field.
    void AddReading(int index, const QByteArray &csvName, const core::RecordEntry &entry);
    void Flush();
    // Lines for standard error (a write that failed, said once), taken by the caller.
    QStringList TakeNotices();

    QString LabCsvPath() const;
    QString BenchCsvPath(int index) const;

  private:
    struct PendingRecord {
        int index = 0;
        QByteArray lines;
    };
    bool append(const QString &path, QFile &file, const QByteArray &header, const QByteArray &data);
    QFile &benchFile(int index);
    void failed(const QFile &file);

    QString dir_;
    QString error_;
    QByteArray labLines_;
    QByteArray benchesLines_;
    std::vector<PendingRecord> pending_; // bench records with lines waiting, in first-line order
    QHash<int, qsizetype> pendingAt_;    // index into pending_
    QFile labFile_;
    std::list<std::pair<int, std::unique_ptr<QFile>>> openFiles_; // latest used first
    bool writeFailed_ = false;
    QStringList notices_;
};

} // namespace lab
