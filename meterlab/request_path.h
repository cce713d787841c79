#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace lab
{

// A request's path as it came on the wire (percent-encoded: "%2F" is a slash inside a segment,
// not between two), split at its slashes, each segment then percent-decoded. "/" gives one
// empty segment.
QList<QByteArray> PathSegments(const QByteArray &encodedPath);

// The regular file of the page folder a request path names ("/" is index.html), or nothing: a
// decoded segment that is empty, ".", "..", or holds a slash, a backslash or NUL is refused
// before the disk is asked, and what the disk then finds must lie inside the folder (no link
// out of it).
std::optional<QString> PageFilePath(const QString &pageDir, const QByteArray &encodedPath);

// The content type a page file is served with, by its extension.
QByteArray ContentTypeOf(const QString &fileName);

} // namespace lab
