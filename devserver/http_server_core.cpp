/*
 * Accepts connections on the loopback address, parses HTTP/1.x requests from them and answers each
 * by a ReplyScript, misbehaving where the script says so. Each accepted socket gets an
 * HttpConnection, a state machine fed by readyRead: it collects the head, asks the optional head
 * handler, collects the body, emits requestReceived, and calls the handler unless the head handler
 * gave a script. answer, writeHead and writeBodyFrom then send the reply, through timers where it
 * is delayed or paused. After a normal keep-alive reply the connection returns to reading heads,
 * starting with bytes that have already arrived.
 */
#include "http_server_core.h"

#include <algorithm>

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace hv::dev {

namespace {

// Bounds what is buffered while the blank line that ends a head has not arrived; beyond it process
// answers 431.
constexpr qsizetype kMaxHeadSize = 64 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 411:
        return "Length Required";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Compares exactly against the lower-cased key, so the list must hold lower-cased names, as
// parseHeaderLines makes them. When a name occurs twice the first value wins.
std::optional<QByteArray> headerIn(const HeaderList &headers, QByteArrayView name)
{
    const QByteArray key = name.toByteArray().toLower();
    for (const auto &[n, v] : headers) {
        if (n == key) {
            return v;
        }
    }
    return std::nullopt;
}

// The value of a parameter in a header such as Content-Type or Content-Disposition, unquoted.
std::optional<QByteArray> headerParameter(QByteArrayView header, QByteArrayView name)
{
    const QByteArray text = header.toByteArray();
    const QByteArray wanted = name.toByteArray().toLower();
    qsizetype at = 0;
    // The search starts at the first semicolon, which skips the leading media type or disposition.
    // In form-data; name="a;b"; filename=x the quoted value is taken up to its closing quote, so
    // the semicolon inside it does not split it, and the next search goes on behind that quote.
    while ((at = text.indexOf(';', at)) >= 0) {
        ++at;
        const qsizetype eq = text.indexOf('=', at);
        if (eq < 0) {
            return std::nullopt;
        }
        const QByteArray key = text.mid(at, eq - at).trimmed().toLower();
        qsizetype valueStart = eq + 1;
        while (valueStart < text.size() && text.at(valueStart) == ' ') {
            ++valueStart;
        }
        QByteArray value;
        if (valueStart < text.size() && text.at(valueStart) == '"') {
            const qsizetype close = text.indexOf('"', valueStart + 1);
            value = text.mid(valueStart + 1, close < 0 ? -1 : close - valueStart - 1);
            at = close < 0 ? text.size() : close + 1;
        } else {
            const qsizetype end = text.indexOf(';', valueStart);
            value = text.mid(valueStart, end < 0 ? -1 : end - valueStart).trimmed();
            at = end < 0 ? text.size() : end;
        }
        if (key == wanted) {
            return value;
        }
        if (at >= text.size()) {
            break;
        }
    }
    return std::nullopt;
}

// Splits at line feeds and drops a carriage return before them. Lines without a colon, or with
// nothing before it, are skipped; repeated names are kept as separate entries in their order.
HeaderList parseHeaderLines(QByteArrayView block)
{
    HeaderList headers;
    for (const QByteArray &line : block.toByteArray().split('\n')) {
        const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
        const qsizetype colon = trimmed.indexOf(':');
        if (colon > 0) {
            // Trailing blanks are kept, so tests see a value such as "Bearer " exactly as sent.
            QByteArray value = trimmed.mid(colon + 1);
            while (value.startsWith(' ') || value.startsWith('\t')) {
                value.remove(0, 1);
            }
            headers.append({trimmed.left(colon).trimmed().toLower(), value});
        }
    }
    return headers;
}

QList<QPair<QString, QString>> decodePairs(const QByteArray &encoded)
{
    QList<QPair<QString, QString>> items;
    // Splitting an empty text gives one empty piece, which would come out as a pair with an empty
    // name and value.
    if (encoded.isEmpty()) {
        return items;
    }
    for (const QByteArray &pair : encoded.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray name = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Form encoding writes blanks as "+"; a literal plus arrives as %2B.
        const auto decode = [](QByteArray bytes) {
            // Plus signs must turn into blanks before the percent decoding: a+b%2Bc becomes "a
            // b+c", while the other order would lose the real plus as well.
            return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes.replace('+', ' ')));
        };
        items.append({decode(name), decode(value)});
    }
    return items;
}

} // namespace

std::optional<QByteArray> HttpRequestRecord::header(QByteArrayView name) const
{
    return headerIn(headers, name);
}

QList<QPair<QString, QString>> HttpRequestRecord::queryItems() const
{
    return decodePairs(rawQuery);
}

QList<QPair<QString, QString>> HttpRequestRecord::formItems() const
{
    return decodePairs(body);
}

ReplyScript ReplyScript::json(int status, QByteArray body)
{
    ReplyScript script;
    script.status = status;
    script.headers = {{"content-type", "application/json"}};
    script.body = std::move(body);
    return script;
}

ReplyScript ReplyScript::text(int status, QByteArray body, QByteArray contentType)
{
    ReplyScript script;
    script.status = status;
    script.headers = {{"content-type", std::move(contentType)}};
    script.body = std::move(body);
    return script;
}

// Walks from delimiter to delimiter. The line break before a delimiter belongs to the delimiter
// and not to the part, so the body ends at next. A missing boundary gives no parts, and a part
// that is cut off ends the walk with the parts read so far.
QList<FormPart> parseMultipart(QByteArrayView contentType, const QByteArray &body)
{
    QList<FormPart> parts;
    const auto boundary = headerParameter(contentType, "boundary");
    if (!boundary || boundary->isEmpty()) {
        return parts;
    }
    const QByteArray delimiter = "--" + *boundary;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        at += delimiter.size();
        if (body.mid(at, 2) == "--") {
            break; // closing delimiter
        }
        const qsizetype headStart = body.indexOf("\r\n", at);
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        // Searched from the end of the part's head, so that an empty body, whose delimiter follows
        // the blank line at once, is found too.
        const qsizetype next = body.indexOf(QByteArray("\r\n" + delimiter), headEnd < 0 ? at : headEnd);
        if (headStart < 0 || headEnd < 0 || next < 0) {
            break;
        }
        FormPart part;
        part.headers = parseHeaderLines(QByteArrayView(body).sliced(headStart + 2, headEnd - headStart - 2));
        part.body = body.mid(headEnd + 4, next - headEnd - 4);
        const QByteArray disposition = headerIn(part.headers, "content-disposition").value_or(QByteArray());
        part.name = headerParameter(disposition, "name").value_or(QByteArray());
        part.fileName = headerParameter(disposition, "filename");
        part.contentType = headerIn(part.headers, "content-type").value_or(QByteArray());
        parts.append(part);
        // Skips only the line break, so at stands on the next delimiter, as the top of the loop
        // expects.
        at = next + 2;
    }
    return parts;
}

// One accepted connection: reads requests one after the other and answers each by its script.
class HttpConnection final : public QObject
{
public:
    // Ownership runs from the core to the connection to the socket: the socket goes away with this
    // object, which deletes itself once the socket has disconnected, or goes with the core.
    HttpConnection(QTcpSocket *socket, HttpServerCore *core, int id)
        : QObject(core), _socket(socket), _core(core), _id(id)
    {
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readMore);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    }
    Q_DISABLE_COPY_MOVE(HttpConnection)

private:
    // Only head and body consume input as requests. answering leaves new bytes in the socket until
    // the reply is out, ignoring leaves them unread, and discarding reads them and throws them
    // away.
    enum class State { head, body, answering, ignoring, discarding };

    void readMore()
    {
        if (_state == State::discarding) {
            _socket->readAll();
            return;
        }
        if (_state == State::ignoring || _state == State::answering) {
            return;
        }
        _buffer += _socket->readAll();
        process();
    }

    // Advances as far as the buffer allows and is called again when more arrives. A reply sent
    // without delay can lead from answer through writeBodyFrom back into this method for the next
    // request, which overwrites _request and _script, so nothing here may use them after answer.
    void process()
    {
        if (_state == State::head) {
            const qsizetype end = _buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (_buffer.size() > kMaxHeadSize) {
                    answer(ReplyScript::text(431, "head too large"), true);
                }
                return;
            }
            if (!parseHead(_buffer.left(end))) {
                answer(ReplyScript::text(400, "bad request"), true);
                return;
            }
            // The blank line goes with the head; what stays in the buffer is body, and perhaps the
            // start of a further request.
            _buffer.remove(0, end + 4);
            if (_core->_headHandler) {
                _script = _core->_headHandler(_request);
            }
            if (_script && _script->closeImmediately) {
                _state = State::ignoring;
                _socket->disconnectFromHost();
                return;
            }
            if (_script && _script->stopReadingBody) {
                stopReading();
                return;
            }
            // The signal goes out here with an empty body, since the body is never read in this
            // case. A receiver may destroy the connection, hence the check before answering.
            if (_script && _script->answerBeforeBody) {
                stopReading();
                const QPointer<HttpConnection> alive(this);
                emit _core->requestReceived(_request);
                if (alive) {
                    answer(*_script, *_script->answerBeforeBody == ReplyScript::AfterEarlyAnswer::close);
                }
                return;
            }
            _state = State::body;
        }
        if (_state == State::body) {
            // The script from the head handler stays in _script while the rest of the body is
            // awaited, because the head is not parsed again.
            if (_buffer.size() < _contentLength) {
                return;
            }
            _request.body = _buffer.left(_contentLength);
            _buffer.remove(0, _contentLength);
            const QByteArray type = _request.header("content-type").value_or(QByteArray());
            if (type.toLower().startsWith("multipart/form-data")) {
                _request.parts = parseMultipart(type, _request.body);
            }
            // The signal may reach code that stops the server; keep going only while this object lives.
            const QPointer<HttpConnection> alive(this);
            emit _core->requestReceived(_request);
            if (!alive) {
                return;
            }
            const ReplyScript script = _script ? *_script : _core->_handler(_request);
            // Taken from the request before answering; the header must consist of close alone, in
            // any case of letters, to count.
            const bool close = _request.header("connection").value_or(QByteArray()).toLower() == "close";
            answer(script, close);
        }
    }

    // Nothing more of the request is read, so the kernel's buffers fill and the client's writes stall.
    void stopReading()
    {
        _state = State::ignoring;
        // By default Qt's read buffer has no limit, so the socket would keep draining the kernel
        // into memory even though nobody calls readAll.
        _socket->setReadBufferSize(64 * 1024);
    }

    bool parseHead(const QByteArray &head)
    {
        const qsizetype lineEnd = head.indexOf("\r\n");
        const QList<QByteArray> requestLine = head.left(lineEnd < 0 ? head.size() : lineEnd).split(' ');
        if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
            return false;
        }
        // The object serves one request after another, so the record and the script of the last
        // one must not leak into this one.
        _request = {};
        _script.reset();
        _request.connection = _id;
        _request.method = requestLine.at(0);
        const QByteArray &target = requestLine.at(1);
        const qsizetype question = target.indexOf('?');
        _request.path = question < 0 ? target : target.left(question);
        _request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
        _request.headers = lineEnd < 0 ? HeaderList() : parseHeaderLines(QByteArrayView(head).sliced(lineEnd + 2));
        if (_request.header("transfer-encoding")) {
            return false; // only Content-Length bodies
        }
        bool ok = true;
        // No header means no body. A value that is not a number, or is negative, refuses the head,
        // and process turns that into a 400.
        const auto length = _request.header("content-length");
        _contentLength = length ? length->toLongLong(&ok) : 0;
        return ok && _contentLength >= 0;
    }

    // Takes the script through up to two rounds: one with later set only waits, and its
    // continuation calls this method again with the finished script. The state is set first, so
    // that bytes arriving meanwhile stay in the socket.
    void answer(const ReplyScript &script, bool close)
    {
        _state = State::answering;
        _closeAfter = close;
        if (script.later) {
            // Runs on this connection's thread; dropped with the connection when the client has gone.
            script.later->then(this, [this, close](ReplyScript made) { answer(made, close); });
            return;
        }
        // The state stays at answering, so later input is ignored and the connection idles until
        // the client leaves.
        if (script.stall) {
            return;
        }
        // Copied into the object because the delay and pause timers fire after the caller's script
        // is gone.
        _answer = script;
        if (script.delayBeforeHeaders.count() > 0) {
            QTimer::singleShot(script.delayBeforeHeaders, this, &HttpConnection::writeHead);
        } else {
            writeHead();
        }
    }

    // Writes the status line, the script's headers, the length and the connection header. A
    // Content-Length among the script's headers is kept in place of the counted one, which lets a
    // script announce a length that differs from its body.
    void writeHead()
    {
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(_answer.status) + ' ' + reasonPhrase(_answer.status) + "\r\n";
        bool hasLength = false;
        for (const auto &[name, value] : _answer.headers) {
            hasLength = hasLength || name.toLower() == "content-length";
            head += name + ": " + value + "\r\n";
        }
        if (!hasLength) {
            head += "Content-Length: " + QByteArray::number(_answer.body.size()) + "\r\n";
        }
        head += _closeAfter ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
        _socket->write(head);
        writeBodyFrom(0);
    }

    // Sends the body from offset up to the next stop and, after a pause, calls itself with the new
    // offset. With 10 bytes and a repeating pause after 4, it sends bytes 0 to 4, waits, sends 4
    // to 8, waits, and then sends the last two, since the next stop at 12 lies past the end.
    // Without repeat the call at offset 4 sends all the rest.
    void writeBodyFrom(qint64 offset)
    {
        qint64 stop = _answer.body.size();
        if (_answer.closeAfterBytes) {
            stop = std::min(stop, *_answer.closeAfterBytes);
        }
        // A pause after zero bytes is skipped; with repeat it would never move past offset and the
        // loop below would not end.
        if (const auto &pause = _answer.pause; pause && pause->afterBytes > 0) {
            qint64 pauseAt = pause->afterBytes;
            while (pause->repeat && pauseAt <= offset) {
                pauseAt += pause->afterBytes;
            }
            if (pauseAt > offset && pauseAt < stop) {
                _socket->write(_answer.body.mid(offset, pauseAt - offset));
                QTimer::singleShot(pause->duration, this, [this, pauseAt] { writeBodyFrom(pauseAt); });
                return;
            }
        }
        _socket->write(_answer.body.mid(offset, stop - offset));
        // Only a cut inside the body closes here. When the limit reaches the body's end the reply
        // finishes like any other. disconnectFromHost first lets pending writes go out.
        if (_answer.closeAfterBytes && stop == *_answer.closeAfterBytes && stop < _answer.body.size()) {
            _socket->disconnectFromHost();
            return;
        }
        if (_answer.answerBeforeBody) {
            if (_closeAfter) {
                closeInStages();
            } else {
                // The rest of the request stays unread.
                _state = State::ignoring;
            }
            return;
        }
        if (_closeAfter) {
            _socket->disconnectFromHost();
            return;
        }
        // Bytes that came during the answer were left in the socket by readMore, and readyRead may
        // not fire for them again, so they are fetched here and parsed at once.
        _state = State::head;
        if (!_buffer.isEmpty() || _socket->bytesAvailable() > 0) {
            _buffer += _socket->readAll();
            process();
        }
    }

    // Closes as HTTP servers close after an early answer: its own side once the answer has gone, then it reads the
    // rest of the request away until the client goes. A full close under the unread request would reset the
    // connection, and a reset can destroy the answer in the client's socket before the client has read it.
    void closeInStages()
    {
        _state = State::discarding;
        // Empties the read buffer, which stopReading has limited: a full one would stop the socket
        // from taking in more.
        _socket->readAll();
        connect(_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::closeOwnSideOnceSent);
        closeOwnSideOnceSent();
    }

    // Called once directly and again at each bytesWritten, and acts when Qt's write buffer is
    // empty, as shutting down earlier would cut off the answer. The flag keeps it to one time. It
    // goes to the system call because QTcpSocket offers no way to close just the sending side.
    void closeOwnSideOnceSent()
    {
        if (_socket->bytesToWrite() == 0 && !_ownSideClosed) {
            _ownSideClosed = true;
            ::shutdown(static_cast<int>(_socket->socketDescriptor()), SHUT_WR);
        }
    }

    QTcpSocket *_socket;
    HttpServerCore *_core;
    int _id;
    State _state = State::head;
    // Read from the socket but not yet consumed; it can already hold the start of the next
    // request.
    QByteArray _buffer;
    qint64 _contentLength = 0;
    HttpRequestRecord _request;
    // What the head handler returned for the current request; empty means that the handler answers
    // it.
    std::optional<ReplyScript> _script;
    ReplyScript _answer;
    bool _closeAfter = false;
    bool _ownSideClosed = false;
};

HttpServerCore::HttpServerCore(Handler handler, QObject *parent)
    : QObject(parent), _server(new QTcpServer(this)), _handler(std::move(handler))
{
    connect(_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = _server->nextPendingConnection()) {
            // The counter rises before it is passed on, so the first connection gets number 1.
            new HttpConnection(socket, this, ++_connections);
        }
    });
}

HttpServerCore::~HttpServerCore() = default;

void HttpServerCore::setHeadHandler(HeadHandler handler)
{
    _headHandler = std::move(handler);
}

bool HttpServerCore::listen(quint16 port)
{
    return _server->listen(QHostAddress::LocalHost, port);
}

quint16 HttpServerCore::port() const
{
    return _server->serverPort();
}

QString HttpServerCore::errorString() const
{
    return _server->errorString();
}

} // namespace hv::dev
