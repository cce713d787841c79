#include "lab/session_folder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <string_view>
#include <utility>

namespace lab
{

namespace
{

const QByteArray LabHeader = "bench,time,input,reading,volts\n";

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
    file.resize(newline < 0 ? size - tail : size - tail + newline + 1);
}

} // namespace

SessionFolder::SessionFolder(const QString &dir) : dir_(dir)
{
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
    if (!labFile_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        error_ = QStringLiteral("cannot write %1: %2").arg(LabCsvPath(), labFile_.errorString());
        return;
    }
    if (labFile_.size() == 0 && labFile_.write(LabHeader) != LabHeader.size())
        error_ = QStringLiteral("cannot write %1: %2").arg(LabCsvPath(), labFile_.errorString());
    labFile_.flush();
}

SessionFolder::~SessionFolder()
{
    Flush();
}

std::vector<SessionFolder::SavedBench> SessionFolder::SavedBenches() const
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
        if (tab > 0 && ok)
            benches.push_back({index, QByteArray::fromPercentEncoding(line.mid(tab + 1))});
    }
    return benches;
}

void SessionFolder::ReadRecord(int index,
                               const std::function<void(const core::RecordedReading &)> &reading)
{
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
    benchesLines_.append(QByteArray::number(index).rightJustified(4, '0'))
        .append('\t')
        .append(name.toPercentEncoding())
        .append('\n');
    // Its record is there from the start, header and all, readings or not.
    if (!pendingAt_.contains(index)) {
        pendingAt_.insert(index, qsizetype(pending_.size()));
        pending_.push_back({index, {}});
    }
}

void SessionFolder::AddReading(int index, const QByteArray &csvName, const core::RecordEntry &entry)
{
    const std::string line = core::RecordLine(entry, core::RecordFormat::Csv);
    labLines_.append(csvName).append(',').append(line);
    auto at = pendingAt_.find(index);
    if (at == pendingAt_.end()) {
        at = pendingAt_.insert(index, qsizetype(pending_.size()));
        pending_.push_back({index, {}});
    }
    pending_[std::size_t(*at)].lines.append(line);
}

void SessionFolder::Flush()
{
    if (!error_.isEmpty() || writeFailed_) {
        benchesLines_.clear();
        labLines_.clear();
        pending_.clear();
        pendingAt_.clear();
        return;
    }
    if (!benchesLines_.isEmpty()) {
        QFile tsv(dir_ + QStringLiteral("/benches.tsv"));
        if (!tsv.open(QIODevice::WriteOnly | QIODevice::Append) ||
            tsv.write(benchesLines_) != benchesLines_.size() || !tsv.flush())
            failed(tsv);
        benchesLines_.clear();
    }
    if (!labLines_.isEmpty()) {
        if (labFile_.write(labLines_) != labLines_.size() || !labFile_.flush())
            failed(labFile_);
        labLines_.clear();
    }
    for (PendingRecord &p : pending_) {
        if (writeFailed_)
            break;
        QFile &file = benchFile(p.index);
        if (!file.isOpen() ||
            (file.size() == 0 &&
             file.write(core::CsvHeader().data(), qint64(core::CsvHeader().size())) < 0) ||
            file.write(p.lines) != p.lines.size() || !file.flush())
            failed(file);
    }
    pending_.clear();
    pendingAt_.clear();
}

QFile &SessionFolder::benchFile(int index)
{
    const auto it = std::find_if(openFiles_.begin(), openFiles_.end(),
                                 [index](const auto &f) { return f.first == index; });
    if (it != openFiles_.end()) {
        openFiles_.splice(openFiles_.begin(), openFiles_, it);
        return *openFiles_.front().second;
    }
    auto file = std::make_unique<QFile>(BenchCsvPath(index));
    file->open(QIODevice::WriteOnly | QIODevice::Append);
    openFiles_.emplace_front(index, std::move(file));
    if (openFiles_.size() > std::size_t(OpenBenchFiles))
        openFiles_.pop_back();
    return *openFiles_.front().second;
}

void SessionFolder::failed(const QFile &file)
{
    if (writeFailed_)
        return;
    writeFailed_ = true;
    notices_ << QStringLiteral("cannot write %1: %2 (the session goes on in memory only)")
                    .arg(file.fileName(), file.errorString());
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
    return dir_ + QStringLiteral("/benches/%1.csv").arg(index, 4, 10, QLatin1Char('0'));
}

} // namespace lab
