/*
 * Streams a CSV file through a thinning filter to a socket as a chunked HTTP reply. Send opens the
 * file, writes the head and makes the first call to more(), which runs again on bytesWritten or a
 * zero timer until left_ reaches zero. After the last chunk the object frees itself.
 */
#include "meterlab/thinned_file_reply.h"

#include "meterlab/http_reply.h"

#include <QTimer>

namespace lab
{

bool ThinnedFileReply::Send(QTcpSocket *socket, const QString &path, CsvThinning thinning,
                            bool head, const QByteArray &disposition)
{
    auto *reply = new ThinnedFileReply(socket, 0, std::move(thinning));
    reply->file_.setFileName(path);
    if (!reply->file_.open(QIODevice::ReadOnly)) {
        delete reply;
        return false;
    }
    // Fixed here, so rows appended to the file during the reply are not sent.
    reply->left_ = reply->file_.size();
    HeaderList headers{{"Content-Type", "text/csv; charset=utf-8"}};
    if (!disposition.isEmpty())
        headers.emplace_back("Content-Disposition", disposition);
    headers.emplace_back("Connection", "close");
    headers.emplace_back("Transfer-Encoding", "chunked");
    socket->write(ReplyHead(200, headers));
    if (head) {
        socket->disconnectFromHost();
        delete reply;
        return true;
    }
    reply->more();
    return true;
}

ThinnedFileReply::ThinnedFileReply(QTcpSocket *socket, qint64 size, CsvThinning thinning)
    : QObject(socket), socket_(socket), left_(size), thinning_(std::move(thinning))
{
    connect(socket, &QTcpSocket::bytesWritten, this, &ThinnedFileReply::more);
}

void ThinnedFileReply::more()
{
    scheduled_ = false;
    if (!socket_)
        return;
    // A few pieces ahead of the connection, no more.
    for (int read = 0; left_ > 0 && socket_->bytesToWrite() < 4 * PieceBytes; ++read) {
        // 16 pieces of 64 KiB make at most 1 MiB read in one pass.
        if (read == PiecesPerPass) {
            // Little came out of much: the rest in a later pass, the event loop served between.
            if (!scheduled_) {
                scheduled_ = true;
                QTimer::singleShot(0, this, &ThinnedFileReply::more);
            }
            return;
        }
        const QByteArray piece = file_.read(std::min(left_, PieceBytes));
        if (piece.isEmpty()) {
            // Shorter than it was: a cut reply, which the missing last chunk tells the client.
            socket_->abort();
            return;
        }
        left_ -= piece.size();
        const QByteArray kept = thinning_.Take(piece);
        // A chunk of size zero would end the chunked body early.
        if (!kept.isEmpty())
            socket_->write(Chunk(kept));
    }
    if (left_ > 0)
        return;
    // Cut first, because with left_ at zero another bytesWritten would run more() again and send
    // the last chunk twice.
    disconnect(socket_, nullptr, this, nullptr);
    socket_->write(LastChunk);
    socket_->disconnectFromHost();
    deleteLater();
}

} // namespace lab
