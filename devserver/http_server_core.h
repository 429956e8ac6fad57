#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class QTcpServer;

namespace hv::dev {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One part of a multipart/form-data body, as it arrived.
struct FormPart {
    QByteArray name{};
    std::optional<QByteArray> fileName{};
    QByteArray contentType{};
    HeaderList headers{}; // lower-cased names
    QByteArray body{};
};

// A request as the server read it.
struct HttpRequestRecord {
    QByteArray method{};
    QByteArray path{}; // as sent, still percent-encoded
    QByteArray rawQuery{};
    HeaderList headers{}; // lower-cased names, in order
    QByteArray body{};
    QList<FormPart> parts{}; // when the body is multipart/form-data
    int connection = 0;      // 1 for the first connection the server accepted

    [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const;
    // Decoded name and value pairs of the query, or of a form body.
    [[nodiscard]] QList<QPair<QString, QString>> queryItems() const;
    [[nodiscard]] QList<QPair<QString, QString>> formItems() const;
};

// How the server answers one request, with the misbehaviours tests need.
struct ReplyScript {
    int status = 200;
    HeaderList headers{};
    QByteArray body{};
    std::chrono::milliseconds delayBeforeHeaders{0};
    // Never answers; the connection stays open.
    bool stall = false;
    // Stops after afterBytes of the body for duration; with repeat, after every afterBytes.
    struct Pause {
        qint64 afterBytes = 0;
        std::chrono::milliseconds duration{0};
        bool repeat = false;
    };
    std::optional<Pause> pause{};
    // Closes the connection after this many body bytes (Content-Length still announces the whole body).
    std::optional<qint64> closeAfterBytes;
    // Stops reading the request after its head and never answers, so a large upload stalls.
    bool stopReadingBody = false;
    // Closes the connection as soon as the request head has arrived, without an answer.
    bool closeImmediately = false;
    // Answers as soon as the request head has arrived, as a server that refuses an upload by its head: then closes
    // the connection (its own side once the answer has gone, reading the rest of the request away), or keeps it open
    // and reads nothing more.
    enum class AfterEarlyAnswer { close, keepOpen };
    std::optional<AfterEarlyAnswer> answerBeforeBody{};
    // Made elsewhere (on a worker): the request is answered with the script this yields, once it is ready, and
    // the members above are not used. The connection reads no further request meanwhile.
    std::shared_ptr<QFuture<ReplyScript>> later{};

    static ReplyScript json(int status, QByteArray body);
    static ReplyScript text(int status, QByteArray body, QByteArray contentType = "text/plain; charset=utf-8");
};

// Multipart bodies as browsers and Qt write them: the boundary may be quoted and hold "/" and "+".
[[nodiscard]] QList<FormPart> parseMultipart(QByteArrayView contentType, const QByteArray &body);

// A small HTTP/1.1 server on 127.0.0.1 only: keep-alive, Content-Length bodies, multipart parsing and the
// scripted misbehaviours above. The development server and the test kit are both built on it.
class HttpServerCore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpServerCore)

public:
    // Answers a whole request.
    using Handler = std::function<ReplyScript(const HttpRequestRecord &request)>;
    // Sees the head (no body yet); a script returned here answers the request instead of the handler.
    using HeadHandler = std::function<std::optional<ReplyScript>(const HttpRequestRecord &head)>;

    explicit HttpServerCore(Handler handler, QObject *parent = nullptr);
    ~HttpServerCore() override;

    void setHeadHandler(HeadHandler handler);

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0);
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QString errorString() const;
    [[nodiscard]] int connectionCount() const { return _connections; }

signals:
    // A whole request has been read, before it is answered.
    void requestReceived(const hv::dev::HttpRequestRecord &request);

private:
    friend class HttpConnection;

    QTcpServer *_server;
    Handler _handler;
    HeadHandler _headHandler;
    int _connections = 0;
};

} // namespace hv::dev
