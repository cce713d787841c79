#include "publish/lab_address.h"

namespace platform::mqtt
{

BenchNameProblem CheckBenchName(const QString &name)
{
    if (name.isEmpty())
        return BenchNameProblem::Empty;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('+') || c == QLatin1Char('#'))
            return BenchNameProblem::TopicCharacter;
        if (c.category() == QChar::Other_Control)
            return BenchNameProblem::ControlCharacter;
    }
    if (name.toUtf8().size() > LongestBenchName)
        return BenchNameProblem::TooLong;
    return BenchNameProblem::None;
}

BrokerUrlParse LabBrokerUrl(const QString &address, const QString &bench)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return {std::nullopt, QStringLiteral("no lab address")};
    if (!text.contains(QStringLiteral("://"))) {
        // An IPv6 address typed bare ("fe80::1") is one host, not a host and a port.
        const QString authority = text.section(QLatin1Char('/'), 0, 0);
        if (authority.count(QLatin1Char(':')) > 1 && !authority.contains(QLatin1Char('[')) &&
            !authority.contains(QLatin1Char('@')))
            text = QLatin1Char('[') + authority + QLatin1Char(']') + text.mid(authority.size());
        text.prepend(QStringLiteral("mqtt://"));
    }
    const qsizetype hostStart = text.indexOf(QStringLiteral("://")) + 3;
    const qsizetype slash = text.indexOf(QLatin1Char('/'), hostStart);
    QString prefix = slash < 0 ? QString() : text.mid(slash + 1);
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    const QString placeholder = QStringLiteral("<bench>");
    if (prefix == placeholder)
        prefix.clear();
    else if (prefix.endsWith(QLatin1Char('/') + placeholder))
        prefix.chop(placeholder.size() + 1);
    if (prefix.isEmpty())
        prefix = QString::fromLatin1(DefaultLabPrefix);
    return ParseBrokerUrl((slash < 0 ? text : text.left(slash)) + QLatin1Char('/') + prefix +
                          QLatin1Char('/') + bench);
}

} // namespace platform::mqtt
