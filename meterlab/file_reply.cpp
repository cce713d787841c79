#include "meterlab/file_reply.h"

#include "meterlab/connection_guard.h"
#include "meterlab/http_reply.h"

namespace lab
{

bool FileReply::Send(QTcpSocket *socket, const QString &path, const QByteArray &contentType,
                     bool head, bool closeAfter, const QByteArray &disposition)
{
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = probe.size();
    probe.close();
    // A body of more than one piece ends the connection: a request the client sent on ahead
    // must not be answered in the middle of it.
    closeAfter = closeAfter || (!head && size > PieceBytes);
    HeaderList headers{{"Content-Type", contentType}, {"Content-Length", QByteArray::number(size)}};
    if (!disposition.isEmpty())
        headers.emplace_back("Content-Disposition", disposition);
    if (closeAfter)
        headers.emplace_back("Connection", "close");
    socket->write(ReplyHead(200, headers));
    if (head || size == 0) {
        if (closeAfter)
            socket->disconnectFromHost();
        return true;
    }
    auto *reply = new FileReply(socket, path, size, closeAfter);
    if (!reply->file_.open(QIODevice::ReadOnly)) {
        socket->abort();
        return true;
    }
    reply->more();
    return true;
}

FileReply::FileReply(QTcpSocket *socket, const QString &path, qint64 size, bool closeAfter)
    : QObject(socket), socket_(socket), file_(path), left_(size), closeAfter_(closeAfter)
{
    connect(socket, &QTcpSocket::bytesWritten, this, &FileReply::more);
    ConnectionGuard::SetLongReply(socket, true);
}

void FileReply::more()
{
    if (!socket_)
        return;
    // A few pieces ahead of the connection, no more.
    while (left_ > 0 && socket_->bytesToWrite() < 4 * PieceBytes) {
        const QByteArray piece = file_.read(std::min(left_, PieceBytes));
        if (piece.isEmpty()) {
            // Shorter than it was: the reply cannot keep its length, so the connection ends.
            socket_->abort();
            return;
        }
        socket_->write(piece);
        left_ -= piece.size();
    }
    if (left_ > 0)
        return;
    disconnect(socket_, nullptr, this, nullptr);
    ConnectionGuard::SetLongReply(socket_, false);
    if (closeAfter_)
        socket_->disconnectFromHost();
    deleteLater();
}

} // namespace lab
