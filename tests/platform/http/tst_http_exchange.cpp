#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "model/entity/app_version.h"
#include "model/entity/file_ids.h"
#include "platform/http/http_client.h"
#include "platform/http/write_connection.h"
#include "support/http_test_helpers.h"
#include "support/scripted_http_server.h"

using namespace hv;
using namespace hv::test;
using namespace Qt::StringLiterals;

namespace {

// Listens on the loopback interface and hands each connection to `read` whenever it has something to read (a
// TLS connection once its handshake is done); a connection goes when it closes.
void serveOnLoopback(QTcpServer &server, std::function<void(QTcpSocket *)> read)
{
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&server, read = std::move(read)] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [read, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            read(socket);
        }
    });
    server.listen(QHostAddress::LocalHost, 0);
}

// A request record with a nested one whose keys are not in alphabetical order.
struct InnerBody final {
    QString zeta{};
    QString alpha{};

    static constexpr std::string_view typeName = "InnerBody";
    static constexpr hv::RecordKind kind = hv::RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{hv::field(&InnerBody::zeta, "zeta"), hv::field(&InnerBody::alpha, "alpha")};
    }
    friend bool operator==(const InnerBody &, const InnerBody &) = default;
};

struct OuterBody final {
    std::optional<QString> gone{};
    InnerBody inner{};
    qint64 count = 0;

    static constexpr std::string_view typeName = "OuterBody";
    static constexpr hv::RecordKind kind = hv::RecordKind::value;
    static constexpr auto fields()
    {
        return std::tuple{hv::field(&OuterBody::gone, "gone"), hv::field(&OuterBody::inner, "inner"),
                          hv::field(&OuterBody::count, "count")};
    }
    friend bool operator==(const OuterBody &, const OuterBody &) = default;
};

// The length of the body a request's head announces; 0 without one.
qsizetype announcedBodyLength(const QByteArray &head)
{
    for (const QByteArray &line : head.split('\n')) {
        if (line.toLower().startsWith("content-length:")) {
            return line.mid(15).trimmed().toLongLong();
        }
    }
    return 0;
}

constexpr char kPlainAnswer[] = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";

// Reads each request whole (its head and its Content-Length body) and counts it; the first `drops` requests
// lose their connection right then, without an answer, the later ones get `answer` as it stands (by default 200 and
// "{}"), and with `closeAfterAnswer` their connection closes after it.
class DroppingServer final
{
public:
    explicit DroppingServer(int drops, QByteArray answer = kPlainAnswer, bool closeAfterAnswer = false)
        : _drops(drops), _answer(std::move(answer)), _closeAfterAnswer(closeAfterAnswer)
    {
        serveOnLoopback(_server, [this](QTcpSocket *socket) { read(socket); });
    }
    Q_DISABLE_COPY_MOVE(DroppingServer)

    [[nodiscard]] QString origin() const { return u"http://127.0.0.1:%1"_s.arg(_server.serverPort()); }
    [[nodiscard]] int received() const { return _received; }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = _buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        const qsizetype length = announcedBodyLength(buffer.first(end));
        if (buffer.size() < end + 4 + length) {
            return;
        }
        buffer.remove(0, end + 4 + length);
        if (_received++ < _drops) {
            _buffers.remove(socket);
            socket->disconnectFromHost();
            return;
        }
        socket->write(_answer);
        if (_closeAfterAnswer) {
            socket->disconnectFromHost();
        }
    }

    QTcpServer _server;
    QHash<QTcpSocket *, QByteArray> _buffers;
    int _drops;
    QByteArray _answer;
    bool _closeAfterAnswer;
    int _received = 0;
};

// A server at the far end of a slow link: what the client sends reaches it `delay` later, and what it sends
// reaches the client `delay` later. It closes a connection that stayed idle for `idle` (the end of a kept-alive
// connection); a request still on its way then is never read. Answers each request with 200 and "{}" and counts
// the requests of each path.
class SlowLinkServer final
{
public:
    SlowLinkServer(std::chrono::milliseconds delay, std::chrono::milliseconds idle) : _delay(delay), _idle(idle)
    {
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                accept(socket);
            }
        });
        _server.listen(QHostAddress::LocalHost, 0);
    }
    Q_DISABLE_COPY_MOVE(SlowLinkServer)

    [[nodiscard]] QString origin() const { return u"http://127.0.0.1:%1"_s.arg(_server.serverPort()); }
    [[nodiscard]] int received(const QByteArray &path) const { return _received.value(path); }

private:
    struct Connection {
        QByteArray buffer;
        bool closed = false;
        QTimer idleTimer;
    };

    void accept(QTcpSocket *socket)
    {
        auto *connection = new Connection;
        QObject::connect(socket, &QObject::destroyed, [connection] { delete connection; });
        connection->idleTimer.setSingleShot(true);
        QObject::connect(&connection->idleTimer, &QTimer::timeout, socket, [this, socket, connection] {
            connection->closed = true;
            QTimer::singleShot(_delay, socket, [socket] { socket->disconnectFromHost(); });
        });
        connection->idleTimer.start(_idle);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
            QTimer::singleShot(_delay, socket, [this, socket, connection, bytes = socket->readAll()] {
                arrive(socket, *connection, bytes);
            });
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    void arrive(QTcpSocket *socket, Connection &connection, const QByteArray &bytes)
    {
        if (connection.closed) {
            return;
        }
        connection.idleTimer.stop();
        connection.buffer += bytes;
        for (;;) {
            const qsizetype end = connection.buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            const QByteArray head = connection.buffer.first(end);
            const qsizetype length = announcedBodyLength(head);
            if (connection.buffer.size() < end + 4 + length) {
                return;
            }
            connection.buffer.remove(0, end + 4 + length);
            ++_received[head.split(' ').value(1)];
            connection.idleTimer.start(_idle);
            QTimer::singleShot(_delay, socket, [socket] { socket->write(kPlainAnswer); });
        }
    }

    QTcpServer _server;
    std::chrono::milliseconds _delay;
    std::chrono::milliseconds _idle;
    QHash<QByteArray, int> _received;
};

// Reads (which leaves its connection kept alive), waits `after` and saves: whether the save succeeded.
QCoro::Task<bool> readThenSave(HttpClient &client, QString path, std::chrono::milliseconds after)
{
    QCoro::Task<void> reading = client.send({.path = u"/list"_s});
    co_await std::move(reading);
    co_await QCoro::sleepFor(after);
    try {
        QCoro::Task<void> saving =
            client.send({.method = "POST", .path = path, .body = HttpBody::jsonBytes(R"({"name":"北広場"})")});
        co_await std::move(saving);
    } catch (const TransportError &) {
        co_return false;
    }
    co_return true;
}

// Writes a file into the folder and gives its path; an empty path when it could not be written.
QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return {};
    }
    return file.fileName();
}

// Whether this process holds the file open (Linux: its descriptors in /proc).
bool isOpenHere(const QString &path)
{
    const QString wanted = QFileInfo(path).canonicalFilePath();
    const QDir descriptors(u"/proc/self/fd"_s);
    for (const QString &fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(descriptors.filePath(fd)).symLinkTarget() == wanted) {
            return true;
        }
    }
    return false;
}

// Sends a form with the file and tells, as the caller resumes, whether the file is still open.
QCoro::Task<bool> fileOpenAfterSending(HttpClient &client, QString path)
{
    HttpRequest request{.method = "POST", .path = u"/v1/rendezvous-points/bulk-upload"_s};
    const QList<MultipartPart> parts{MultipartPart::file(u"rendezvousPointCsv"_s, path)};
    request.body = HttpBody::multipart(parts);
    try {
        QCoro::Task<void> sending = client.send(std::move(request));
        co_await std::move(sending);
    } catch (const TransportError &) {
    }
    co_return isOpenHere(path);
}

// A self-signed certificate for 127.0.0.1 and its key, made by openssl in `folder`.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
};

std::optional<TestCertificate> makeCertificate(const QTemporaryDir &folder)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder.path());
    openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-keyout"_s,
                                 u"key.pem"_s, u"-out"_s, u"cert.pem"_s, u"-subj"_s, u"/CN=127.0.0.1"_s, u"-addext"_s,
                                 u"subjectAltName=IP:127.0.0.1"_s, u"-days"_s, u"1"_s});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        return std::nullopt;
    }
    QFile certificateFile(folder.filePath(u"cert.pem"_s));
    QFile keyFile(folder.filePath(u"key.pem"_s));
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return TestCertificate{QSslCertificate(certificateFile.readAll()), QSslKey(keyFile.readAll(), QSsl::Rsa)};
}

// Answers each request by its head and closes its socket right after, the rest of the upload unread: the kernel then
// resets the connection, as many servers do after refusing an upload by its head. It reads the first MiB before it
// answers, as a server on a network has taken that much before its answer arrives, so that the client is still
// writing as the answer and the reset come. It runs on a thread of its own with
// its own event loop, so that its close races the client's reads and writes as another machine's does, and its
// sockets send at once (TCP_NODELAY). Over TLS with a certificate. With `busy`, the thread that made it (the client's)
// is kept busy that long from just before each answer goes, as a screen that draws while the answer and the reset
// arrive. Counts the requests.
class ResettingServer final
{
public:
    ResettingServer(QByteArray answer, const std::optional<TestCertificate> &certificate,
                    std::chrono::milliseconds busy = {})
        : _answer(std::move(answer)), _tls(certificate.has_value()), _busy(busy)
    {
        _context.moveToThread(&_thread);
        _thread.start();
        QMetaObject::invokeMethod(
            &_context, [this, certificate] { listen(certificate); }, Qt::BlockingQueuedConnection);
    }
    ~ResettingServer()
    {
        QMetaObject::invokeMethod(
            &_context, [this] { delete _server; }, Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }
    Q_DISABLE_COPY_MOVE(ResettingServer)

    [[nodiscard]] QString origin() const
    {
        return (_tls ? u"https://127.0.0.1:%1"_s : u"http://127.0.0.1:%1"_s).arg(_port);
    }
    [[nodiscard]] int received() const { return _received.load(); }

private:
    static constexpr qsizetype kReadBeforeAnswering = 256 * 1024;

    // On the server's thread.
    void listen(const std::optional<TestCertificate> &certificate)
    {
        if (certificate) {
            auto *server = new QSslServer;
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(certificate->certificate);
            configuration.setPrivateKey(certificate->key);
            server->setSslConfiguration(configuration);
            _server = server;
        } else {
            _server = new QTcpServer;
        }
        QObject::connect(_server, &QTcpServer::pendingConnectionAvailable, _server, [this] {
            while (QTcpSocket *socket = _server->nextPendingConnection()) {
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                read(socket);
            }
        });
        _server->listen(QHostAddress::LocalHost, 0);
        _port = _server->serverPort();
    }

    // On the server's thread.
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = _buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n") || buffer.size() < kReadBeforeAnswering) {
            return;
        }
        ++_received;
        _buffers.remove(socket);
        socket->disconnect();
        if (_busy > 0ms) {
            QMetaObject::invokeMethod(
                &_clientSide,
                [this] {
                    _clientBusy.release();
                    QThread::msleep(static_cast<unsigned long>(_busy.count()));
                },
                Qt::QueuedConnection);
            _clientBusy.tryAcquire(1, 10000);
        }
        socket->write(_answer);
        while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(1000)) {
        }
        // Closed with the upload unread: a reset, not a FIN after the answer.
        socket->abort();
        socket->deleteLater();
    }

    QByteArray _answer;
    bool _tls;
    std::chrono::milliseconds _busy;
    QObject _clientSide;
    QSemaphore _clientBusy;
    QThread _thread;
    QObject _context;
    QTcpServer *_server = nullptr;
    quint16 _port = 0;
    QHash<QTcpSocket *, QByteArray> _buffers;
    std::atomic<int> _received = 0;
};

// Answers the first request with `start` and then a line that never ends, a piece of `filler` every few milliseconds
// for as long as the connection lasts, and every later one with 200 and "{}". Counts the requests.
class EndlessHeadServer final
{
public:
    EndlessHeadServer(QByteArray start, char filler) : _start(std::move(start)), _filler(filler)
    {
        serveOnLoopback(_server, [this](QTcpSocket *socket) { read(socket); });
    }
    Q_DISABLE_COPY_MOVE(EndlessHeadServer)

    [[nodiscard]] QString origin() const { return u"http://127.0.0.1:%1"_s.arg(_server.serverPort()); }
    [[nodiscard]] int received() const { return _received; }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = _buffers[socket];
        buffer += socket->readAll();
        for (qsizetype end = buffer.indexOf("\r\n\r\n"); end >= 0; end = buffer.indexOf("\r\n\r\n")) {
            buffer.remove(0, end + 4);
            if (_received++ > 0) {
                socket->write(kPlainAnswer);
                continue;
            }
            socket->write(_start);
            auto *trickle = new QTimer(socket);
            QObject::connect(trickle, &QTimer::timeout, socket, [this, socket] {
                if (socket->bytesToWrite() < 1024 * 1024) {
                    socket->write(QByteArray(64 * 1024, _filler));
                }
            });
            trickle->start(1);
        }
    }

    QTcpServer _server;
    QByteArray _start;
    char _filler;
    QHash<QTcpSocket *, QByteArray> _buffers;
    int _received = 0;
};

constexpr char kDataErrorRefusal[] = R"({"errors":[{"code":"DataError","additionalInfo":{"count":2,"rows":[3,7]}}]})";

// Answers each request over TLS with 400 and a JSON refusal: once its whole body has arrived, or, with `early`, as
// soon as its head has, reading nothing more and keeping the connection. Counts the requests.
class TlsRefusingServer final
{
public:
    TlsRefusingServer(const TestCertificate &certificate, bool early) : _early(early)
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate.certificate);
        configuration.setPrivateKey(certificate.key);
        _server.setSslConfiguration(configuration);
        serveOnLoopback(_server, [this](QTcpSocket *socket) { read(socket); });
    }
    Q_DISABLE_COPY_MOVE(TlsRefusingServer)

    [[nodiscard]] QString origin() const { return u"https://127.0.0.1:%1"_s.arg(_server.serverPort()); }
    [[nodiscard]] int received() const { return _received; }

private:
    void read(QTcpSocket *socket)
    {
        if (_answered.contains(socket)) {
            return;
        }
        QByteArray &buffer = _buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        if (!_early && buffer.size() < end + 4 + announcedBodyLength(buffer.first(end))) {
            return;
        }
        ++_received;
        _answered.insert(socket);
        _buffers.remove(socket);
        socket->setReadBufferSize(64 * 1024);
        const QByteArray refusal(kDataErrorRefusal);
        socket->write("HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(refusal.size()) + "\r\n\r\n" + refusal);
    }

    QSslServer _server;
    bool _early;
    QHash<QTcpSocket *, QByteArray> _buffers;
    QSet<QTcpSocket *> _answered;
    int _received = 0;
};

enum class Outcome { success, failureOther, decodeError };

// A read goes out on the pooled connections, any other request on a connection of its own that reads its answer while
// it writes: what holds for both is checked for one of each.
const QList<QByteArray> kReadAndWrite{"GET", "POST"};

constexpr qsizetype kBodyPadding = 100 * 1024;

ClientOptions optionsFor(const ScriptedHttpServer &server, HttpLimits limits = kPatientLimits)
{
    return {server.origin() + u"/heli/api"_s, {{"content-type", "application/json"}}, limits, {}};
}

ReplyScript withType(int status, const QByteArray &contentType, const QByteArray &body)
{
    return ReplyScript::text(status, body, contentType);
}

QByteArray appVersionJson(qsizetype padding = 0)
{
    return "{\"version\":\"" + QByteArray(padding, 'v') + "\",\"mustUpdate\":false,\"appDownloadUrl\":\"u\"}";
}

// A body of `count` elements `element` in one array of an AppVersion reply.
QByteArray appVersionWithArray(const QByteArray &element, qsizetype count)
{
    QByteArray body = appVersionJson().chopped(1) + ",\"x\":[";
    body.reserve(body.size() + count * (element.size() + 1) + 2);
    for (qsizetype i = 0; i < count; ++i) {
        body += element + ',';
    }
    body.chop(count > 0 ? 1 : 0);
    return body + "]}";
}

// Answers every request with a 200 JSON body made piece by piece as the client takes it: `start`, then
// `filler` repeated up to `total` bytes in all, so the body is never held whole. With `announce` the head
// gives the length; without it the body ends when the connection closes. With `holdBack` the head is all it
// sends. Counts the body bytes written.
class StreamingServer final : public QObject
{
public:
    StreamingServer(QByteArray start, QByteArray filler, qint64 total, bool announce, bool holdBack = false)
        : _start(std::move(start)), _filler(std::move(filler)), _total(total), _announce(announce), _holdBack(holdBack)
    {
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readHead(socket); });
                connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { writeMore(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    Q_DISABLE_COPY_MOVE(StreamingServer)

    [[nodiscard]] QString origin() const { return u"http://127.0.0.1:%1"_s.arg(_server.serverPort()); }
    [[nodiscard]] qint64 written() const { return _written; }

private:
    static constexpr qint64 kPiece = 64 * 1024;

    void readHead(QTcpSocket *socket)
    {
        _head += socket->readAll();
        if (_answered || !_head.contains("\r\n\r\n")) {
            return;
        }
        _answered = true;
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
        if (_announce) {
            head += "Content-Length: " + QByteArray::number(_total) + "\r\n";
        }
        socket->write(head + "\r\n");
        writeMore(socket);
    }

    void writeMore(QTcpSocket *socket)
    {
        while (_answered && !_holdBack && socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < kPiece && _written < _total) {
            const QByteArray &source = _written < _start.size() ? _start : _filler;
            const qint64 offset = _written < _start.size() ? _written : (_written - _start.size()) % _filler.size();
            const QByteArray piece = source.mid(offset, std::min(kPiece, _total - _written));
            socket->write(piece);
            _written += piece.size();
        }
        if (_written == _total && socket->bytesToWrite() == 0 && !_announce) {
            socket->disconnectFromHost();
        }
    }

    QTcpServer _server;
    QByteArray _start;
    QByteArray _filler;
    qint64 _total;
    bool _announce;
    bool _holdBack;
    QByteArray _head;
    bool _answered = false;
    qint64 _written = 0;
};

template <class T>
Outcome outcomeOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task), kTaskLimit);
        return Outcome::success;
    } catch (const TransportError &error) {
        if (error.kind() != TransportErrorKind::other) {
            qWarning() << "unexpected kind" << error.message();
        }
        return Outcome::failureOther;
    } catch (const JsonTypeError &) {
        return Outcome::decodeError;
    }
}

} // namespace

class TestHttpExchange final : public QObject
{
    Q_OBJECT

private slots:
    void followsDecodeTable_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Outcome>("withRecord");
        QTest::addColumn<Outcome>("withoutRecord");

        QTest::newRow("json object that reads") << QByteArray("application/json; charset=utf-8") << appVersionJson()
                                                << Outcome::success << Outcome::success;
        QTest::newRow("vendor json type")
            << QByteArray("Application/Vnd.Heli+JSON") << appVersionJson() << Outcome::success << Outcome::success;
        QTest::newRow("malformed json") << QByteArray("application/json") << QByteArray("{\"version\":")
                                        << Outcome::failureOther << Outcome::failureOther;
        QTest::newRow("json array") << QByteArray("application/json") << QByteArray("[]") << Outcome::decodeError
                                    << Outcome::success;
        QTest::newRow("json wrong type") << QByteArray("application/json")
                                         << QByteArray("{\"version\":1,\"appDownloadUrl\":\"u\"}")
                                         << Outcome::decodeError << Outcome::success;
        QTest::newRow("json missing key") << QByteArray("application/json") << QByteArray("{\"version\":\"1\"}")
                                          << Outcome::decodeError << Outcome::success;
        QTest::newRow("empty json body") << QByteArray("application/json") << QByteArray() << Outcome::decodeError
                                         << Outcome::success;
        QTest::newRow("empty text body") << QByteArray("text/plain") << QByteArray() << Outcome::decodeError
                                         << Outcome::success;
        QTest::newRow("text body") << QByteArray("text/html") << QByteArray("<html></html>") << Outcome::failureOther
                                   << Outcome::success;
        // Above the worker threshold: the same rows, decoded off the UI thread.
        QTest::newRow("large object that reads")
            << QByteArray("application/json") << appVersionJson(400 * 1024) << Outcome::success << Outcome::success;
        QTest::newRow("large malformed json") << QByteArray("application/json") << appVersionJson(400 * 1024).chopped(2)
                                              << Outcome::failureOther << Outcome::failureOther;
        QTest::newRow("large object that does not read")
            << QByteArray("application/json") << QByteArray("{\"version\":\"" + QByteArray(400 * 1024, 'v') + "\"}")
            << Outcome::decodeError << Outcome::success;
        // Refused before parsing, since parsing them would take far more memory than their size.
        QTest::newRow("more objects than a reply may hold")
            << QByteArray("application/json") << appVersionWithArray("{}", kMaxReplyContainers) << Outcome::decodeError
            << Outcome::decodeError;
        QTest::newRow("more values than a reply may hold")
            << QByteArray("application/json") << appVersionWithArray("0", kMaxReplyValues) << Outcome::decodeError
            << Outcome::decodeError;
    }
    void followsDecodeTable()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(Outcome, withRecord);
        QFETCH(Outcome, withoutRecord);
        ScriptedHttpServer server;
        server.setDefault(withType(200, contentType, body));
        HttpClient client(optionsFor(server));

        QCOMPARE(outcomeOf(client.fetch<AppVersion>({.path = u"/v1/version"_s})), withRecord);
        QCOMPARE(outcomeOf(client.send({.method = "DELETE", .path = u"/v1/x"_s})), withoutRecord);
    }

    void decodesReplyRecord()
    {
        ScriptedHttpServer server;
        server.enqueue(ReplyScript::json(200, appVersionJson()));
        HttpClient client(optionsFor(server));
        const AppVersion version = awaitTask(client.fetch<AppVersion>({.path = u"/v1/version"_s}), kTaskLimit);
        QCOMPARE(version, (AppVersion{.version = {}, .mustUpdate = false, .appDownloadUrl = u"u"_s}));
        QCOMPARE(server.requests().at(0).path, QByteArray("/heli/api/v1/version"));
    }

    // Counted before parsing: the counts must not be fooled by brackets and quotes inside strings.
    void countsRepliesBeforeParsing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("refused");

        // Opening, repeated piece, closing.
        const auto body = [](const char *open, const char *piece, qsizetype count, const char *close) -> QByteArray {
            return QByteArray(open) + QByteArray(piece).repeated(count) + QByteArray(close);
        };
        // The outer array counts as one object or array, and as one value.
        // Objects of 16 bytes, as many as the body's size allows.
        QTest::newRow("objects at the limit")
            << body("[", R"({"k":"1234567"},)", kMaxReplyContainers - 2, "{}]") << false;
        QTest::newRow("objects beyond the limit")
            << body("[", R"({"k":"1234567"},)", kMaxReplyContainers - 1, "{}]") << true;
        // Empty objects beyond what the body's size allows: 300 KB of them once decoded into about 99 MiB.
        QTest::newRow("a small body of empty objects") << body("[", "{},", 1020, "{}]") << false;
        QTest::newRow("more empty objects than the size allows") << body("[", "{},", 100000, "{}]") << true;
        QTest::newRow("one object beyond the limit in the last bytes")
            << body("[", R"({"k":"1234567"},)", kMaxReplyContainers - 2, "[{}]]") << true;
        QTest::newRow("values at the limit") << body("[", "0,", kMaxReplyValues - 1, "0]") << false;
        QTest::newRow("values beyond the limit") << body("[", "0,", kMaxReplyValues, "0]") << true;
        QTest::newRow("brackets and commas inside a string") << body("[\"", "[{,", kMaxReplyValues, "\"]") << false;
        QTest::newRow("escaped quote keeps the string open")
            << body("[\"\\\"", "[", kMaxReplyContainers, "\"]") << false;
        QTest::newRow("escaped backslash ends the string")
            << body("[\"\\\\\",", "[],", kMaxReplyContainers, "0]") << true;
        QTest::newRow("escaped backslash then escaped quote keep the string open")
            << body("[", "\"\\\\\\\"{\",", kMaxReplyContainers, "0]") << false;
        QTest::newRow("objects beyond the limit after a long string")
            << body("[\"", "x", kMaxReplyValues, "\",") + body("", "{},", kMaxReplyContainers, "0]") << true;
    }
    void countsRepliesBeforeParsing()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, refused);
        bool thrown = false;
        try {
            checkJsonCounts(body);
        } catch (const JsonTypeError &) {
            thrown = true;
        }
        QCOMPARE(thrown, refused);
    }

    // A list beyond the record kernel's element limit fails as the decode error that names its field.
    void refusesListBeyondElementLimit()
    {
        QByteArray body =
            R"({"fileType":1,"fileIds":[)" + QByteArray(R"("a",)").repeated(kMaxListElements) + R"("a"]})";
        ScriptedHttpServer server;
        server.enqueue(ReplyScript::json(200, body));
        HttpClient client(optionsFor(server));
        try {
            awaitTask(client.fetch<FileIds>({.method = "POST", .path = u"/v1/rendezvous-points/file/upload"_s}),
                      kTaskLimit);
            QFAIL("the list was decoded");
        } catch (const JsonTypeError &error) {
            QVERIFY(error.typeName() == "FileIds");
            QVERIFY(error.key() == "fileIds");
        }
    }

    // The client's limit and a call's own limit, at the limit and one byte beyond, with the length given
    // in the head and without it.
    void limitsBodySize_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("announce");
        QTest::addColumn<qsizetype>("clientLimit");
        QTest::addColumn<qsizetype>("callLimit"); // 0: the client's
        QTest::addColumn<Outcome>("outcome");

        const qsizetype size = appVersionJson(kBodyPadding).size();
        for (const QByteArray &method : kReadAndWrite) {
            for (const bool announce : {true, false}) {
                const char *how = announce ? "length in the head" : "length unknown";
                const char *m = method.constData();
                QTest::addRow("%s at the client's limit, %s", m, how)
                    << method << announce << size << qsizetype(0) << Outcome::success;
                QTest::addRow("%s beyond the client's limit, %s", m, how)
                    << method << announce << size - 1 << qsizetype(0) << Outcome::decodeError;
                QTest::addRow("%s a call allows more, %s", m, how)
                    << method << announce << size - 1 << size << Outcome::success;
                QTest::addRow("%s a call allows less, %s", m, how)
                    << method << announce << kDefaultReplyBodyLimit << size - 1 << Outcome::decodeError;
            }
        }
    }
    void limitsBodySize()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, announce);
        QFETCH(qsizetype, clientLimit);
        QFETCH(qsizetype, callLimit);
        QFETCH(Outcome, outcome);
        const QByteArray body = appVersionJson(kBodyPadding);
        StreamingServer server(body, {}, body.size(), announce);
        HttpClient client({server.origin(), {}, kPatientLimits, {}, clientLimit});
        HttpRequest request{.method = method, .path = u"/v1/version"_s};
        if (callLimit > 0) {
            request.replyLimits = ReplyLimits{.bytes = callLimit};
        }
        QCOMPARE(outcomeOf(client.fetch<AppVersion>(std::move(request))), outcome);
    }

    // A body far beyond the limit ends the exchange while it arrives, or as soon as the head gives its
    // length: the client stops reading and keeps nothing of it, so the server cannot write it all.
    void stopsReadingBodyBeyondLimit_data()
    {
        QTest::addColumn<bool>("announce");
        QTest::addColumn<bool>("holdBack");

        QTest::newRow("length in the head") << true << false;
        QTest::newRow("length in the head, body held back") << true << true;
        QTest::newRow("length unknown") << false << false;
    }
    void stopsReadingBodyBeyondLimit()
    {
        QFETCH(bool, announce);
        QFETCH(bool, holdBack);
        constexpr qint64 kStreamed = 64 * 1024 * 1024;
        constexpr qsizetype kLimit = 1024 * 1024;
        StreamingServer server(R"({"rendezvousPoints":[)", "{},", kStreamed, announce, holdBack);
        HttpClient client({server.origin(), {}, kPatientLimits, {}, kLimit});
        try {
            awaitTask(client.send({.path = u"/v1/rendezvous-points/diff"_s}), kTaskLimit);
            QFAIL("the body was taken");
        } catch (const JsonTypeError &error) {
            QVERIFY2(QByteArray(error.what()).contains(QByteArray(QByteArray::number(kLimit) + " bytes")),
                     error.what());
        } catch (const TransportError &error) {
            QFAIL(qPrintable(error.message()));
        }
        QVERIFY2(server.written() < kStreamed / 4, QByteArray::number(server.written()).constData());
    }

    // Errors keep the reply's body, at most its first MiB cut between two characters.
    void keepsErrorBodies_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("keptAsJson");
        QTest::addColumn<qsizetype>("keptBytes"); // of a body kept as text; -1: all of it
        QTest::addColumn<TransportErrorKind>("kind");

        const QByteArray large = "{\"a\":\"" + QByteArray(3 * kKeptReplyBodyBytes, 'x');
        for (const QByteArray &method : kReadAndWrite) {
            const char *m = method.constData();
            QTest::addRow("%s 404 json", m) << method << 404 << QByteArray("application/json")
                                            << QByteArray("{\"errors\":[{\"code\":\"UserAlreadyExists\"}]}") << true
                                            << qsizetype(-1) << TransportErrorKind::badResponse;
            QTest::addRow("%s 500 html", m) << method << 500 << QByteArray("text/html") << QByteArray("<h1>oops</h1>")
                                            << false << qsizetype(-1) << TransportErrorKind::badResponse;
            QTest::addRow("%s 400 malformed json", m)
                << method << 400 << QByteArray("application/json") << QByteArray("{\"errors\":") << false
                << qsizetype(-1) << TransportErrorKind::badResponse;
            QTest::addRow("%s large malformed 2xx json", m)
                << method << 200 << QByteArray("application/json") << large << false << kKeptReplyBodyBytes
                << TransportErrorKind::other;
            QTest::addRow("%s large error body", m) << method << 500 << QByteArray("text/plain") << large << false
                                                    << kKeptReplyBodyBytes << TransportErrorKind::badResponse;
            // Three bytes a character: the last whole character ends one byte before the limit.
            QTest::addRow("%s large error body in three-byte characters", m)
                << method << 500 << QByteArray("text/plain; charset=utf-8")
                << u"あ"_s.repeated(kKeptReplyBodyBytes).toUtf8() << false << kKeptReplyBodyBytes - 1
                << TransportErrorKind::badResponse;
        }
    }
    void keepsErrorBodies()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, keptAsJson);
        QFETCH(qsizetype, keptBytes);
        QFETCH(TransportErrorKind, kind);
        ScriptedHttpServer server;
        server.enqueue(withType(status, contentType, body));
        HttpClient client(optionsFor(server));

        const auto error = failureOf(client.fetch<AppVersion>({.method = method, .path = u"/v1/version"_s}));
        QVERIFY(error);
        QCOMPARE(error->kind(), kind);
        QVERIFY(error->reply());
        QCOMPARE(error->reply()->statusCode, status);
        QCOMPARE(error->reply()->headers.value("content-type"), contentType);
        if (keptAsJson) {
            QVERIFY(std::holds_alternative<QJsonValue>(error->reply()->body));
            const QJsonValue json = std::get<QJsonValue>(error->reply()->body);
            QCOMPARE(json[u"errors"][0][u"code"].toString(), u"UserAlreadyExists"_s);
        } else {
            QCOMPARE(std::get<QString>(error->reply()->body),
                     QString::fromUtf8(keptBytes < 0 ? body : body.first(keptBytes)));
        }
        QVERIFY(error->request());
        QCOMPARE(error->request()->url, server.url(u"/heli/api/v1/version"_s));
        QCOMPARE(error->request()->limits, kPatientLimits);
    }

    void mapsBrokenConnections_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<ReplyScript>("script");

        ReplyScript immediateClose;
        immediateClose.closeImmediately = true;
        ReplyScript closeMidBody = ReplyScript::json(200, appVersionJson());
        closeMidBody.closeAfterBytes = 10;
        for (const QByteArray &method : kReadAndWrite) {
            QTest::addRow("%s closed right after the request", method.constData()) << method << immediateClose;
            QTest::addRow("%s closed in the middle of the body", method.constData()) << method << closeMidBody;
        }
    }
    void mapsBrokenConnections()
    {
        QFETCH(QByteArray, method);
        QFETCH(ReplyScript, script);
        ScriptedHttpServer server;
        server.setDefault(script); // the manager resends a read whose connection closed before any reply
        HttpClient client(optionsFor(server));
        const auto error = failureOf(client.fetch<AppVersion>({.method = method, .path = u"/v1/version"_s}));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::connectionError);
    }

    // A read whose answer's head, or a chunk-size line, never ends fails at its limit, and the server keeps sending
    // it on that connection: the reads after it on the same client go out on connections of their own and succeed.
    void aReadAfterAnEndlessHeadSucceeds_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<char>("filler");

        QTest::newRow("header line") << QByteArray("HTTP/1.1 200 OK\r\nX-Endless: ") << 'a';
        QTest::newRow("chunk-size line")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n")
            << '0';
    }
    void aReadAfterAnEndlessHeadSucceeds()
    {
        QFETCH(QByteArray, start);
        QFETCH(char, filler);
        EndlessHeadServer server(start, filler);
        HttpClient client({server.origin(), {}, kShortLimits, {}});
        QVERIFY(failureOf(client.fetch<AppVersion>({.path = u"/v1/version"_s})));
        for (int read = 1; read <= 4; ++read) {
            const auto error = failureOf(client.send({.path = u"/v1/version"_s}));
            QVERIFY2(!error, qPrintable(u"read %1: "_s.arg(read) + (error ? error->message() : QString())));
        }
        QCOMPARE(server.received(), 5);
    }

    // A read queued behind the manager's connections to its host waits as long as they move bytes, however long
    // their transfers take; behind connections that are stuck it fails at its limits, as a read that never got a
    // connection.
    void aQueuedReadWaitsWhileItsHostMoves_data()
    {
        QTest::addColumn<bool>("moving");
        QTest::newRow("behind transfers that move") << true;
        QTest::newRow("behind transfers that are stuck") << false;
    }
    void aQueuedReadWaitsWhileItsHostMoves()
    {
        QFETCH(bool, moving);
        constexpr int kConnections = 6; // Qt's connections to one host
        constexpr HttpLimits kLimits{300ms, 300ms, 300ms};
        const QByteArray body = appVersionJson(100);
        ReplyScript script = ReplyScript::json(200, body);
        if (moving) {
            // Twenty pieces 60 ms apart: a transfer takes longer than a queued read's limits (three times 300 ms), and
            // is never idle for as long as the receive limit.
            script.pause = ReplyScript::Pause{body.size() / 20, 60ms, true};
        } else {
            script.stall = true;
        }
        ScriptedHttpServer server;
        server.setDefault(script);
        HttpClient client(optionsFor(server, kLimits));
        const CancellationToken token;
        std::vector<QCoro::Task<AppVersion>> ahead;
        for (int read = 0; read < kConnections; ++read) {
            // Stuck ones wait without limits until they are cancelled.
            ahead.push_back(client.fetch<AppVersion>(
                {.path = u"/v1/version"_s, .limits = moving ? kLimits : HttpLimits{}, .cancelToken = token}));
        }
        std::vector<QCoro::Task<AppVersion>> behind;
        for (int read = 0; read < 2; ++read) {
            behind.push_back(client.fetch<AppVersion>({.path = u"/v1/version"_s}));
        }

        // Every read ends before any check, so that a failed check leaves none running.
        const auto kindsOf = [](std::vector<QCoro::Task<AppVersion>> &reads) {
            QList<std::optional<TransportErrorKind>> kinds;
            for (QCoro::Task<AppVersion> &read : reads) {
                const auto error = failureOf(std::move(read));
                kinds.append(error ? std::optional(error->kind()) : std::nullopt);
            }
            return kinds;
        };
        const auto behindKinds = kindsOf(behind);
        token.cancel();
        const auto aheadKinds = kindsOf(ahead);
        using Kinds = QList<std::optional<TransportErrorKind>>;
        const std::optional<TransportErrorKind> none;
        QCOMPARE(behindKinds, Kinds(qsizetype(behind.size()), moving ? none : TransportErrorKind::queueTimeout));
        QCOMPARE(aheadKinds, Kinds(qsizetype(ahead.size()), moving ? none : TransportErrorKind::cancelled));
    }

    void mapsRefusedConnection()
    {
        HttpClient client({u"http://127.0.0.1:%1"_s.arg(closedPort()), {}, kShortLimits, {}});
        for (const QByteArray &method : kReadAndWrite) {
            const auto error = failureOf(client.send({.method = method, .path = u"/x"_s}));
            QVERIFY2(error, method.constData());
            QCOMPARE(error->kind(), TransportErrorKind::connectionError);
            QVERIFY(!error->reply());
        }
    }

    void timesOutWaitingForReply_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<ReplyScript>("script");

        ReplyScript stall;
        stall.stall = true;
        ReplyScript late = ReplyScript::json(200, appVersionJson());
        late.delayBeforeHeaders = 2s;
        ReplyScript pause = ReplyScript::json(200, appVersionJson());
        pause.pause = ReplyScript::Pause{10, 2s, false};
        for (const QByteArray &method : kReadAndWrite) {
            const char *m = method.constData();
            QTest::addRow("%s stall before the headers", m) << method << stall;
            QTest::addRow("%s headers later than the limit", m) << method << late;
            QTest::addRow("%s pause in the body beyond the limit", m) << method << pause;
        }
    }
    void timesOutWaitingForReply()
    {
        QFETCH(QByteArray, method);
        QFETCH(ReplyScript, script);
        ScriptedHttpServer server;
        server.enqueue(script);
        HttpClient client(optionsFor(server, kShortLimits));
        const auto error = failureOf(client.fetch<AppVersion>({.method = method, .path = u"/v1/version"_s}));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::receiveTimeout);
    }

    // The receive limit is an idle limit: a slow body whose pauses stay short may take any time.
    void acceptsTrickleBelowIdleLimit()
    {
        ScriptedHttpServer server;
        const QByteArray body = appVersionJson(100);
        ReplyScript trickle = ReplyScript::json(200, body);
        trickle.pause = ReplyScript::Pause{body.size() / 50, 60ms, true};
        server.enqueue(trickle);
        HttpClient client(optionsFor(server, {300ms, 300ms, 300ms}));
        // Fifty pauses of 60 ms: ten times the 300 ms limit in all.
        const AppVersion version = awaitTask(client.fetch<AppVersion>({.path = u"/v1/version"_s}), kTaskLimit);
        QCOMPARE(version.version.size(), 100);
    }

    void timesOutSendingToServerThatStopsReading()
    {
        ScriptedHttpServer server;
        ReplyScript deaf;
        deaf.stopReadingBody = true;
        server.enqueue(deaf);
        HttpClient client(optionsFor(server, kShortLimits));
        const auto error = failureOf(client.send(
            {.method = "POST", .path = u"/v1/upload"_s, .body = HttpBody::jsonBytes(QByteArray(32 << 20, 'a'))}));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::sendTimeout);
    }

    void timesOutConnecting()
    {
        BlackholeListener blackhole;
        HttpClient client({u"http://127.0.0.1:%1"_s.arg(blackhole.port()), {}, kShortLimits, {}});
        for (const QByteArray &method : kReadAndWrite) {
            const auto error = failureOf(client.send({.method = method, .path = u"/x"_s}));
            QVERIFY2(error, method.constData());
            QCOMPARE(error->kind(), TransportErrorKind::connectTimeout);
        }
    }

    // Certificate checks are never relaxed: a self-signed server certificate fails the exchange.
    void refusesSelfSignedCertificate()
    {
        QTemporaryDir folder;
        const std::optional<TestCertificate> certificate = makeCertificate(folder);
        QVERIFY(certificate);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate->certificate);
        configuration.setPrivateKey(certificate->key);
        QSslServer tlsServer;
        tlsServer.setSslConfiguration(configuration);
        QVERIFY(tlsServer.listen(QHostAddress::LocalHost, 0));

        HttpClient client({u"https://127.0.0.1:%1"_s.arg(tlsServer.serverPort()), {}, {2s, 2s, 2s}, {}});
        for (const QByteArray &method : kReadAndWrite) {
            const auto error = failureOf(client.send({.method = method, .path = u"/x"_s}));
            QVERIFY2(error, method.constData());
            QCOMPARE(error->kind(), TransportErrorKind::badCertificate);
        }
    }

    // A write goes over TLS as to the servers: its answer after the whole body, and its answer by the head, before the
    // body could go, the connection kept. Only the certificate of the test's own server is trusted in addition.
    void writesOverTls_data()
    {
        QTest::addColumn<bool>("early");
        QTest::newRow("answered after the body") << false;
        QTest::newRow("answered before the body") << true;
    }
    void writesOverTls()
    {
        QFETCH(bool, early);
        QTemporaryDir folder;
        const std::optional<TestCertificate> certificate = makeCertificate(folder);
        QVERIFY(certificate);
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificate(certificate->certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        const auto restore = qScopeGuard([before] { QSslConfiguration::setDefaultConfiguration(before); });
        TlsRefusingServer server(*certificate, early);
        HttpClient client({server.origin(), {{"content-type", "application/json"}}, {10s, 1h, 10s}, {}});
        // Beyond the kernel's buffers when the server stops reading at the head.
        const QByteArray upload(early ? 32 << 20 : 256 * 1024, 'z');

        const auto error = failureOf(client.send(
            {.method = "POST", .path = u"/v1/rendezvous-points/bulk-upload"_s, .body = HttpBody::jsonBytes(upload)}));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::badResponse);
        QCOMPARE(error->statusCode(), 400);
        QCOMPARE(std::get<QJsonValue>(error->reply()->body),
                 QJsonValue(QJsonDocument::fromJson(kDataErrorRefusal).object()));
        QCOMPARE(server.received(), 1);
    }

    void cancelsBeforeStartWithoutConnecting()
    {
        ScriptedHttpServer server;
        HttpClient client(optionsFor(server));
        const CancellationToken token;
        token.cancel();
        const auto error = failureOf(client.send({.path = u"/x"_s, .cancelToken = token}));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::cancelled);
        QTest::qWait(50);
        QCOMPARE(server.connectionCount(), 0);
    }

    void cancelsEveryExchangeOfToken()
    {
        ScriptedHttpServer server;
        ReplyScript slowBody = ReplyScript::json(200, appVersionJson());
        slowBody.pause = ReplyScript::Pause{10, 5s, false};
        server.setDefault(slowBody);
        HttpClient client({server.origin(), {}, {}, {}}); // no limits: only the cancel can end these
        const CancellationToken token;
        QTimer::singleShot(200ms, [token] { token.cancel(); });
        auto first = client.fetch<AppVersion>({.path = u"/a"_s, .cancelToken = token});
        auto second = client.fetch<AppVersion>({.path = u"/b"_s, .cancelToken = token});
        auto write = client.fetch<AppVersion>({.method = "POST", .path = u"/c"_s, .cancelToken = token});
        const auto firstError = failureOf(std::move(first));
        const auto secondError = failureOf(std::move(second));
        const auto writeError = failureOf(std::move(write));
        QVERIFY(firstError && secondError && writeError);
        QCOMPARE(firstError->kind(), TransportErrorKind::cancelled);
        QCOMPARE(secondError->kind(), TransportErrorKind::cancelled);
        QCOMPARE(writeError->kind(), TransportErrorKind::cancelled);
        QVERIFY(token.isCancelled());
    }

    void sendsMultipartForm()
    {
        QTemporaryDir folder;
        const QString path = writeFile(folder, u"photo.jpg"_s, "JPEGDATA");
        QVERIFY(!path.isEmpty());
        ScriptedHttpServer server;
        HttpClient client(optionsFor(server));

        awaitTask(client.send({.method = "POST",
                               .path = u"/v1/rendezvous-points/file/upload"_s,
                               .body = HttpBody::multipart({MultipartPart::file(u"files"_s, path),
                                                            MultipartPart::field(u"fileType"_s, u"3"_s)})}),
                  kTaskLimit);
        const HttpRequestRecord &request = server.requests().at(0);
        QVERIFY(request.header("content-type")->startsWith("multipart/form-data; boundary="));
        QCOMPARE(request.parts.size(), 2);
        QCOMPARE(request.parts.at(0).name, QByteArray("files"));
        QCOMPARE(request.parts.at(0).fileName, QByteArray("photo.jpg"));
        QCOMPARE(request.parts.at(0).contentType, QByteArray("image/jpeg"));
        QCOMPARE(request.parts.at(0).body, QByteArray("JPEGDATA"));
        QCOMPARE(request.parts.at(1).name, QByteArray("fileType"));
        QVERIFY(!request.parts.at(1).fileName);
        QCOMPARE(request.parts.at(1).body, QByteArray("3"));
    }

    // A connection that closes after the server read the whole request, before any reply: a request that is not
    // a read reaches the server once and fails as a dropped connection (Qt would send it again, rewinding its
    // body); the client's next request goes out as usual.
    void aRequestThatIsNotAReadGoesOutOnce_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("body"); // "json", "multipart" or none

        QTest::newRow("POST") << QByteArray("POST") << u"json"_s;
        QTest::newRow("PATCH") << QByteArray("PATCH") << u"json"_s;
        QTest::newRow("DELETE") << QByteArray("DELETE") << QString();
        QTest::newRow("multipart POST") << QByteArray("POST") << u"multipart"_s;
    }
    void aRequestThatIsNotAReadGoesOutOnce()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, body);
        QTemporaryDir folder;
        const QString path = writeFile(folder, u"points.zip"_s, QByteArray(64 * 1024, 'z'));
        QVERIFY(!path.isEmpty());
        DroppingServer server(1);
        HttpClient client({server.origin(), {{"content-type", "application/json"}}, kPatientLimits, {}});
        const auto request = [&] {
            HttpRequest made{.method = method, .path = u"/v1/rendezvous-points"_s};
            if (body == u"json"_s) {
                made.body = HttpBody::jsonBytes(R"({"rendezvousPointName":"北広場"})");
            } else if (body == u"multipart"_s) {
                made.body = HttpBody::multipart(
                    {MultipartPart::file(u"rendezvousPointZip"_s, path), MultipartPart::field(u"userId"_s, u"u1"_s)});
            }
            return made;
        };

        const auto error = failureOf(client.send(request()));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::connectionError);
        QTest::qWait(100);
        QCOMPARE(server.received(), 1);

        awaitTask(client.send(request()), kTaskLimit);
        QCOMPARE(server.received(), 2);
    }

    // A save sent while the server closes its idle kept-alive connection, before the client has heard of the close:
    // a save sent at any moment around the close reaches the server once and succeeds.
    void aWriteNeverCrossesAnIdleConnectionsClose()
    {
        constexpr auto kDelay = 80ms;
        constexpr auto kIdle = 1000ms;
        SlowLinkServer server(kDelay, kIdle);
        // One client each, so that each save meets its own idle connection; the close reaches the client kIdle after
        // the read's reply, and a save sent within two delays before that arrives after it.
        std::vector<std::unique_ptr<HttpClient>> clients;
        std::vector<QCoro::Task<bool>> saves;
        QStringList paths;
        for (auto after = kIdle - 3 * kDelay; after <= kIdle + kDelay; after += 20ms) {
            paths << u"/save/%1"_s.arg(after.count());
            clients.push_back(std::make_unique<HttpClient>(
                ClientOptions{server.origin(), {{"content-type", "application/json"}}, kPatientLimits, {}}));
            saves.push_back(readThenSave(*clients.back(), paths.back(), after));
        }
        QStringList failed;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (!awaitTask(std::move(saves.at(i)), kTaskLimit)) {
                failed << paths.at(i);
            }
        }
        QTest::qWait(2 * kDelay.count());
        QStringList notOnce;
        for (const QString &path : paths) {
            if (server.received(path.toUtf8()) != 1) {
                notOnce << path;
            }
        }
        QCOMPARE(failed, QStringList());
        QCOMPARE(notOnce, QStringList());
    }

    // A form's files are closed when its exchange ends, answered or dropped, before the caller resumes: the caller
    // may remove them at once (Windows refuses to remove an open file).
    void aFormsFilesCloseWhenItsExchangeEnds_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("answered") << true;
        QTest::newRow("dropped") << false;
    }
    void aFormsFilesCloseWhenItsExchangeEnds()
    {
#ifndef Q_OS_LINUX
        QSKIP("reads this process's open files from /proc");
#endif
        QFETCH(bool, answered);
        QTemporaryDir folder;
        const QString path = writeFile(folder, u"RP.csv"_s, "a,b\r\n1,2");
        QVERIFY(!path.isEmpty());
        DroppingServer server(answered ? 0 : 1);
        HttpClient client({server.origin(), {{"content-type", "application/json"}}, kPatientLimits, {}});
        QVERIFY(!awaitTask(fileOpenAfterSending(client, path), kTaskLimit));
        QCOMPARE(server.received(), 1);
    }

    // A write's answer read in each framing an HTTP/1.1 server may give it. The server keeps the connection open
    // unless the body runs to its close: the answer ends where its framing says, not at a close.
    void readsAWritesAnswerInEveryFraming_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("status"); // 0: the answer cannot be read, the exchange fails as `other`
        QTest::addColumn<QByteArray>("body");

        const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        const QByteArray body = R"({"version":"1.2"})";
        QTest::newRow("length in the head") << ok + "Content-Length: 17\r\n\r\n" + body << false << 200 << body;
        QTest::newRow("chunks with an extension and a trailer")
            << ok + "Transfer-Encoding: chunked\r\n\r\n4;note=x\r\n{\"ve\r\nD\r\nrsion\":\"1.2\"}\r\n0\r\nX-Sum: "
                    "1\r\n\r\n"
            << false << 200 << body;
        QTest::newRow("until the connection closes") << ok + "\r\n" + body << true << 200 << body;
        QTest::newRow("after an interim 100 Continue")
            << "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 17\r\n\r\n" + body << false << 200 << body;
        QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << 204 << QByteArray();
        QTest::newRow("a chunk longer than its size")
            << ok + "Transfer-Encoding: chunked\r\n\r\n4\r\n{\"version\":\"1.2\"}\r\n0\r\n\r\n"
            << false << 0 << QByteArray();
        QTest::newRow("no status line") << QByteArray("HTTP/1.1 OK\r\n\r\n") << false << 0 << QByteArray();
    }
    void readsAWritesAnswerInEveryFraming()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, closes);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        DroppingServer server(0, answer, closes);
        HttpClient client({server.origin(), {{"content-type", "application/json"}}, kPatientLimits, {}});
        QCoro::Task<RawReply> exchange =
            client.exchange({.method = "POST", .path = u"/v1/flight-memos"_s, .body = HttpBody::jsonBytes("{}")});
        if (status == 0) {
            const auto error = failureOf(std::move(exchange));
            QVERIFY(error);
            QCOMPARE(error->kind(), TransportErrorKind::other);
            return;
        }
        const RawReply reply = awaitTask(std::move(exchange), kTaskLimit);
        QCOMPARE(reply.statusCode, status);
        QCOMPARE(reply.body, body);
        QCOMPARE(server.received(), 1);
    }

    // A server that refuses an upload by its head answers before it has read the body, then closes the connection or
    // keeps it open without reading on. The refusal is the exchange's answer as soon as it has arrived: not a dropped
    // connection, nor a wait for the send limit. The upload went out once.
    void anAnswerBeforeTheUploadEndsIsTheAnswer_data()
    {
        QTest::addColumn<bool>("form"); // a form with a file, else a JSON body
        QTest::addColumn<bool>("keepOpen");

        for (const bool form : {false, true}) {
            const char *body = form ? "form with a file" : "JSON body";
            QTest::addRow("%s, then the server closes", body) << form << false;
            QTest::addRow("%s, the server keeps the connection", body) << form << true;
        }
    }
    void anAnswerBeforeTheUploadEndsIsTheAnswer()
    {
        QFETCH(bool, form);
        QFETCH(bool, keepOpen);
        // Far more than the kernel's buffers take, so the upload cannot end before the answer.
        const QByteArray upload(32 << 20, 'z');
        QTemporaryDir folder;
        const QString path = writeFile(folder, u"RP.zip"_s, upload);
        QVERIFY(!path.isEmpty());
        const QByteArray refusal(kDataErrorRefusal);
        ScriptedHttpServer server;
        ReplyScript early = ReplyScript::json(400, refusal);
        early.answerBeforeBody =
            keepOpen ? ReplyScript::AfterEarlyAnswer::keepOpen : ReplyScript::AfterEarlyAnswer::close;
        server.enqueue(early);
        // A send limit far beyond the test's own: only the answer ends the exchange in time.
        HttpClient client(optionsFor(server, {10s, 1h, 10s}));
        HttpRequest request{.method = "POST", .path = u"/v1/rendezvous-points/bulk-upload"_s};
        request.body = form ? HttpBody::multipart({MultipartPart::file(u"rendezvousPointZip"_s, path)})
                            : HttpBody::jsonBytes(upload);

        const auto error = failureOf(client.send(std::move(request)));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::badResponse);
        QCOMPARE(error->statusCode(), 400);
        QVERIFY(std::holds_alternative<QJsonValue>(error->reply()->body));
        QCOMPARE(std::get<QJsonValue>(error->reply()->body), QJsonValue(QJsonDocument::fromJson(refusal).object()));
        // A resend would have reached the server by now.
        QTest::qWait(100);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.connectionCount(), 1);
    }

    // A server that answers an upload by its head and then closes at once, the upload unread, resets the connection,
    // often before the client has taken the answer its kernel already holds: the answer is read whole every time,
    // plain and over TLS, with the client's thread idle or busy as the answer and the reset arrive, and the upload
    // went out once. Only an answer cut short is a broken connection. The close races the client's reads and writes,
    // so each case runs many times.
    void anAnswerBeforeAResetIsTheAnswer_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("status"); // 0: a broken connection
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("body"); // as read from the answer

        const auto answer = [](const char *statusLine, const char *fields, const QByteArray &body) -> QByteArray {
            return QByteArray(statusLine) + "\r\n" + fields + "Content-Length: " + QByteArray::number(body.size()) +
                   "\r\n\r\n" + body;
        };
        const QByteArray shortRefusal = "{\"errors\":[{\"code\":\"TooLarge\"}]}";
        const QByteArray longRefusal = "{\"errors\":[{\"code\":\"" + QByteArray(64 * 1024, 'x') + "\"}]}";
        const char *text = "Content-Type: text/plain\r\n";
        const char *json = "Content-Type: application/json\r\n";
        for (const bool tls : {false, true}) {
            for (const bool busy : {false, true}) {
                const char *over = tls ? "TLS" : "plain";
                const char *client = busy ? "client busy" : "client idle";
                QTest::addRow("%s, %s, 400 of 110 bytes", over, client)
                    << tls << busy << 400 << answer("HTTP/1.1 400 Bad Request", text, shortRefusal) << shortRefusal;
                QTest::addRow("%s, %s, 400 of 64 KiB", over, client)
                    << tls << busy << 400 << answer("HTTP/1.1 400 Bad Request", text, longRefusal) << longRefusal;
                QTest::addRow("%s, %s, 413 with Connection: close", over, client)
                    << tls << busy << 413
                    << answer("HTTP/1.1 413 Payload Too Large", "Connection: close\r\nContent-Type: text/plain\r\n",
                              shortRefusal)
                    << shortRefusal;
                QTest::addRow("%s, %s, 200", over, client)
                    << tls << busy << 200 << answer("HTTP/1.1 200 OK", json, "{}") << QByteArray("{}");
                QTest::addRow("%s, %s, chunked 200", over, client)
                    << tls << busy << 200
                    << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Transfer-Encoding: chunked\r\n\r\n1\r\n{\r\n1\r\n}\r\n0\r\n\r\n")
                    << QByteArray("{}");
                // The head announces more than comes.
                const QByteArray cut = answer("HTTP/1.1 200 OK", text, QByteArray(4096, 'y')).chopped(3096);
                QTest::addRow("%s, %s, cut short", over, client) << tls << busy << 0 << cut << QByteArray();
            }
        }
    }
    void anAnswerBeforeAResetIsTheAnswer()
    {
        QFETCH(bool, tls);
        QFETCH(bool, busy);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, body);
        constexpr int kRepeats = 20;
        QTemporaryDir folder;
        std::optional<TestCertificate> certificate;
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        const auto restore = qScopeGuard([before] { QSslConfiguration::setDefaultConfiguration(before); });
        if (tls) {
            certificate = makeCertificate(folder);
            QVERIFY(certificate);
            QSslConfiguration trusting = before;
            trusting.addCaCertificate(certificate->certificate);
            QSslConfiguration::setDefaultConfiguration(trusting);
        }
        ResettingServer server(answer, certificate, busy ? 100ms : 0ms);
        HttpClient client({server.origin(), {}, {10s, 1h, 10s}, {}});
        // Beyond the kernel's buffers: the upload cannot end before the answer.
        const QByteArray upload(16 << 20, 'z');

        QStringList lost;
        for (int round = 1; round <= kRepeats; ++round) {
            std::optional<TransportError> error;
            std::optional<RawReply> reply;
            try {
                reply = awaitTask(
                    client.exchange({.method = "POST", .path = u"/v1/upload"_s, .body = HttpBody::jsonBytes(upload)}),
                    kTaskLimit);
            } catch (const TransportError &failure) {
                error = failure;
            }
            const bool whole = status == 200 ? reply && reply->statusCode == 200 && reply->body == body
                               : status == 0 ? error && error->kind() == TransportErrorKind::connectionError
                                             : error && error->kind() == TransportErrorKind::badResponse &&
                                                   error->statusCode() == status && error->reply() &&
                                                   std::get<QString>(error->reply()->body) == QString::fromUtf8(body);
            if (!whole) {
                lost << u"round %1: %2"_s.arg(round).arg(error ? error->message()
                                                               : u"status %1"_s.arg(reply->statusCode));
            }
        }
        QVERIFY2(lost.isEmpty(), qPrintable(u"%1 of %2 lost: "_s.arg(lost.size()).arg(kRepeats) + lost.join(u"; ")));
        QCOMPARE(server.received(), kRepeats);
    }

    // A write's answer that its reader leaves unread waits in the kernel, not in the connection's memory, so the
    // server is held back; read, it arrives whole and the reply finishes.
    void aWritesUnreadAnswerHoldsTheServerBack()
    {
        constexpr qint64 kStreamed = 64 * 1024 * 1024;
        StreamingServer server("[", "0,", kStreamed, true);
        WriteConnectionManager manager;
        QNetworkReply *reply =
            manager.post(QNetworkRequest(QUrl(server.origin() + u"/v1/flight-memos"_s)), QByteArray("{}"));
        QTRY_VERIFY_WITH_TIMEOUT(server.written() > 0, kTaskLimit.count());
        for (qint64 before = 0; before != server.written();) {
            before = server.written();
            QTest::qWait(200);
        }
        QVERIFY2(server.written() < kStreamed / 4, QByteArray::number(server.written()).constData());

        qint64 read = 0;
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] { read += reply->readAll().size(); });
        read += reply->readAll().size();
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kTaskLimit.count());
        read += reply->readAll().size();
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(read, kStreamed);
    }

    void failsUnreadableUploadAsOther()
    {
        ScriptedHttpServer server;
        HttpClient client(optionsFor(server));
        const auto error = failureOf(
            client.send({.method = "POST",
                         .path = u"/v1/upload"_s,
                         .body = HttpBody::multipart({MultipartPart::file(u"files"_s, u"/nonexistent/a.jpg"_s)})}));
        QVERIFY(error);
        QCOMPARE(error->kind(), TransportErrorKind::other);
        QCOMPARE(server.connectionCount(), 0);
    }

    void setsBodyContentType_data()
    {
        QTest::addColumn<HttpBody>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("fields in order without absent ones")
            << HttpBody::fields({{u"b"_s, 1}, {u"gone"_s, QJsonValue()}, {u"a"_s, u"x"_s}})
            << QByteArray("application/json") << QByteArray("{\"b\":1,\"a\":\"x\"}");
        // A nested record keeps its declared key order too, as the top level does.
        QTest::newRow("record fields in order, nested ones too")
            << HttpBody::fields(OuterBody{.inner = InnerBody{.zeta = u"z"_s, .alpha = u"a"_s}, .count = 1})
            << QByteArray("application/json") << QByteArray("{\"inner\":{\"zeta\":\"z\",\"alpha\":\"a\"},\"count\":1}");
        QTest::newRow("form") << HttpBody::form(OrderedParams().add(u"z"_s, u"1 2"_s).add(u"a"_s, u"+"_s))
                              << QByteArray("application/x-www-form-urlencoded") << QByteArray("z=1%202&a=%2B");
    }
    void setsBodyContentType()
    {
        QFETCH(HttpBody, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, bytes);
        ScriptedHttpServer server;
        HttpClient client(optionsFor(server));
        awaitTask(client.send({.method = "POST", .path = u"/x"_s, .body = body}), kTaskLimit);
        const HttpRequestRecord &request = server.requests().at(0);
        QCOMPARE(request.header("content-type"), contentType);
        QCOMPARE(request.body, bytes);
    }

    void keepsEncodedPlusOnWire()
    {
        ScriptedHttpServer server;
        HttpClient client(optionsFor(server));
        OrderedParams query;
        query.add(u"updatedAt"_s, u"2024-05-01T09:30:00+09:00"_s);
        awaitTask(client.send({.path = u"/v1/x"_s, .query = query}), kTaskLimit);
        QCOMPARE(server.requests().at(0).rawQuery, QByteArray("updatedAt=2024-05-01T09%3A30%3A00%2B09%3A00"));
    }

    // No server state outlives a logout, and no proxy ever sees a request.
    void ignoresProxyAndCookies()
    {
        BlackholeListener proxy;
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, proxy.port()));
        const auto restore = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        ScriptedHttpServer server;
        ReplyScript setCookie = ReplyScript::json(200, "{}");
        setCookie.headers.append(qMakePair(QByteArray("set-cookie"), QByteArray("session=abc; Path=/")));
        server.enqueue(setCookie);
        HttpClient client(optionsFor(server));
        awaitTask(client.send({.path = u"/a"_s}), kTaskLimit);
        awaitTask(client.send({.path = u"/b"_s}), kTaskLimit);
        QCOMPARE(server.requests().size(), 2);
        QVERIFY(!server.requests().at(1).header("cookie"));
    }
};

QTEST_GUILESS_MAIN(TestHttpExchange)
#include "tst_http_exchange.moc"
