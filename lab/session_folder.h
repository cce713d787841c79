#pragma once

#include "core/record_line.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace lab
{

// The session's readings on disk, so that a meterlab started again continues the session:
//   lab.csv                bench,time,input,reading,volts: every reading in the order taken
//   benches/NNNN name.csv  each bench's own record, as meterlog writes it (BenchFileName)
//   benches.tsv            NNNN<TAB>percent-encoded name, per bench: the names as they are
// Lines wait in memory until Flush() (once per stream batch), and a line cut short by an earlier
// end is cut off before anything is appended. A write the disk refuses (full, say) is not lost:
// what was not written waits, and every Flush() tries it again, carrying on from the very byte
// where the disk stopped, so that no line is cut or doubled. Up to MostWaitingBytes wait; the
// readings that come while more waits are kept in memory only (the lab's state) and counted.
class SessionFolder
{
  public:
    static constexpr int OpenBenchFiles = 128; // bench records kept open at once, the latest used
    // About an hour of a 100-bench lab's readings.
    static constexpr qsizetype MostWaitingBytes = 64 * 1024 * 1024;

    // Creates the folder (owner only) or opens the session it holds; Error() says why not.
    explicit SessionFolder(const QString &dir, qsizetype mostWaitingBytes = MostWaitingBytes);
    ~SessionFolder();

    QString Error() const { return error_; }

    struct SavedBench {
        int index = 0;
        QByteArray name;
    };
    // What the folder holds: its benches (each one's record found, a session's of before
    // readable names too), and each one's readings in their order.
    std::vector<SavedBench> SavedBenches();
    void ReadRecord(int index, const std::function<void(const core::RecordedReading &)> &reading);

    void AddBench(int index, const QByteArray &name);
    // A reading of the bench whose name is `csvName` as a CSV field.
    void AddReading(int index, const QByteArray &csvName, const core::RecordEntry &entry);
    void Flush();
    // Lines for standard error (a write refused, and when the files are written again), taken
    // by the caller.
    QStringList TakeNotices();

    // How the files stand, for the page: writes refused now, and readings that will never be in
    // the files (they came while too much waited).
    struct WriteState {
        bool failing = false;
        std::uint64_t unsaved = 0;
        bool operator==(const WriteState &) const = default;
    };
    WriteState State() const { return {failing_, unsaved_}; }

    QString LabCsvPath() const;
    QString BenchCsvPath(int index) const;

  private:
    QByteArray &waitingRecord(int index);
    bool writeOut(QFile &file, QByteArray &data);
    QFile *benchFile(int index, QString &problem);
    void closeBenchFile(int index);

    QString dir_;
    QString error_;
    QByteArray labLines_;
    QByteArray benchesLines_;
    std::map<int, QByteArray> records_; // bench records with lines waiting, by index
    qsizetype waitingBytes_ = 0;
    qsizetype mostWaitingBytes_;
    QHash<int, QString> files_; // each known bench's record, its name in benches/
    QSet<int> headerSeen_;      // records that hold their header, or have it waiting
    QFile labFile_;
    std::list<std::pair<int, std::unique_ptr<QFile>>> openFiles_; // latest used first
    bool failing_ = false;
    std::uint64_t unsaved_ = 0;
    std::uint64_t waitedReadings_ = 0; // readings taken while writes failed
    std::uint64_t unsavedSaid_ = 0;
    QString problem_;
    QStringList notices_;
};

} // namespace lab
