#include "lab/lab_state.h"

namespace lab
{

struct LabState::Impl {
    QByteArray prefix;
    QString sessionDir;
    IgnoredCounts ignored;
};

LabState::LabState(QByteArray prefix, QString sessionDir) : d_(std::make_unique<Impl>())
{
    d_->prefix = std::move(prefix);
    d_->sessionDir = std::move(sessionDir);
}

LabState::~LabState() = default;

QString LabState::LoadError() const
{
    return {};
}

LabState::Outcome LabState::Take(const QByteArray &, const QByteArray &, std::size_t, std::int64_t)
{
    return Outcome::NotOurs;
}

void LabState::Tick(std::int64_t) {}

std::optional<QByteArray> LabState::TakeBatch(std::int64_t)
{
    return std::nullopt;
}

std::uint64_t LabState::LastSeq() const
{
    return 0;
}

QString LabState::ServerId() const
{
    return QStringLiteral("0");
}

QByteArray LabState::SnapshotJson(std::int64_t) const
{
    return "{}";
}

std::optional<std::vector<std::pair<std::uint64_t, QByteArray>>>
LabState::Since(std::uint64_t) const
{
    return std::nullopt;
}

QByteArray LabState::BenchesJson() const
{
    return "{}";
}

std::optional<QByteArray> LabState::TrendJson(const QString &, std::optional<std::int64_t>,
                                              std::optional<std::int64_t>, int) const
{
    return std::nullopt;
}

QString LabState::LabCsvPath() const
{
    return {};
}

std::optional<QString> LabState::BenchCsvPath(const QString &) const
{
    return std::nullopt;
}

const IgnoredCounts &LabState::Ignored() const
{
    return d_->ignored;
}

QStringList LabState::TakeNotices()
{
    return {};
}

void LabState::Flush() {}

} // namespace lab
