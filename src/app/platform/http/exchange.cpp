#include "platform/http/exchange.h"

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QHash>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "common/util/json_type_error.h"
#include "platform/http/bearer_rule.h"
#include "platform/http/download_roots.h"
#include "platform/http/reply_decoder.h"
#include "platform/http/send_once_body.h"
#include "platform/http/write_connection.h"
#include "platform/resume_later.h"

namespace hv {

namespace {

// Without a bound a reply buffers without limit when the disk is slower than the network.
constexpr qint64 kReadBufferSize = 1024 * 1024;
// The most of a body taken from the reply in one turn of the UI thread. The network thread hands a body over in
// pieces that pile up while the UI thread is busy, up to tens of MB of a large body at once, and taking such a pile
// whole stalled the UI thread for over a hundred milliseconds.
constexpr qint64 kTakenPerTurn = 256 * 1024;
// A server's Content-Length is trusted this far when memory is reserved for a body.
constexpr qint64 kMaxReserve = 256 * 1024 * 1024;

class NullCookieJar final : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// The managers made on the application's thread that may still live, deleted as the application object ends.
// Only that thread touches them.
struct LiveManagers {
    std::vector<QPointer<QNetworkAccessManager>> managers;
    bool endHooked = false;
};

LiveManagers &liveManagers()
{
    static LiveManagers instance;
    return instance;
}

// Each manager's replies go with it: their exchanges resume on a later turn, which the application's end still
// gives them (resumeLater), and fail as cancelled.
void deleteLiveManagers()
{
    LiveManagers &live = liveManagers();
    live.endHooked = false;
    for (const QPointer<QNetworkAccessManager> &manager : std::exchange(live.managers, {})) {
        delete manager.data();
    }
}

// Set up as every manager is, and deleted as the application object ends at the latest when made on its thread.
QPointer<QNetworkAccessManager> trackedNetworkManager(QNetworkAccessManager *manager)
{
    manager->setProxy(QNetworkProxy::NoProxy);
    manager->setCookieJar(new NullCookieJar(manager));
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread()) {
        LiveManagers &live = liveManagers();
        std::erase_if(live.managers, [](const QPointer<QNetworkAccessManager> &gone) { return gone.isNull(); });
        live.managers.emplace_back(manager);
        if (!live.endHooked) {
            live.endHooked = true;
            qAddPostRoutine(&deleteLiveManagers);
        }
    }
    return manager;
}

// Marks a pooled manager whose connection thread a server may hold: a read on it ended at its receive limit with its
// answer's head, or a chunk-size line, not ended. Qt reads those a byte at a time, for as long as bytes keep coming, so
// a server that sends such a line without end holds the thread that serves every connection of the manager, and the
// read's abort, which would close its connection, never gets there.
constexpr char kLeftBehindProperty[] = "hvLeftBehind";

bool is2xx(int status)
{
    return status >= 200 && status <= 299;
}

// QNAM reports 4xx and 5xx as network errors, so the status is always read first.
int statusOf(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

HttpHeaders headersOf(const QNetworkReply *reply)
{
    HttpHeaders headers;
    for (const auto &[name, value] : reply->rawHeaderPairs()) {
        headers.append(name, value);
    }
    return headers;
}

TransportErrorKind exchangeKindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return TransportErrorKind::badCertificate;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    // A request that goes out once lost its connection before the reply, and Qt could not send it again.
    case QNetworkReply::ContentReSendError:
        return TransportErrorKind::connectionError;
    default:
        return TransportErrorKind::other;
    }
}

// When a connection of each host of one manager last moved a byte, sent or received: a request queued behind them
// waits as long as they move. A child of its manager, so it goes with it.
class HostProgress final : public QObject
{
public:
    using Clock = std::chrono::steady_clock;

    explicit HostProgress(QObject *manager) : QObject(manager) { setObjectName(kName); }

    static HostProgress *of(QNetworkAccessManager *manager)
    {
        // Found by its name: a class without its own meta-object is not told apart by findChild.
        auto *progress = manager->findChild<QObject *>(kName, Qt::FindDirectChildrenOnly);
        return progress ? static_cast<HostProgress *>(progress) : new HostProgress(manager);
    }

    void moved(const QUrl &url) { _moved.insert(hostOf(url), Clock::now()); }
    // When a connection of the host last moved a byte; the earliest time when none has.
    Clock::time_point lastMoved(const QUrl &url) const { return _moved.value(hostOf(url), Clock::time_point()); }

private:
    static constexpr QLatin1StringView kName{"hvHostProgress"};

    static QString hostOf(const QUrl &url)
    {
        return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
            .toString();
    }

    QHash<QString, Clock::time_point> _moved;
};

// Watches one reply: the phase timers, the reason it was aborted, and where its body goes.
//
// Connect runs from socketStartedConnecting to the first sign of a connection. A request queued behind
// the manager's six connections per host, or sent on a reused one, never starts it, so queued tiles do
// not die of connect time-outs. Its wait in the queue is bounded instead by the sum of the three limits
// (queueLimit), counted from the later of its queueing and the last byte a connection of its host moved:
// a read behind transfers that move waits for them however long they take, and one behind connections
// that are stuck fails as queueTimeout. Send runs until the body is written (or the reply begins). Receive
// is an idle limit restarted by every piece of the reply.
class ReplyMonitor final : public QObject
{
public:
    ReplyMonitor(QNetworkAccessManager *manager, bool pooled, QNetworkReply *reply, const PreparedExchange &exchange,
                 BodySink *sink)
        : QObject(reply), _reply(reply), _sink(sink), _manager(manager), _pooled(pooled),
          _hostProgress(HostProgress::of(manager)), _limits(exchange.limits), _maxBody(exchange.maxBodyBytes),
          _keptErrorBytes(exchange.unreadErrorBodyBytes.value_or(kKeptReplyBodyBytes)), _hasBody(exchange.hasBody)
    {
        for (QTimer *timer : {&_queueTimer, &_connectTimer, &_sendTimer, &_receiveTimer}) {
            timer->setSingleShot(true);
        }
        connect(&_queueTimer, &QTimer::timeout, this, &ReplyMonitor::queueWaited);
        connect(&_connectTimer, &QTimer::timeout, this, [this] { abortWith(TransportErrorKind::connectTimeout); });
        connect(&_sendTimer, &QTimer::timeout, this, [this] { abortWith(TransportErrorKind::sendTimeout); });
        connect(&_receiveTimer, &QTimer::timeout, this, [this] {
            leaveManagerBehindIfHeld();
            abortWith(TransportErrorKind::receiveTimeout);
        });

        connect(reply, &QNetworkReply::socketStartedConnecting, this, &ReplyMonitor::startConnecting);
        connect(reply, &QNetworkReply::encrypted, this, [this] {
            moved();
            connectionEstablished();
        });
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            moved();
            connectionEstablished();
            if (!_hasBody) {
                sendingDone();
            }
        });
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
            if (sent > 0) {
                moved();
                connectionEstablished();
            }
            // uploadProgress(0, 0) arrives at the end of every exchange; only a written body counts.
            if (_hasBody && total > 0 && sent == total) {
                sendingDone();
            }
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            moved();
            sendingDone();
            const qint64 length = _reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (!is2xx(statusOf(_reply))) {
                if (_errorBody.isEmpty()) {
                    // As for a 2xx body: a refusal kept at length goes into room taken once.
                    _errorBody.reserve(std::clamp<qint64>(length, 0, _keptErrorBytes));
                }
                return;
            }
            if (_maxBody && length > *_maxBody) {
                refuseBody();
                return;
            }
            if (_sink) {
                guardSink([this] { openSink(); });
            } else if (_body.isEmpty()) {
                // One allocation instead of a chain of copies for large replies.
                _body.reserve(std::clamp<qint64>(length, 0, kMaxReserve));
            }
        });
        connect(reply, &QNetworkReply::readyRead, this, [this] {
            moved();
            activity();
            drain();
        });
        connect(reply, &QNetworkReply::downloadProgress, this, [this] {
            moved();
            activity();
        });
        connect(reply, &QNetworkReply::redirected, this, [this] {
            for (QTimer *timer : {&_connectTimer, &_sendTimer, &_receiveTimer}) {
                timer->stop();
            }
            _phase = Phase::waiting;
            startQueueing();
        });
        startQueueing();
        if (_sink) {
            reply->setReadBufferSize(kReadBufferSize);
            _sink->whenRoom([self = QPointer<ReplyMonitor>(this)] {
                if (self) {
                    self->resumeTaking();
                }
            });
        }
    }
    Q_DISABLE_COPY_MOVE(ReplyMonitor)

    // abort() emits finished synchronously and so resumes the awaiting coroutine inside this call: the
    // reason is set first.
    void abortWith(TransportErrorKind kind)
    {
        if (!canAbort()) {
            return;
        }
        _abortKind = kind;
        _reply->abort();
    }

    // A 2xx body beyond the limit: nothing more of it is read.
    void refuseBody()
    {
        if (!canAbort()) {
            return;
        }
        _bodyRefused = true;
        _body.clear();
        _reply->abort();
    }

    // Takes what the reply holds, at most kTakenPerTurn a turn, and of a 2xx body for a sink only as much as the sink
    // has room for. The rest waits in the reply for a later turn, which takes the next part (a piece that arrives
    // meanwhile waits for it too), or until the sink has made room (the reply's bounded buffer then holds the transfer
    // back).
    void drain()
    {
        if (_turnPosted) {
            return;
        }
        qint64 takenNow = 0;
        while (_reply->isOpen()) { // closed: aborted
            const qint64 available = _reply->bytesAvailable();
            const bool bySink = _sink && is2xx(statusOf(_reply));
            const qint64 room = bySink ? std::min(available, _sink->room()) : available;
            const qint64 wanted = std::min(room, kTakenPerTurn - takenNow);
            _holding = wanted < available;
            if (_holding) {
                // The transfer waits for the disk or the next turn, not for the server.
                _receiveTimer.stop();
            }
            if (wanted < room && !_turnPosted) {
                _turnPosted = true;
                QTimer::singleShot(0, this, [this] {
                    _turnPosted = false;
                    resumeTaking();
                });
            }
            const QByteArray chunk = wanted <= 0           ? QByteArray()
                                     : wanted == available ? _reply->readAll()
                                                           : _reply->read(wanted);
            if (chunk.isEmpty()) {
                break;
            }
            takenNow += chunk.size();
            take(chunk);
        }
        if (_bodyTaken && !bodyLeft()) {
            std::exchange(_bodyTaken, {})();
        }
    }

    // Some of the body still waits in the reply for the sink, or for its turn.
    bool bodyLeft() const { return _reply->isOpen() && _reply->bytesAvailable() > 0; }
    // Calls `taken` once nothing of the body waits in the reply any more.
    void whenBodyTaken(std::function<void()> taken) { _bodyTaken = std::move(taken); }

    void take(const QByteArray &chunk)
    {
        if (!is2xx(statusOf(_reply))) {
            _errorBody.append(QByteArrayView(chunk).first(std::min(chunk.size(), _keptErrorBytes - _errorBody.size())));
            if (_errorBody.size() >= _keptErrorBytes && canAbort()) {
                // Nothing more of an error body is kept, so nothing more is read; the status still decides.
                _reply->abort();
            }
        } else if (_maxBody && _received + chunk.size() > *_maxBody) {
            refuseBody();
        } else if (_sink) {
            _received += chunk.size();
            guardSink([&] {
                openSink();
                _sink->write(chunk);
            });
        } else {
            _received += chunk.size();
            _body += chunk;
        }
    }

    void openSink()
    {
        if (!_sinkOpened) {
            _sinkOpened = true;
            _sink->open();
        }
    }

    std::optional<TransportErrorKind> abortKind() const { return _abortKind; }
    bool bodyRefused() const { return _bodyRefused; }
    std::exception_ptr sinkError() const { return _sinkError; }
    QByteArray takeBody() { return std::exchange(_body, {}); }
    const QByteArray &body() const { return _body; }
    const QByteArray &errorBody() const { return _errorBody; }
    QByteArray takeErrorBody() { return std::exchange(_errorBody, {}); }

private:
    enum class Phase { waiting, connecting, sending, receiving };

    bool canAbort() const { return !_abortKind && !_sinkError && !_bodyRefused && !_reply->isFinished(); }

    void resumeTaking()
    {
        _holding = false;
        activity();
        drain();
    }

    template <typename Work>
    void guardSink(Work work)
    {
        if (_sinkError) {
            return;
        }
        try {
            work();
        } catch (...) {
            _sinkError = std::current_exception();
            if (!_reply->isFinished()) {
                _reply->abort();
            }
        }
    }

    static void arm(QTimer &timer, std::chrono::milliseconds limit)
    {
        if (limit.count() > 0) {
            timer.start(limit);
        } else {
            timer.stop();
        }
    }

    // A request waits in the manager's queue until a connection takes it, with no phase of its own running: behind
    // a channel that never frees, for ever. The sum of its phase limits bounds that wait; requests queued behind
    // each other, such as map tiles, each took far less than one exchange's limits to go.
    std::chrono::milliseconds queueLimit() const
    {
        if (_limits.connect.count() <= 0 || _limits.send.count() <= 0 || _limits.receive.count() <= 0) {
            return std::chrono::milliseconds(0);
        }
        return _limits.connect + _limits.send + _limits.receive;
    }

    void startQueueing()
    {
        _queuedAt = HostProgress::Clock::now();
        arm(_queueTimer, queueLimit());
    }

    // The queue limit has passed since the request was queued: it fails unless a connection of its host moved a byte
    // meanwhile, and then waits the limit again from that byte.
    void queueWaited()
    {
        const auto since = std::max(_queuedAt, _hostProgress ? _hostProgress->lastMoved(_reply->url())
                                                             : HostProgress::Clock::time_point());
        const auto idle = std::chrono::ceil<std::chrono::milliseconds>(HostProgress::Clock::now() - since);
        if (idle >= queueLimit()) {
            abortWith(TransportErrorKind::queueTimeout);
            return;
        }
        _queueTimer.start(queueLimit() - idle);
    }

    // A pooled read that ends at its receive limit with its head, or a chunk-size line, unfinished may leave its
    // manager's thread held by the server: later requests go out on a new manager (renewIfLeftBehind).
    void leaveManagerBehindIfHeld()
    {
        const bool chunked = _reply->rawHeader("transfer-encoding").toLower().contains("chunked");
        if (_pooled && _manager && (statusOf(_reply) == 0 || chunked)) {
            _manager->setProperty(kLeftBehindProperty, true);
        }
    }

    void moved()
    {
        if (_hostProgress) {
            _hostProgress->moved(_reply->url());
        }
    }

    void startConnecting()
    {
        _queueTimer.stop();
        if (_phase == Phase::waiting) {
            _phase = Phase::connecting;
            arm(_connectTimer, _limits.connect);
        }
    }

    void connectionEstablished()
    {
        _queueTimer.stop();
        if (_phase == Phase::waiting || _phase == Phase::connecting) {
            _connectTimer.stop();
            _phase = Phase::sending;
            arm(_sendTimer, _limits.send);
        }
    }

    void sendingDone()
    {
        connectionEstablished();
        if (_phase == Phase::sending) {
            _sendTimer.stop();
            _phase = Phase::receiving;
            arm(_receiveTimer, _limits.receive);
        }
    }

    void activity()
    {
        if (_phase == Phase::receiving && !_holding) {
            arm(_receiveTimer, _limits.receive);
        }
    }

    QNetworkReply *_reply;
    BodySink *_sink;
    QPointer<QNetworkAccessManager> _manager;
    bool _pooled;
    QPointer<HostProgress> _hostProgress;
    HttpLimits _limits;
    std::optional<qsizetype> _maxBody;
    qsizetype _keptErrorBytes;
    bool _hasBody;
    Phase _phase = Phase::waiting;
    QTimer _queueTimer;
    HostProgress::Clock::time_point _queuedAt;
    QTimer _connectTimer;
    QTimer _sendTimer;
    QTimer _receiveTimer;
    std::optional<TransportErrorKind> _abortKind;
    std::exception_ptr _sinkError;
    bool _bodyRefused = false;
    bool _sinkOpened = false;
    // Part of the body waits in the reply for the sink to make room, or for the next turn.
    bool _holding = false;
    // A later turn takes the next part of the body.
    bool _turnPosted = false;
    std::function<void()> _bodyTaken;
    QByteArray _body;
    qint64 _received = 0; // of a 2xx body, in memory or in the sink
    QByteArray _errorBody;
};

// Whether a request may go out twice: Qt sends it again when its connection closes before the reply. Only
// reads may; the server may already have acted on anything else.
bool mayResend(const QByteArray &method)
{
    return method == "GET" || method == "HEAD";
}

// The manager of a request that may not go out twice: one of its own, so that the request goes out on a new
// connection. On a pooled connection that had been idle it could cross the server's close of that connection: the
// server never reads it, and it fails as dropped although nothing was done. It goes with the exchange, or with the
// pooled manager when that goes first (its client ended), so a request never outlives its client. It reads the answer
// while the body goes out (WriteConnectionManager).
QPointer<QNetworkAccessManager> connectionOfItsOwn(QNetworkAccessManager *pooled)
{
    QPointer<QNetworkAccessManager> own = trackedNetworkManager(new WriteConnectionManager);
    own->setParent(pooled);
    return own;
}

QNetworkReply *send(QNetworkAccessManager &manager, const QNetworkRequest &request, PreparedExchange &exchange)
{
    const QByteArray &method = exchange.request.method;
    if (exchange.multipart) {
        // Its file parts go out once (RequestBuilder::multipart).
        QHttpMultiPart *multipart = exchange.multipart.release();
        QNetworkReply *reply = method == "POST"  ? manager.post(request, multipart)
                               : method == "PUT" ? manager.put(request, multipart)
                                                 : manager.sendCustomRequest(request, method, multipart);
        multipart->setParent(reply);
        return reply;
    }
    if (mayResend(method) && !exchange.hasBody) {
        return method == "GET" ? manager.get(request) : manager.sendCustomRequest(request, method);
    }
    // Any other request carries its body, or an empty one (a DELETE's), in a device Qt cannot rewind.
    auto *body = new SendOnceBody(exchange.hasBody ? exchange.body : QByteArray());
    QNetworkReply *reply = method == "POST"  ? manager.post(request, body)
                           : method == "PUT" ? manager.put(request, body)
                                             : manager.sendCustomRequest(request, method, body);
    body->setParent(reply);
    return reply;
}

// Waits for the reply to finish, resuming on the turn after. A reply deleted first, with the manager that owns it
// at the end of the program, never finishes: its waiter is resumed on a later turn instead (at the application's
// end at the latest), so that no frame stays suspended.
struct ReplyEnd {
    QNetworkReply *reply;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        auto connections = std::make_shared<std::pair<QMetaObject::Connection, QMetaObject::Connection>>();
        const auto disconnect = [connections] {
            QObject::disconnect(connections->first);
            QObject::disconnect(connections->second);
        };
        // Queued: the coroutine goes on after the reply's signal, never inside it.
        connections->first = QObject::connect(
            reply, &QNetworkReply::finished, reply,
            [waiter, disconnect] {
                disconnect();
                waiter.resume();
            },
            Qt::QueuedConnection);
        connections->second = QObject::connect(reply, &QObject::destroyed, [waiter, disconnect] {
            disconnect();
            // Past the application's end nothing may go on: the frame stays.
            if (QCoreApplication::instance()) {
                resumeLater({waiter});
            }
        });
    }
    void await_resume() const noexcept {}
};

// Waits, once the reply has finished, for the end of the body to be taken (by the sink, or a part a turn), on the turn
// after; or, as ReplyEnd, for the reply to go with its manager first.
struct BodyTaken {
    ReplyMonitor *monitor;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        auto gone = std::make_shared<QMetaObject::Connection>();
        *gone = QObject::connect(monitor, &QObject::destroyed, [waiter] {
            if (QCoreApplication::instance()) {
                resumeLater({waiter});
            }
        });
        monitor->whenBodyTaken([waiter, gone] {
            QObject::disconnect(*gone);
            resumeLater({waiter});
        });
    }
    void await_resume() const noexcept {}
};

} // namespace

bool RawReply::isJson() const
{
    return isJsonMediaType(headers.value("content-type").value_or(QByteArray()));
}

void Exchange::fail(const QList<std::shared_ptr<Interceptor>> &interceptors, const OutgoingRequest &sent,
                    TransportError error)
{
    for (const auto &interceptor : interceptors) {
        interceptor->onError(sent, error);
    }
    throw std::move(error);
}

QCoro::Task<RawReply> Exchange::run(QNetworkAccessManager *manager, PreparedExchange exchange, BodySink *sink,
                                    std::shared_ptr<OutgoingRequest> sent)
{
    for (const auto &interceptor : exchange.interceptors) {
        interceptor->onRequest(exchange.request);
    }
    if (sent) {
        *sent = exchange.request;
    }
    const TransportRequest described{exchange.request.method, exchange.request.url, exchange.request.headers.names(),
                                     exchange.limits};
    const auto failWith = [&](TransportErrorKind kind, std::optional<TransportReply> reply = std::nullopt) {
        if (sink) {
            sink->discard();
        }
        fail(exchange.interceptors, exchange.request, TransportError(kind, std::move(reply), described));
    };
    // Once the application's end has begun nothing new goes out: a coroutine resumed there stops here.
    if (!manager || applicationEnding() || (exchange.cancelToken && exchange.cancelToken->isCancelled())) {
        failWith(TransportErrorKind::cancelled);
    }
    if (exchange.unbuildable || !exchange.request.url.isValid()) {
        failWith(TransportErrorKind::other);
    }
    // A request that needs the token does not go out without one (an offline session, a dropped one).
    if (BearerRule::lacksToken(exchange.request.headers)) {
        failWith(TransportErrorKind::other);
    }

    QNetworkRequest request(exchange.request.url);
    for (const auto &[name, value] : exchange.request.headers.entries()) {
        request.setRawHeader(name, value);
    }
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         BearerRule::redirectPolicy(exchange.request.headers.contains("authorization")));
    QPointer<QNetworkAccessManager> own;
    if (!mayResend(exchange.request.method)) {
        own = connectionOfItsOwn(manager);
    }
    // Never deleted synchronously, for the reply's sake (below); its connection closes as it goes.
    const auto deleteOwn = qScopeGuard([own] {
        if (own) {
            own->deleteLater();
        }
    });

    const QPointer<QHttpMultiPart> multipart = exchange.multipart.get();
    const QPointer<QNetworkReply> reply = send(own ? *own : *manager, request, exchange);
    // Never deleted synchronously: this coroutine may be resumed from inside the reply's own signals.
    const auto deleteReply = qScopeGuard([reply] {
        if (reply) {
            reply->deleteLater();
        }
    });
    auto *monitor = new ReplyMonitor(own ? own.data() : manager, !own, reply, exchange, sink);
    CancellationToken::Registration registration;
    if (exchange.cancelToken) {
        registration = exchange.cancelToken->onCancel([monitor = QPointer<ReplyMonitor>(monitor)] {
            if (monitor) {
                monitor->abortWith(TransportErrorKind::cancelled);
            }
        });
    }
    if (!reply->isFinished()) {
        const ReplyEnd end{reply};
        co_await end;
    }
    if (!reply) {
        // The manager went with the reply unfinished (the program ends): nothing arrived.
        failWith(TransportErrorKind::cancelled);
    }
    monitor->drain();
    if (monitor->bodyLeft()) {
        // The end of the body waits in the reply until the sink has room for it, or for its turns.
        const BodyTaken taken{monitor};
        co_await taken;
        if (!reply) {
            failWith(TransportErrorKind::cancelled);
        }
    }
    if (multipart) {
        // The form's files close now, not when the reply is deleted on a later turn: the caller may remove them
        // as soon as it resumes, and an open file cannot be removed on Windows.
        for (QIODevice *file : multipart->findChildren<QIODevice *>(Qt::FindDirectChildrenOnly)) {
            file->close();
        }
    }

    const int status = statusOf(reply);
    HttpHeaders headers = headersOf(reply);
    // Built only for failures: parsing a large 2xx body here would stall the UI.
    const auto arrived = [&]() -> std::optional<TransportReply> {
        if (status == 0) {
            return std::nullopt;
        }
        const bool json = isJsonMediaType(headers.value("content-type").value_or(QByteArray()));
        if (is2xx(status)) {
            return TransportReply{status, replyBodyValue(monitor->body(), json), headers};
        }
        if (exchange.unreadErrorBodyBytes) {
            // Taken: the reader of a large body frees it, not the reply as it goes.
            return TransportReply{status, monitor->takeErrorBody(), headers};
        }
        return TransportReply{status, replyBodyValue(monitor->errorBody(), json), headers};
    };
    if (monitor->sinkError()) {
        sink->discard();
        std::rethrow_exception(monitor->sinkError());
    }
    if (monitor->bodyRefused() && sink) {
        // The partial file goes; the error names the request and the cap, never the body.
        sink->discard();
        throw DownloadFileError("the download is larger than its cap of " + std::to_string(*exchange.maxBodyBytes) +
                                " bytes (" + exchange.request.method.toStdString() + " " +
                                exchange.request.url.path().toStdString() + ")");
    }
    if (monitor->bodyRefused()) {
        // Names the request and the limit; the body is never part of an error.
        throw JsonTypeError("a reply body of at most " + std::to_string(*exchange.maxBodyBytes) + " bytes (" +
                            exchange.request.method.toStdString() + " " + exchange.request.url.path().toStdString() +
                            ")");
    }
    if (const auto kind = monitor->abortKind()) {
        failWith(*kind, arrived());
    }
    if (status != 0 && !is2xx(status)) {
        failWith(TransportErrorKind::badResponse, arrived());
    }
    if (reply->error() != QNetworkReply::NoError) {
        failWith(exchangeKindOf(reply->error()), arrived());
    }
    if (sink) {
        try {
            monitor->openSink();
            sink->commit();
        } catch (...) {
            sink->discard();
            throw;
        }
    }
    co_return RawReply{status, std::move(headers), monitor->takeBody(), described};
}

QPointer<QNetworkAccessManager> createNetworkManager()
{
    return trackedNetworkManager(new QNetworkAccessManager);
}

QNetworkAccessManager *renewIfLeftBehind(QPointer<QNetworkAccessManager> &manager)
{
    if (!manager || !manager->property(kLeftBehindProperty).toBool()) {
        return manager;
    }
    QPointer<QNetworkAccessManager> left = std::exchange(manager, createNetworkManager());
    // Managers left behind before that no request uses any more go now, so that they do not pile up over a long run;
    // one with requests still going stays until the next renewal, or its client's end.
    for (QNetworkAccessManager *earlier : left->findChildren<QNetworkAccessManager *>(Qt::FindDirectChildrenOnly)) {
        if (earlier->property(kLeftBehindProperty).toBool() && earlier->findChildren<QNetworkReply *>().isEmpty()) {
            earlier->deleteLater();
        }
    }
    // The requests still on it go on, their connections of their own too; it goes with its client at the latest.
    left->setParent(manager);
    return manager;
}

} // namespace hv
