#include "meterlab/connection_guard.h"

#include "meterlab/http_reply.h"
#include "meterlab/request_head.h"

#include <sys/socket.h>

namespace lab
{

namespace
{

constexpr char LongReplyProperty[] = "meterlabLongReply";

} // namespace

ConnectionGuard::ConnectionGuard(QTcpSocket *socket, std::chrono::milliseconds deadline)
    : QObject(socket), socket_(socket), deadline_(this), linger_(this)
{
    socket_->setReadBufferSize(ReadAheadBytes);
    connect(socket_, &QIODevice::readyRead, this, &ConnectionGuard::received);
    deadline_.setSingleShot(true);
    deadline_.setInterval(deadline);
    connect(&deadline_, &QTimer::timeout, this, &ConnectionGuard::deadlinePassed);
    deadline_.start();
    linger_.setSingleShot(true);
    linger_.setInterval(Linger);
    connect(&linger_, &QTimer::timeout, socket_, &QTcpSocket::abort);
}

void ConnectionGuard::SetLongReply(QTcpSocket *socket, bool on)
{
    socket->setProperty(LongReplyProperty, on);
}

// Runs before the HTTP server's own handler of the same arrival: whatever the socket holds is
// taken, and only a whole request judged acceptable is put back for the server to read.
void ConnectionGuard::received()
{
    if (offering_)
        return;
    // The server may have begun a read of its own on an empty socket; what is taken here must
    // leave the socket, not stay in it for that read.
    if (socket_->isTransactionStarted())
        socket_->rollbackTransaction();
    const QByteArray arrived = socket_->readAll();
    if (refused_)
        return;
    waiting_ += arrived;
    if (waiting_.size() > RequestHead::MostBytes + MostWaitingBytes) {
        // Requests sent on ahead faster than they are answered.
        socket_->abort();
        return;
    }
    if (offerNext() && !waiting_.isEmpty())
        QTimer::singleShot(0, this, &ConnectionGuard::offerWaiting);
}

// Puts the next whole request back into the socket for the server, or refuses it; true when
// one was put back.
bool ConnectionGuard::offerNext()
{
    const RequestHead head = RequestHead::Judge(waiting_);
    switch (head.verdict) {
    case RequestHead::Verdict::NeedMore:
        return false;
    case RequestHead::Verdict::Refused:
        Refuse(head.status);
        return false;
    case RequestHead::Verdict::Whole:
        break;
    }
    const QByteArray request = waiting_.left(head.length);
    waiting_.remove(0, head.length);
    for (qsizetype i = request.size() - 1; i >= 0; --i)
        socket_->ungetChar(request[i]);
    // The clock for the next request starts now; a reply still going on holds it (see below).
    deadline_.start();
    return true;
}

// A request that came on behind the last one: offered on its own turn, with an arrival of its
// own for the server to notice.
void ConnectionGuard::offerWaiting()
{
    if (refused_ || socket_->state() != QAbstractSocket::ConnectedState || !offerNext())
        return;
    offering_ = true;
    emit socket_->readyRead();
    offering_ = false;
    if (!waiting_.isEmpty())
        QTimer::singleShot(0, this, &ConnectionGuard::offerWaiting);
}

void ConnectionGuard::deadlinePassed()
{
    if (refused_)
        return;
    if (socket_->bytesToWrite() > 0 || socket_->property(LongReplyProperty).toBool()) {
        deadline_.start();
        return;
    }
    if (waiting_.isEmpty()) {
        // Nothing begun: an idle connection, closed without a word.
        socket_->disconnectFromHost();
        return;
    }
    Refuse(408);
}

void ConnectionGuard::Refuse(int status, const QByteArray &text, const QByteArray &retryAfter)
{
    if (refused_)
        return;
    refused_ = true;
    waiting_.clear();
    deadline_.stop();
    socket_->write(RefusalReply(status, text, retryAfter));
    linger_.start();
    closeWhenSent();
}

// Half-closes once the answer is out, and goes on reading (and dropping) what the client still
// sends: a client cut while it sends may never see the answer.
void ConnectionGuard::closeWhenSent()
{
    if (socket_->bytesToWrite() > 0) {
        connect(socket_, &QIODevice::bytesWritten, this, &ConnectionGuard::closeWhenSent,
                Qt::UniqueConnection);
        return;
    }
    disconnect(socket_, &QIODevice::bytesWritten, this, &ConnectionGuard::closeWhenSent);
    if (const qintptr descriptor = socket_->socketDescriptor(); descriptor >= 0)
        ::shutdown(int(descriptor), SHUT_WR);
}

} // namespace lab
