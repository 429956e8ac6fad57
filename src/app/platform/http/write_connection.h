#pragma once

#include <QNetworkAccessManager>

namespace hv {

// The network manager of a request that goes out once (any method but GET and HEAD). Each of its requests goes out
// on a connection of its own, HTTP/1.1 with "Connection: close", and is never sent again; its answer is read while its
// body is still being written. So a server that answers before it has read the whole body (the refusal of a large
// upload) is heard at once: its status and whole body end the exchange and the rest of the body stays unsent, whether
// the server then closes the connection or keeps it, or closes it at once with the body unread, which resets it: what
// the server sent is read before more of the body is written, nothing more is written once an answer has begun, and
// over TLS every write goes out through the transport's write notifier too, so the reset is met after the answer, plain
// or encrypted. Only an answer cut short is a broken connection. Qt's own HTTP/1 channel reads nothing of the answer
// before the whole body is out: such an answer waited for the send limit, or was lost when the server closed. An
// answer's head of more than a thousand distinct fields is refused.
//
// Of the answer, the connection holds no more than the reply's read buffer size, or a quarter MiB when none is set;
// the rest waits in the kernel and holds the server back, so the reply finishes only as its reader reads.
//
// The answer is the server's first one: no redirect is followed. No proxy, no cookies, no compression. A status
// outside 2xx is no error of the reply; the exchange reads the status.
class WriteConnectionManager final : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;
    Q_DISABLE_COPY_MOVE(WriteConnectionManager)

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *outgoingData) override;
};

} // namespace hv
