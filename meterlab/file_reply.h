#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

namespace lab
{

// A file sent as one reply, a piece at a time as the connection takes it, so that a session's
// CSV of any size costs a few pieces of memory. The reply holds the file as long as it was when
// asked for (the session's files grow while one is sent). Lives as a child of its socket: a
// client that goes away takes it along.
class FileReply : public QObject
{
  public:
    static constexpr qint64 PieceBytes = 64 * 1024;

    // Sends the head at once, then the body unless head; false (nothing sent) when the file
    // cannot be opened.
    static bool Send(QTcpSocket *socket, const QString &path, const QByteArray &contentType,
                     bool head, bool closeAfter, const QByteArray &disposition = {});

  private:
    FileReply(QTcpSocket *socket, const QString &path, qint64 size, bool closeAfter);
    void more();

    QPointer<QTcpSocket> socket_;
    QFile file_;
    qint64 left_;
    bool closeAfter_;
};

} // namespace lab
