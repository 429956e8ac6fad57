#include "platform/http/write_connection.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QEvent>
#include <QHash>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QSocketNotifier>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// How much of the body waits in the socket at most, and how much of the answer is taken from it at a time: the
// body is read from its device as the connection takes it.
constexpr qint64 kWriteConnectionPiece = 64 * 1024;
// How much of the answer the socket, and of its body the reply, hold for a reader that sets no read buffer size; the
// rest waits in the kernel. A turn takes at most what they hold: without a bound the socket took all the kernel had
// on every turn, and a large answer piled up there by many MB for the reply to take in one go.
constexpr qint64 kWriteAnswerHeld = 256 * 1024;
// No server's answer has a head, a chunk-size line or a trailer field this large.
constexpr qsizetype kMaxWriteAnswerHead = 256 * 1024;
constexpr qsizetype kMaxWriteChunkLine = 8 * 1024;
// Far more distinct fields than any server's answer has; Qt's reply sets each in time linear in those before it.
constexpr qsizetype kMaxWriteAnswerFields = 1000;

QNetworkReply::NetworkError writeReplyErrorOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// Headers the connection writes itself.
bool isConnectionHeader(const QByteArray &name)
{
    const QByteArray lower = name.toLower();
    return lower == "host" || lower == "content-length" || lower == "transfer-encoding" || lower == "connection" ||
           lower == "keep-alive" || lower == "accept-encoding" || lower == "te" || lower == "upgrade";
}

QByteArray hostHeaderOf(const QUrl &url, int defaultPort)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) {
        host = '[' + host + ']';
    }
    const int port = url.port(defaultPort);
    return port == defaultPort ? host : host + ':' + QByteArray::number(port);
}

// One request on a connection of its own, its answer read while its body is written (WriteConnectionManager).
class WriteReply final : public QNetworkReply
{
public:
    WriteReply(QNetworkAccessManager::Operation operation, QByteArray method, const QNetworkRequest &request,
               QIODevice *body, QObject *parent)
        : QNetworkReply(parent), _method(std::move(method)), _body(body), _bodySize(body ? body->size() : 0)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // Started on the next turn, once the caller has connected to the reply's signals, as Qt's replies are.
        QMetaObject::invokeMethod(
            this, [this] { start(); }, Qt::QueuedConnection);
    }
    Q_DISABLE_COPY_MOVE(WriteReply)

    void abort() override
    {
        if (isFinished()) {
            return;
        }
        QNetworkReply::close();
        finish(OperationCanceledError, u"Operation canceled"_s);
    }

    qint64 bytesAvailable() const override { return _readable.size() + QNetworkReply::bytesAvailable(); }

    void setReadBufferSize(qint64 size) override
    {
        QNetworkReply::setReadBufferSize(size);
        if (_socket) {
            _socket->setReadBufferSize(heldAtMost());
        }
    }

protected:
    // Nothing goes to the kernel while some of the answer waits there, and nothing at all once the answer has begun.
    // A server that answers an upload by its head and closes at once, the upload unread, resets the connection; a
    // write that meets the reset drops the connection at once, with the answer the kernel holds unread. So every write
    // goes out through the transport's write notifier, held back here: while the kernel holds bytes that the
    // transport, not full, reads on this turn, and for good once an answer has begun (the notifier is then switched
    // off, so that a held write does not wake the loop on every turn). Qt's TLS socket would send what it encrypts
    // from a call it queues on each write, outside the notifier: that call finds the bytes encrypted already.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isFinished() && _socket) {
            if (event->type() == QEvent::SockAct && watched != _socket && writesHeldBack()) {
                if (_answerBegun) {
                    static_cast<QSocketNotifier *>(watched)->setEnabled(false);
                }
                return true;
            }
            if (event->type() == QEvent::MetaCall && watched == _socket) {
                encryptWithoutSending();
            }
        }
        return QNetworkReply::eventFilter(watched, event);
    }

    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, _readable.size());
        if (count <= 0) {
            return isFinished() ? -1 : 0;
        }
        std::memcpy(data, _readable.constData(), static_cast<size_t>(count));
        _readable.remove(0, count);
        if (_heldBack && !_takeQueued) {
            // Not inside the reader's read: the answer goes on on the next turn.
            _takeQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    _takeQueued = false;
                    take();
                },
                Qt::QueuedConnection);
        }
        return count;
    }

private:
    enum class Stage { head, length, untilClose, chunkSize, chunkData, chunkEnd, trailer, whole };

    void start()
    {
        if (isFinished()) {
            return;
        }
        const QUrl url = request().url();
        const bool tls = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
        if (!tls && url.scheme().compare(u"http", Qt::CaseInsensitive) != 0) {
            finish(ProtocolUnknownError, u"only http and https are spoken"_s);
            return;
        }
        if (_body && !_body->isReadable()) {
            finish(UnknownNetworkError, u"the request body cannot be read"_s);
            return;
        }
        if (tls) {
            auto *socket = new QSslSocket(this);
            QSslConfiguration configuration = request().sslConfiguration();
            configuration.setAllowedNextProtocols({QByteArray(QSslConfiguration::NextProtocolHttp1_1)});
            socket->setSslConfiguration(configuration);
            connect(socket, &QSslSocket::encrypted, this, [this] {
                emit encrypted();
                sendHead();
            });
            connect(socket, &QSslSocket::encryptedBytesWritten, this, [this] { feed(); });
            _socket = socket;
        } else {
            _socket = new QTcpSocket(this);
            connect(_socket, &QTcpSocket::connected, this, [this] { sendHead(); });
        }
        _socket->setProxy(QNetworkProxy::NoProxy);
        _socket->setReadBufferSize(heldAtMost());
        connect(_socket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) { wrote(bytes); });
        connect(_socket, &QTcpSocket::readyRead, this, [this] { take(); });
        connect(_socket, &QTcpSocket::errorOccurred, this,
                [this](QAbstractSocket::SocketError error) { socketFailed(error); });
        connect(_socket, &QTcpSocket::disconnected, this,
                [this] { socketFailed(QAbstractSocket::RemoteHostClosedError); });

        emit socketStartedConnecting();
        if (isFinished()) {
            return;
        }
        const QString host = url.host(QUrl::FullyEncoded);
        if (tls) {
            static_cast<QSslSocket *>(_socket)->connectToHostEncrypted(host, url.port(443));
        } else {
            _socket->connectToHost(host, url.port(80));
        }
    }

    void sendHead()
    {
        if (isFinished()) {
            return;
        }
        // The transport and its write notifier exist from the connection on.
        if (auto *tls = qobject_cast<QSslSocket *>(_socket)) {
            _transport = tls->findChild<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
            tls->installEventFilter(this);
        }
        if (!_transport) {
            _transport = _socket;
        }
        for (QSocketNotifier *notifier : _transport->findChildren<QSocketNotifier *>()) {
            if (notifier->type() == QSocketNotifier::Write) {
                notifier->installEventFilter(this);
                _writeNotifiers.append(notifier);
            }
        }
        const QNetworkRequest &sent = request();
        QUrl target = sent.url();
        if (target.path().isEmpty()) {
            target.setPath(u"/"_s);
        }
        QByteArray head =
            _method + ' ' + target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment) +
            " HTTP/1.1\r\nHost: " + hostHeaderOf(sent.url(), qobject_cast<QSslSocket *>(_socket) ? 443 : 80) + "\r\n";
        for (const QByteArray &name : sent.rawHeaderList()) {
            if (!isConnectionHeader(name)) {
                head += name + ": " + sent.rawHeader(name) + "\r\n";
            }
        }
        if (!sent.hasRawHeader("user-agent")) {
            // As the reads send it: some gateways refuse a request without one.
            head += "User-Agent: Mozilla/5.0\r\n";
        }
        head += "Accept-Encoding: identity\r\nContent-Length: " + QByteArray::number(_bodySize) +
                "\r\nConnection: close\r\n\r\n";
        _headSize = head.size();
        _socket->write(head);
        emit requestSent();
        feed();
    }

    // Keeps a piece of the body waiting in the socket until the whole body has gone, or an answer has begun.
    void feed()
    {
        while (!isFinished() && !_answerBegun && _headSize > 0 && _bodyQueued < _bodySize &&
               waitingToGo() < kWriteConnectionPiece) {
            const QByteArray piece =
                _body ? _body->read(std::min(kWriteConnectionPiece, _bodySize - _bodyQueued)) : QByteArray();
            if (piece.isEmpty()) {
                finish(UnknownNetworkError, u"the request body ended before its announced size"_s);
                return;
            }
            _socket->write(piece);
            _bodyQueued += piece.size();
        }
    }

    qint64 waitingToGo() const
    {
        const auto *tls = qobject_cast<const QSslSocket *>(_socket);
        return _socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
    }

    void wrote(qint64 bytes)
    {
        _written += bytes;
        const qint64 sent = std::clamp<qint64>(_written - _headSize, 0, _bodySize);
        if (sent > _bodyReported) {
            _bodyReported = sent;
            emit uploadProgress(sent, _bodySize);
        }
        feed();
    }

    // Takes what the socket holds, the body only as far as the reader has room, and ends the reply once the answer
    // is whole. What the reader has no room for waits in the socket, whose bounded buffer then holds the server back.
    void take()
    {
        while (!isFinished()) {
            if (_peerClosed) {
                // The socket goes after this turn: everything it still holds is taken now.
                _incoming += _socket->readAll();
                _answerBegun = _answerBegun || !_incoming.isEmpty();
            }
            const qint64 delivered = advance();
            if (isFinished()) {
                return;
            }
            if (delivered > 0) {
                emit downloadProgress(_received, _announced);
                if (isFinished()) {
                    return;
                }
                emit readyRead();
                if (isFinished()) {
                    return;
                }
            }
            if (_stage == Stage::whole) {
                // The answer is whole: the rest of an unsent body never goes.
                finish(NoError, {});
                return;
            }
            _heldBack = room() == 0;
            if (_heldBack) {
                return;
            }
            if (_peerClosed || takeFromSocket() == 0) {
                break;
            }
        }
        if (!isFinished() && _peerClosed) {
            if (_stage == Stage::untilClose) {
                finish(NoError, {});
            } else {
                finish(RemoteHostClosedError, u"the server closed the connection before its answer was whole"_s);
            }
        }
    }

    // Appends a piece of what the socket holds to what has arrived; gives its size.
    qint64 takeFromSocket()
    {
        const qsizetype had = _incoming.size();
        _incoming.resize(had + kWriteConnectionPiece);
        const qint64 count = std::max<qint64>(0, _socket->read(_incoming.data() + had, kWriteConnectionPiece));
        _incoming.resize(had + count);
        _answerBegun = _answerBegun || count > 0;
        return count;
    }

    // Moves what has arrived through the answer's stages; gives how many body bytes it handed to the reader.
    qint64 advance()
    {
        qint64 delivered = 0;
        const auto deliver = [&](qint64 wanted) {
            const qint64 count = std::min({wanted, static_cast<qint64>(_incoming.size()), room()});
            if (count > 0) {
                _readable.append(QByteArrayView(_incoming).first(count));
                _incoming.remove(0, count);
                _received += count;
                delivered += count;
            }
            return count;
        };
        for (;;) {
            switch (_stage) {
            case Stage::head: {
                const qsizetype headEnd = _incoming.indexOf("\r\n\r\n");
                if (headEnd < 0) {
                    if (_incoming.size() > kMaxWriteAnswerHead) {
                        finish(ProtocolFailure, u"the answer's head is too large"_s);
                    }
                    return delivered;
                }
                const QByteArray head = _incoming.first(headEnd);
                _incoming.remove(0, headEnd + 4);
                readHead(head);
                break;
            }
            case Stage::length:
            case Stage::chunkData:
                _left -= deliver(_left);
                if (_left > 0) {
                    return delivered;
                }
                _stage = _stage == Stage::length ? Stage::whole : Stage::chunkEnd;
                break;
            case Stage::untilClose:
                if (deliver(std::numeric_limits<qint64>::max()) == 0) {
                    return delivered;
                }
                break;
            case Stage::chunkSize: {
                const std::optional<QByteArray> line = takeLine(kMaxWriteChunkLine);
                if (!line) {
                    return delivered;
                }
                // The size may carry extensions after a semicolon; they mean nothing here.
                const qsizetype extensions = line->indexOf(';');
                bool ok = false;
                const qint64 size =
                    line->first(extensions < 0 ? line->size() : extensions).trimmed().toLongLong(&ok, 16);
                if (!ok || size < 0) {
                    finish(ProtocolFailure, u"a chunk of the answer has no size"_s);
                    break;
                }
                _left = size;
                _stage = size == 0 ? Stage::trailer : Stage::chunkData;
                break;
            }
            case Stage::chunkEnd:
                if (_incoming.size() < 2) {
                    return delivered;
                }
                if (!_incoming.startsWith("\r\n")) {
                    finish(ProtocolFailure, u"a chunk of the answer is longer than its size"_s);
                    break;
                }
                _incoming.remove(0, 2);
                _stage = Stage::chunkSize;
                break;
            case Stage::trailer: {
                // Trailer fields, if any, come line by line up to an empty line; none of them is read.
                const std::optional<QByteArray> line = takeLine(kMaxWriteChunkLine);
                if (!line) {
                    return delivered;
                }
                if (line->isEmpty()) {
                    _stage = Stage::whole;
                }
                break;
            }
            case Stage::whole:
                return delivered;
            }
            if (isFinished()) {
                return delivered;
            }
        }
    }

    // One line of the answer without its end; nothing while it has not arrived whole, and the reply fails when a
    // line longer than `limit` is on its way.
    std::optional<QByteArray> takeLine(qsizetype limit)
    {
        const qsizetype end = _incoming.indexOf("\r\n");
        if (end < 0) {
            if (_incoming.size() > limit) {
                finish(ProtocolFailure, u"a line of the answer is too long"_s);
            }
            return std::nullopt;
        }
        QByteArray line = _incoming.first(end);
        _incoming.remove(0, end + 2);
        return line;
    }

    // The status line and the fields of the answer's head; an interim answer (100 Continue) is passed over.
    void readHead(const QByteArray &head)
    {
        QList<QByteArray> lines = head.split('\n');
        for (QByteArray &line : lines) {
            if (line.endsWith('\r')) {
                line.chop(1);
            }
        }
        const QByteArray &statusLine = lines.first();
        const qsizetype codeStart = statusLine.indexOf(' ') + 1;
        const qsizetype codeEnd = statusLine.indexOf(' ', codeStart);
        bool ok = false;
        const int status = statusLine.mid(codeStart, codeEnd < 0 ? -1 : codeEnd - codeStart).toInt(&ok);
        if (!statusLine.startsWith("HTTP/1.") || codeStart == 0 || !ok || status < 100 || status > 999) {
            finish(ProtocolFailure, u"the answer has no status line"_s);
            return;
        }
        if (status < 200) {
            _stage = Stage::head;
            resumeWrites();
            return;
        }
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute,
                     QString::fromLatin1(codeEnd < 0 ? QByteArray() : statusLine.mid(codeEnd + 1)));
        // Repeated fields are joined, as Qt's own replies do, through a hash: a head of thousands of fields is read
        // in one pass.
        QList<QByteArray> names;
        QList<QByteArray> values;
        QHash<QByteArray, qsizetype> indexOf;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon <= 0) {
                continue;
            }
            const QByteArray name = lines.at(i).first(colon).trimmed();
            const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
            const QByteArray key = name.toLower();
            const auto known = indexOf.constFind(key);
            if (known == indexOf.cend()) {
                indexOf.insert(key, names.size());
                names.append(name);
                values.append(value);
            } else {
                values[*known] += ", " + value;
            }
        }
        // Qt looks each field up among those already set, so the number of distinct fields is capped.
        if (names.size() > kMaxWriteAnswerFields) {
            finish(ProtocolFailure, u"the answer's head has too many fields"_s);
            return;
        }
        for (qsizetype i = 0; i < names.size(); ++i) {
            setRawHeader(names.at(i), values.at(i));
        }

        if (status == 204 || status == 304) {
            _stage = Stage::whole;
        } else if (rawHeader("transfer-encoding").toLower().contains("chunked")) {
            _stage = Stage::chunkSize;
        } else if (hasRawHeader("content-length")) {
            _announced = rawHeader("content-length").trimmed().toLongLong(&ok);
            if (!ok || _announced < 0) {
                finish(ProtocolFailure, u"the answer's length cannot be read"_s);
                return;
            }
            _left = _announced;
            _stage = _left == 0 ? Stage::whole : Stage::length;
        } else {
            _stage = Stage::untilClose;
        }
        emit metaDataChanged();
    }

    // Whether a write to the transport waits: an answer has begun, or the kernel holds bytes of the server that the
    // transport, not full, reads on this turn (a TLS transport holds them encrypted, and reads them as its own buffer
    // has room, whatever the TLS socket holds decrypted).
    bool writesHeldBack() const
    {
        if (_answerBegun) {
            return true;
        }
#ifdef Q_OS_UNIX
        const qint64 held = _transport->readBufferSize();
        if (held > 0 && _transport->bytesAvailable() >= held) {
            return false;
        }
        pollfd waiting{static_cast<int>(_transport->socketDescriptor()), POLLIN, 0};
        return waiting.fd >= 0 && ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0;
#else
        return false;
#endif
    }

    // The TLS socket encrypts what waits in it into its transport, which then sends it through its write notifier.
    // Its own step that moves bytes between the two (it also decrypts what the transport has read) sends nothing.
    void encryptWithoutSending()
    {
        if (_socket->bytesToWrite() > 0 && _transport != _socket) {
            QMetaObject::invokeMethod(_socket, "_q_flushReadBuffer", Qt::DirectConnection);
        }
    }

    // An interim answer (100 Continue) is no answer: the body goes on.
    void resumeWrites()
    {
        _answerBegun = !_incoming.isEmpty();
        if (_answerBegun) {
            return;
        }
        for (const QPointer<QSocketNotifier> &notifier : std::as_const(_writeNotifiers)) {
            if (notifier && _transport->bytesToWrite() > 0) {
                notifier->setEnabled(true);
            }
        }
        feed();
    }

    // How much of the answer the socket, and of the body the reply, hold at most for the reader.
    qint64 heldAtMost() const
    {
        return readBufferSize() > 0 ? readBufferSize() : kWriteAnswerHeld;
    }

    // How much more of the body the reader takes now.
    qint64 room() const
    {
        return std::max<qint64>(0, heldAtMost() - _readable.size());
    }

    void socketFailed(QAbstractSocket::SocketError error)
    {
        if (isFinished()) {
            return;
        }
        if (error != QAbstractSocket::RemoteHostClosedError && !_answerBegun) {
            finish(writeReplyErrorOf(error), _socket->errorString());
            return;
        }
        // The server closed, or reset the connection under an upload it no longer reads, or the connection broke once
        // the answer had begun: what the server sent before may be the whole answer.
        _peerClosed = true;
        take();
    }

    // The connection closes and the reply finishes, with the error given.
    void finish(NetworkError error, const QString &text)
    {
        if (_socket) {
            _socket->disconnect(this);
            _socket->abort();
        }
        setFinished(true);
        if (error != NoError) {
            setError(error, text);
            emit errorOccurred(error);
        }
        emit finished();
    }

    QByteArray _method;
    QPointer<QIODevice> _body;
    qint64 _bodySize;
    qint64 _bodyQueued = 0;
    qint64 _bodyReported = 0;
    qint64 _headSize = 0;
    qint64 _written = 0; // of the head and the body, by the socket
    QTcpSocket *_socket = nullptr;
    // What reads from and writes to the kernel: a TLS socket's own TCP socket, or the socket itself.
    QTcpSocket *_transport = nullptr;
    QList<QPointer<QSocketNotifier>> _writeNotifiers;
    // The answer as it arrived, not yet read through its stages, and the body the reader has still to read.
    QByteArray _incoming;
    QByteArray _readable;
    Stage _stage = Stage::head;
    qint64 _left = 0; // of the body's announced length, or of the current chunk
    qint64 _announced = -1;
    qint64 _received = 0;
    bool _peerClosed = false;
    // Some of the final answer has arrived: nothing more is written.
    bool _answerBegun = false;
    bool _heldBack = false;
    bool _takeQueued = false;
};

} // namespace

QNetworkReply *WriteConnectionManager::createRequest(Operation operation, const QNetworkRequest &request,
                                                     QIODevice *outgoingData)
{
    QByteArray method;
    switch (operation) {
    case PostOperation:
        method = "POST";
        break;
    case PutOperation:
        method = "PUT";
        break;
    case DeleteOperation:
        method = "DELETE";
        break;
    case CustomOperation:
        method = request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
        break;
    default:
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    }
    return new WriteReply(operation, std::move(method), request, outgoingData, this);
}

} // namespace hv
