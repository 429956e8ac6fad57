#pragma once

#include <functional>
#include <memory>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "platform/http/client_options.h"
#include "platform/http/exchange.h"
#include "platform/http/http_request.h"
#include "platform/http/reply_decoder.h"
#include "platform/release_on_worker.h"

class QNetworkAccessManager;

namespace hv {

// One REST client: a base, default headers, phase limits, a limit on reply bodies and interceptors over its
// own manager. Every failure of an exchange is a TransportError; a 2xx body that does not read into the reply
// record, or that is too large to hold (beyond the body limit, or beyond the counts of checkJsonCounts, or a
// list beyond the record kernel's element limit), throws the record kernel's decode error instead.
class HttpClient final
{
public:
    explicit HttpClient(ClientOptions options);
    ~HttpClient();
    Q_DISABLE_COPY_MOVE(HttpClient)

    [[nodiscard]] const ClientOptions &options() const { return _options; }
    // Where the request goes: its base (or the client's), path, path values and query.
    [[nodiscard]] QUrl urlOf(const HttpRequest &request) const;

    // An operation with a reply record. T is a value record or a std::shared_ptr of a record.
    template <typename T>
    QCoro::Task<T> fetch(HttpRequest request)
    {
        const auto sent = std::make_shared<OutgoingRequest>();
        const ReplyLimits limits = replyLimitsOf(request);
        RawReply reply = co_await exchangeRecording(std::move(request), sent);
        auto outcome = std::make_shared<DecodeOutcome<T>>();
        // Named: GCC 12 destroys a lambda temporary inside a co_await expression twice.
        std::function<void()> work = [outcome, body = reply.body, json = reply.isJson(), limits,
                                      name = requestName(*sent)]() mutable {
            *outcome = decodeReplyBody<T>(body, json, limits, name);
            // The caller keeps the last share, which it gives back in steps.
            body = QByteArray();
        };
        co_await decode(reply.body.size(), std::move(work));
        if (outcome->malformed) {
            failMalformed(*sent, reply);
        }
        if (outcome->error) {
            std::rethrow_exception(outcome->error);
        }
        if (reply.body.size() > kWorkerDecodeThreshold) {
            // Read on a worker, and let go there too.
            releaseBytesOnWorker(std::exchange(reply.body, QByteArray()));
        }
        co_return std::move(*outcome->value);
    }

    // An operation without a reply value: the body is ignored unless it is malformed JSON.
    QCoro::Task<void> send(HttpRequest request);

    // The exchange itself, for callers that read the reply on their own.
    QCoro::Task<RawReply> exchange(HttpRequest request);

    // What a reply to the request may hold: the request's limits, or the client's body limit and the ordinary
    // counts.
    [[nodiscard]] ReplyLimits replyLimitsOf(const HttpRequest &request) const;
    // "<method> <path>", the name a refused reply gives: no query, no body.
    [[nodiscard]] static QString requestName(const OutgoingRequest &request);
    // Runs the decoding of a body of `size` bytes inline, or on a worker when the body is large (inline once the
    // application's end has begun: no worker's result reaches a frame resumed there). A caller that reads a body on
    // its own, a refusal left unread, decodes it here as the client decodes its replies.
    static QCoro::Task<void> decode(qsizetype size, std::function<void()> work);

private:
    // The exchange, keeping the request as it went out in `sent` for a failure found in the reply.
    QCoro::Task<RawReply> exchangeRecording(HttpRequest request, std::shared_ptr<OutgoingRequest> sent);
    [[noreturn]] void failMalformed(const OutgoingRequest &sent, const RawReply &reply) const;

    ClientOptions _options;
    QPointer<QNetworkAccessManager> _manager;
};

} // namespace hv
