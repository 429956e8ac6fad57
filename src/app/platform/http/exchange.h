#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QByteArray>
#include <QHttpMultiPart>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "platform/http/cancellation_token.h"
#include "platform/http/http_headers.h"
#include "platform/http/http_limits.h"
#include "platform/http/interceptor.h"
#include "platform/http/reply_limits.h"
#include "platform/http/transport_error.h"

class QNetworkAccessManager;

namespace hv {

// A request ready to go out: the client has applied its base, its default headers and the body kind.
struct PreparedExchange {
    OutgoingRequest request{};
    bool hasBody = false;
    QByteArray body{};
    std::unique_ptr<QHttpMultiPart> multipart{};
    // Set when the request could not be built (an upload file that cannot be read): fails as `other`.
    bool unbuildable = false;
    HttpLimits limits{};
    // The largest 2xx body, kept in memory or taken by a sink; absent: no limit.
    std::optional<qsizetype> maxBodyBytes{};
    // A body outside 2xx kept as its bytes, unread, up to this many, for its caller to read; absent: the error keeps
    // its first kKeptReplyBodyBytes, read as JSON or text (replyBodyValue).
    std::optional<qsizetype> unreadErrorBodyBytes{};
    std::optional<CancellationToken> cancelToken{};
    QList<std::shared_ptr<Interceptor>> interceptors{};
};

// A 2xx reply. The body is empty when a sink took it.
struct RawReply {
    int statusCode = 0;
    HttpHeaders headers{};
    QByteArray body{};
    TransportRequest request{};

    [[nodiscard]] bool isJson() const;
};

// Takes a 2xx body instead of memory. Every function may throw; the exchange is then aborted and fails
// with that exception.
class BodySink
{
public:
    virtual ~BodySink() = default;

    // The 2xx status has arrived; called before the first write, also for an empty body.
    virtual void open() = 0;
    virtual void write(const QByteArray &bytes) = 0;
    virtual void commit() = 0;
    // Any failure: nothing of the body may remain.
    virtual void discard() noexcept = 0;
    // How many more bytes the sink takes now. The exchange leaves the rest of the body in the reply, whose buffer is
    // bounded, so that a slow sink slows the transfer down instead of the body piling up in memory; it takes more
    // when the sink calls the function given to whenRoom, on the exchange's thread, once it has made room.
    [[nodiscard]] virtual qint64 room() const = 0;
    virtual void whenRoom(std::function<void()> resume) = 0;

protected:
    BodySink() = default;
    Q_DISABLE_COPY_MOVE(BodySink)
};

// The exchange engine shared by every client and every download: phase timers, cancellation, error
// mapping and the body kept in memory or handed to a sink.
class Exchange final
{
public:
    Exchange() = delete;

    // Fails with TransportError, with the sink's own exception, or when a 2xx body is announced or grows beyond
    // maxBodyBytes (the exchange is then aborted at once) with JsonTypeError, or DownloadFileError for a sink,
    // which is discarded. A non-2xx body is read only as far as the error keeps it (unreadErrorBodyBytes). When given,
    // `sent` receives the request as it went out, after the interceptors' onRequest, for a failure the caller finds in
    // the reply later. A request other than GET and HEAD goes out on a connection of its own, never on one of the
    // manager's pooled connections, and once; an answer that arrives before its body has gone ends it, and the rest of
    // the body is not sent. A manager that has gone (the application ended) fails the exchange as
    // cancelled, and so does the application's end once it has begun (applicationEnding): nothing new goes out then.
    static QCoro::Task<RawReply> run(QNetworkAccessManager *manager, PreparedExchange exchange,
                                     BodySink *sink = nullptr, std::shared_ptr<OutgoingRequest> sent = nullptr);

    // Lets the interceptors see the error and the request it belongs to, then throws it.
    [[noreturn]] static void fail(const QList<std::shared_ptr<Interceptor>> &interceptors, const OutgoingRequest &sent,
                                  TransportError error);
};

// A manager that never uses a proxy and never keeps a cookie, so no server state outlives a logout. Its owner
// holds it by QPointer and deletes it when done. A manager made on the application's thread goes as the
// application object ends at the latest, its requests still going ending as cancelled: the thread each manager
// runs its connections on would otherwise outlive the application and handle events while it is being torn down.
[[nodiscard]] QPointer<QNetworkAccessManager> createNetworkManager();

// The manager to send the next request on: `manager`, or a new one in its place once a read on it ended at its receive
// limit with its answer's head, or a chunk-size line, never ended. Qt's connection thread of a manager reads such a
// line for as long as the server sends it, and nothing else of that manager moves meanwhile, the abort that would close
// the connection included. The one replaced keeps its requests still going and goes with the new one, or sooner, once
// nothing uses it, when another is replaced.
QNetworkAccessManager *renewIfLeftBehind(QPointer<QNetworkAccessManager> &manager);

} // namespace hv
