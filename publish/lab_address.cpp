/*
 * Checks bench names and lab prefixes, and builds the broker URL for a bench from an address typed
 * by hand. LabBrokerUrl first completes the address to a full URL, then has ParseBrokerUrl and
 * LabPrefixProblem judge it, and only then adds the bench. It does not check the bench name
 * itself, so CheckBenchName has to come first. A publisher's prefix and a lab's own prefix follow
 * opposite rules under "lab/", hence two separate checks.
 */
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
    // The limit counts UTF-8 bytes, not characters: 33 letters of two bytes each make 66 and are
    // refused.
    if (name.toUtf8().size() > LongestBenchName)
        return BenchNameProblem::TooLong;
    return BenchNameProblem::None;
}

QString BenchNameProblemText(BenchNameProblem problem)
{
    switch (problem) {
    case BenchNameProblem::None:
        // None leaves the switch for the empty text at the end. With no default label, a compiler
        // can warn when a new problem has no text.
        break;
    case BenchNameProblem::Empty:
        return QStringLiteral("the bench name is empty");
    case BenchNameProblem::TopicCharacter:
        return QStringLiteral("the bench name cannot hold /, + or #");
    case BenchNameProblem::ControlCharacter:
        return QStringLiteral("the bench name cannot hold control characters");
    case BenchNameProblem::TooLong:
        return QStringLiteral("the bench name is too long (%1 bytes at most)")
            .arg(LongestBenchName);
    }
    return {};
}

BenchNameProblem CheckLabBenchPrefix(const QString &prefix)
{
    const QString lab = QString::fromLatin1(DefaultLabPrefix);
    // The lab's own level without a bench below it counts as an empty name.
    if (prefix == lab)
        return BenchNameProblem::Empty;
    // The slash is part of the test, so "labs/x" is a prefix elsewhere and passes.
    if (!prefix.startsWith(lab + QLatin1Char('/')))
        return BenchNameProblem::None;
    // For "lab/a/b" the rest is "a/b", whose slash makes it a TopicCharacter problem; "lab/"
    // leaves an empty name.
    return CheckBenchName(prefix.mid(lab.size() + 1));
}

QString LabPrefixProblem(const QString &prefix)
{
    if (prefix.startsWith(QString::fromLatin1(DefaultLabPrefix) + QLatin1Char('/')))
        return QStringLiteral("a lab listens under lab itself or a prefix outside it, never "
                              "deeper under lab/, where each level is a bench");
    return {};
}

BrokerUrlParse LabBrokerUrl(const QString &address, const QString &bench)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return {std::nullopt, QStringLiteral("no lab address")};
    if (!text.contains(QStringLiteral("://"))) {
        // An IPv6 address typed bare ("fe80::1") is one host, not a host and a port.
        const QString authority = text.section(QLatin1Char('/'), 0, 0);
        // Several colons also occur in "user:word@host:1883", so an address with "@" is left as it
        // is. "fe80::1/x" becomes "[fe80::1]/x".
        if (authority.count(QLatin1Char(':')) > 1 && !authority.contains(QLatin1Char('[')) &&
            !authority.contains(QLatin1Char('@')))
            text = QLatin1Char('[') + authority + QLatin1Char(']') + text.mid(authority.size());
        text.prepend(QStringLiteral("mqtt://"));
    }
    // By now the text holds "://", typed or prepended, so indexOf cannot fail here.
    const qsizetype hostStart = text.indexOf(QStringLiteral("://")) + 3;
    // The search starts behind the scheme, or it would find the slashes of "://".
    const qsizetype slash = text.indexOf(QLatin1Char('/'), hostStart);
    QString prefix = slash < 0 ? QString() : text.mid(slash + 1);
    // Trailing slashes go before the placeholder is looked for, so "lab/<bench>/" is recognised
    // too.
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    const QString placeholder = QStringLiteral("<bench>");
    if (prefix == placeholder)
        prefix.clear();
    else if (prefix.endsWith(QLatin1Char('/') + placeholder))
        prefix.chop(placeholder.size() + 1);
    if (prefix.isEmpty())
        prefix = QString::fromLatin1(DefaultLabPrefix);
    const QString labUrl = (slash < 0 ? text : text.left(slash)) + QLatin1Char('/') + prefix;
    // Parsed once without the bench, so that the prefix check sees the lab's prefix alone; with
    // the bench added, even a plain "lab" would look like one deeper under "lab/".
    const BrokerUrlParse lab = ParseBrokerUrl(labUrl);
    if (!lab.url)
        return lab;
    if (const QString problem = LabPrefixProblem(lab.url->prefix); !problem.isEmpty())
        return {std::nullopt, problem};
    // The address is a URL, percent-encoded as any; the bench's name is the name as typed, a
    // '%' in it included.
    return ParseBrokerUrl(labUrl + QLatin1Char('/') +
                          QString(bench).replace(QLatin1Char('%'), QStringLiteral("%25")));
}

} // namespace platform::mqtt
