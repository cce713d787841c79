#pragma once

#include "lab/csv_thinning.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

namespace lab
{

// A session's CSV thinned as it is read (CsvThinning), sent as one chunked reply a piece at a
// time as the connection takes it: the file as long as it was when asked for, never whole in
// memory. The connection ends with the reply. Lives as a child of its socket.
class ThinnedFileReply : public QObject
{
  public:
    static constexpr qint64 PieceBytes = 64 * 1024;
    // Pieces read in one pass of the event loop, so that a file thinned to little holds the
    // other replies back no longer than that.
    static constexpr int PiecesPerPass = 16;

    // Sends the head at once, then the body unless head; false (nothing sent) when the file
    // cannot be opened.
    static bool Send(QTcpSocket *socket, const QString &path, CsvThinning thinning, bool head,
                     const QByteArray &disposition);

  private:
    ThinnedFileReply(QTcpSocket *socket, qint64 size, CsvThinning thinning);
    void more();

    QPointer<QTcpSocket> socket_;
    QFile file_;
    qint64 left_;
    CsvThinning thinning_;
    bool scheduled_ = false;
};

} // namespace lab
