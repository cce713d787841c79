/*
 * Turns a request's path into a file under the page folder and gives a content type for a file
 * name. PageFilePath() checks the decoded names from PathSegments() first, then compares canonical
 * paths, so links are resolved before the test of where they lead.
 */
#include "meterlab/request_path.h"

#include <QDir>
#include <QFileInfo>

namespace lab
{

QList<QByteArray> PathSegments(const QByteArray &encodedPath)
{
    QByteArray path = encodedPath;
    if (path.startsWith('/'))
        path.remove(0, 1);
    QList<QByteArray> segments;
    // Splitting comes before decoding: "/a%2Fb" gives the one segment "a/b", which PageFilePath()
    // refuses, not the two segments "a" and "b".
    for (const QByteArray &segment : path.split('/'))
        segments.append(QByteArray::fromPercentEncoding(segment));
    return segments;
}

std::optional<QString> PageFilePath(const QString &pageDir, const QByteArray &encodedPath)
{
    QList<QByteArray> segments = PathSegments(encodedPath);
    if (segments == QList<QByteArray>{QByteArray()})
        segments = {"index.html"};
    QStringList names;
    for (const QByteArray &segment : std::as_const(segments)) {
        // Tested after decoding, so "%2e%2e" is caught as "..". A trailing slash leaves an empty
        // last segment and is refused too.
        if (segment.isEmpty() || segment == "." || segment == ".." || segment.contains('/') ||
            segment.contains('\\') || segment.contains('\0'))
            return std::nullopt;
        names.append(QString::fromUtf8(segment));
    }
    const QString root = QFileInfo(pageDir).canonicalFilePath();
    if (root.isEmpty())
        return std::nullopt;
    const QFileInfo file(root + QLatin1Char('/') + names.join(QLatin1Char('/')));
    const QString real = file.canonicalFilePath();
    // The slash after root matters: without it, a folder "page" would also accept files from a
    // neighbour "page-old".
    if (real.isEmpty() || !real.startsWith(root + QLatin1Char('/')) || !QFileInfo(real).isFile())
        return std::nullopt;
    return real;
}

QByteArray ContentTypeOf(const QString &fileName)
{
    static const std::pair<const char *, const char *> types[] = {
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"json", "application/json"},
        {"map", "application/json"},
        {"webmanifest", "application/manifest+json"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"ico", "image/x-icon"},
        {"woff2", "font/woff2"},
        {"txt", "text/plain; charset=utf-8"},
        {"csv", "text/csv; charset=utf-8"},
    };
    // Only the text after the last dot counts, in either case: "app.min.JS" gives "js".
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const auto &[extension, type] : types) {
        if (suffix == QLatin1String(extension))
            return type;
    }
    return "application/octet-stream";
}

} // namespace lab
