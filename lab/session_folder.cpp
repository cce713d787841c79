/*
 * Keeps a session's readings as text files and lets a later run pick them up. AddBench() and
 * AddReading() only fill memory buffers, for the bench list, the common file and each bench's
 * record, and Flush() moves these to disk. What a write does not take stays in its buffer, and
 * waitingBytes_ tracks the total. A failure in the constructor sets error_, after which Flush()
 * discards the buffers instead of writing them. To continue a session, call SavedBenches() before
 * ReadRecord() and AddBench(), since it finds out which file each bench uses.
 */
#include "lab/session_folder.h"

#include "lab/bench_file_name.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <string_view>
#include <utility>

namespace lab
{

namespace
{

const QByteArray LabHeader = "bench,time,input,reading,volts\n";
const QByteArray RecordHeader = QByteArray::fromStdString(std::string(core::CsvHeader()));

// Unbuffered: a write says at once how much the disk took, so that a refused one resumes at the
// right byte.
constexpr QIODevice::OpenMode AppendMode =
    QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered;

// Cuts the file back to its last whole line: a writer stopped mid-line leaves a line that the
// next appended one would run into.
void cutPartialLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return;
    const qint64 size = file.size();
    if (size == 0 || !file.seek(size - 1) || file.read(1) == "\n")
        return;
    const qint64 tail = std::min<qint64>(size, 64 * 1024);
    if (!file.seek(size - tail))
        return;
    const qsizetype newline = file.read(tail).lastIndexOf('\n');
    // A 100-byte file whose last newline is at offset 79 is cut to 80 bytes. A short CSV without
    // any is cut to 0 and then gets its header again.
    file.resize(newline < 0 ? size - tail : size - tail + newline + 1);
}

QString cannotWrite(const QFile &file)
{
    return QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
}

} // namespace

SessionFolder::SessionFolder(const QString &dir, qsizetype mostWaitingBytes)
    : dir_(dir), mostWaitingBytes_(mostWaitingBytes)
{
    // Asked before mkpath(), which makes dir along with benches/: a folder that was already there
    // keeps its permissions.
    const bool existed = QFileInfo(dir).isDir();
    if (!QDir().mkpath(dir + QStringLiteral("/benches"))) {
        error_ = QStringLiteral("cannot create the session folder %1").arg(dir);
        return;
    }
    if (!existed)
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
    cutPartialLine(LabCsvPath());
    cutPartialLine(dir + QStringLiteral("/benches.tsv"));
    labFile_.setFileName(LabCsvPath());
    if (!labFile_.open(AppendMode)) {
        error_ = cannotWrite(labFile_);
        return;
    }
    if (labFile_.size() == 0 && labFile_.write(LabHeader) != LabHeader.size())
        error_ = cannotWrite(labFile_);
}

SessionFolder::~SessionFolder()
{
    Flush();
}

std::vector<SessionFolder::SavedBench> SessionFolder::SavedBenches()
{
    std::vector<SavedBench> benches;
    QFile file(dir_ + QStringLiteral("/benches.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return benches;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        const qsizetype tab = line.indexOf('\t');
        bool ok = false;
        const int index = line.left(tab).toInt(&ok);
        // Without a tab, or with one in front, there is no index. A line of 0007, a tab and
        // Room%201 gives index 7 and the name "Room 1".
        if (tab <= 0 || !ok)
            continue;
        const QByteArray name = QByteArray::fromPercentEncoding(line.mid(tab + 1));
        benches.push_back({index, name});
        // A session of before readable names goes on in its NNNN.csv.
        const QString readable = BenchFileName(index, name);
        const bool plain =
            !QFileInfo::exists(dir_ + QStringLiteral("/benches/") + readable) &&
            QFileInfo::exists(dir_ + QStringLiteral("/benches/") + PlainBenchFileName(index));
        files_.insert(index, plain ? PlainBenchFileName(index) : readable);
    }
    return benches;
}

void SessionFolder::ReadRecord(int index,
                               const std::function<void(const core::RecordedReading &)> &reading)
{
    // Relies on the file name SavedBenches() noted; without it BenchCsvPath() falls back to the
    // plain one.
    const QString path = BenchCsvPath(index);
    cutPartialLine(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (const auto r =
                core::ParseRecordLine(std::string_view(line.constData(), std::size_t(line.size()))))
            reading(*r);
    }
}

void SessionFolder::AddBench(int index, const QByteArray &name)
{
    // Percent-encoding hides a tab or newline in the name, so a bench stays one line. Index 7 is
    // written 0007, and 12345 keeps its five digits.
    const QByteArray line =
        QByteArray::number(index).rightJustified(4, '0') + '\t' + name.toPercentEncoding() + '\n';
    benchesLines_.append(line);
    waitingBytes_ += line.size();
    if (!files_.contains(index))
        files_.insert(index, BenchFileName(index, name));
    // Its record is there from the start, header and all, readings or not.
    waitingRecord(index);
}

QByteArray &SessionFolder::waitingRecord(int index)
{
    QByteArray &lines = records_[index];
    // Checked once per bench: the file stays empty until the header is flushed, and headerSeen_
    // outlives the erased buffer, so no second header is queued. A missing file has size 0 too.
    if (!headerSeen_.contains(index)) {
        headerSeen_.insert(index);
        if (QFileInfo(BenchCsvPath(index)).size() == 0) {
            lines.prepend(RecordHeader);
            waitingBytes_ += RecordHeader.size();
        }
    }
    return lines;
}

void SessionFolder::AddReading(int index, const QByteArray &csvName, const core::RecordEntry &entry)
{
    if (waitingBytes_ > mostWaitingBytes_) {
        // The two counts differ once a reading was left out, so this is said for the first of a
        // spell; Flush() levels them when writing works again.
        if (unsaved_ == unsavedSaid_)
            notices_ << QStringLiteral("more than %1 of readings wait for the disk: the next ones "
                                       "stay in memory only, not in the session's files")
                            .arg(QLocale::c().formattedDataSize(mostWaitingBytes_, 0));
        ++unsaved_;
        return;
    }
    const QByteArray line =
        QByteArray::fromStdString(core::RecordLine(entry, core::RecordFormat::Csv));
    labLines_.append(csvName).append(',').append(line);
    waitingRecord(index).append(line);
    // The line waits twice, for lab.csv and for the bench's record, the name and its comma once: a
    // 5-byte name and a 40-byte line add 86.
    waitingBytes_ += csvName.size() + 1 + 2 * line.size();
    if (failing_)
        ++waitedReadings_;
}

bool SessionFolder::writeOut(QFile &file, QByteArray &data)
{
    while (!data.isEmpty()) {
        const qint64 written = file.write(data);
        // After a short write the loop goes on: with 60 of 100 bytes taken, 40 stay and the next
        // try begins at the 61st. Zero counts as refused, or the loop might never end.
        if (written <= 0)
            return false;
        data.remove(0, written);
        waitingBytes_ -= written;
    }
    return true;
}

void SessionFolder::Flush()
{
    if (!error_.isEmpty()) {
        benchesLines_.clear();
        labLines_.clear();
        records_.clear();
        waitingBytes_ = 0;
        return;
    }
    QString problem;
    if (!benchesLines_.isEmpty()) {
        QFile tsv(dir_ + QStringLiteral("/benches.tsv"));
        if (!tsv.open(AppendMode) || !writeOut(tsv, benchesLines_))
            problem = cannotWrite(tsv);
    }
    if (!labLines_.isEmpty()) {
        if (!labFile_.isOpen())
            labFile_.open(AppendMode);
        if (!labFile_.isOpen() || !writeOut(labFile_, labLines_)) {
            if (problem.isEmpty())
                problem = cannotWrite(labFile_);
            // Closed so that the next Flush() opens it afresh; the unwritten bytes are still in
            // labLines_.
            labFile_.close();
        }
    }
    for (auto it = records_.begin(); it != records_.end();) {
        QString refused;
        QFile *file = benchFile(it->first, refused);
        if (file && writeOut(*file, it->second)) {
            it = records_.erase(it);
            continue;
        }
        if (file) {
            refused = cannotWrite(*file);
            closeBenchFile(it->first);
        }
        if (problem.isEmpty())
            problem = refused;
        ++it;
    }

    if (!problem.isEmpty() && !failing_) {
        notices_ << problem + QStringLiteral("; the session's readings wait in memory and are "
                                             "written as soon as the disk takes them");
        // Counts the lines lab.csv has yet to take, including one cut partway, whose newline still
        // waits; AddReading() adds those that come later.
        waitedReadings_ = std::uint64_t(labLines_.count('\n'));
    } else if (problem.isEmpty() && failing_) {
        QString said = QStringLiteral("the session's files are written again (%1 readings had "
                                      "waited)")
                           .arg(waitedReadings_);
        // With 50 left out in all and 20 of them told before, the notice says 30.
        if (unsaved_ > unsavedSaid_)
            said += QStringLiteral("; %1 readings that came while too much waited are missing "
                                   "from them")
                        .arg(unsaved_ - unsavedSaid_);
        unsavedSaid_ = unsaved_;
        notices_ << said;
    }
    // Set last, as the branches above compare with the previous Flush(): a notice comes when the
    // state changes, not at each failed try.
    failing_ = !problem.isEmpty();
}

QFile *SessionFolder::benchFile(int index, QString &problem)
{
    const auto it = std::find_if(openFiles_.begin(), openFiles_.end(),
                                 [index](const auto &f) { return f.first == index; });
    if (it != openFiles_.end()) {
        openFiles_.splice(openFiles_.begin(), openFiles_, it);
        return openFiles_.front().second.get();
    }
    auto file = std::make_unique<QFile>(BenchCsvPath(index));
    if (!file->open(AppendMode)) {
        problem = cannotWrite(*file);
        // A file system that takes no such name: the record goes by its index alone.
        const QString plain = PlainBenchFileName(index);
        // An existing file may hold earlier readings, so failing to open it is left for a later
        // try and does not change the name.
        if (QFileInfo::exists(file->fileName()) || files_.value(index) == plain)
            return nullptr;
        file->setFileName(dir_ + QStringLiteral("/benches/") + plain);
        if (!file->open(AppendMode))
            return nullptr;
        files_.insert(index, plain);
        problem.clear();
    }
    openFiles_.emplace_front(index, std::move(file));
    // Opening a 129th file drops the least recently used one at the back, whose QFile closes as it
    // is destroyed.
    if (openFiles_.size() > std::size_t(OpenBenchFiles))
        openFiles_.pop_back();
    return openFiles_.front().second.get();
}

void SessionFolder::closeBenchFile(int index)
{
    openFiles_.remove_if([index](const auto &f) { return f.first == index; });
}

QStringList SessionFolder::TakeNotices()
{
    return std::exchange(notices_, {});
}

QString SessionFolder::LabCsvPath() const
{
    return dir_ + QStringLiteral("/lab.csv");
}

QString SessionFolder::BenchCsvPath(int index) const
{
    return dir_ + QStringLiteral("/benches/") + files_.value(index, PlainBenchFileName(index));
}

} // namespace lab
