/*
 * Merges a client's options with one request into a PreparedExchange and hands it to Exchange::run
 * over the client's manager. send goes further: it awaits the reply, checks its body for malformed
 * JSON through decode, which picks the calling thread or a worker, and reports a bad body through
 * failMalformed. The request as it went out travels in a shared OutgoingRequest, read only after
 * the exchange has been awaited.
 */
#include "platform/http/http_client.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "platform/http/request_builder.h"
#include "platform/resume_later.h"

namespace hv {

namespace {

QUrl urlFor(const ClientOptions &options, const HttpRequest &request)
{
    return RequestBuilder::buildUrl(RequestBuilder::resolveBase(options.baseUrl, request.baseUrl), request.path,
                                    request.pathValues, request.query);
}

// A request's own limits replace the client's as a whole, counts included; without them only bytes
// comes from the options and the rest keep the defaults of ReplyLimits.
ReplyLimits replyLimitsFor(const ClientOptions &options, const HttpRequest &request)
{
    return request.replyLimits.value_or(ReplyLimits{.bytes = options.maxReplyBytes});
}

// Headers are laid down in layers, a later one winning: the client's defaults, the call's own,
// then the content type of the body's kind. A call's "content-type: text/plain" with a Json body
// thus goes out as application/json, while without a body it stays.
PreparedExchange httpClientPrepare(const ClientOptions &options, HttpRequest &request)
{
    PreparedExchange exchange;
    exchange.request.method = request.method;
    exchange.request.url = urlFor(options, request);
    exchange.request.headers = options.defaultHeaders;
    for (const auto &[name, value] : request.headers.entries()) {
        exchange.request.headers.set(name, value);
    }
    std::visit(
        [&](const auto &content) {
            using Content = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<Content, HttpBody::Json>) {
                exchange.hasBody = true;
                exchange.body = content.bytes;
                exchange.request.headers.set("content-type", "application/json");
            } else if constexpr (std::is_same_v<Content, HttpBody::Form>) {
                exchange.hasBody = true;
                exchange.body = RequestBuilder::encodeParams(content.fields);
                exchange.request.headers.set("content-type", "application/x-www-form-urlencoded");
            } else if constexpr (std::is_same_v<Content, HttpBody::Multipart>) {
                exchange.hasBody = true;
                // Qt writes the multipart type with its boundary only when the request has none.
                exchange.request.headers.remove("content-type");
                exchange.multipart = RequestBuilder::multipart(content.parts, nullptr);
                // A multipart body that could not be built is recorded here instead of thrown.
                exchange.unbuildable = !exchange.multipart;
            }
        },
        request.body.content());
    exchange.limits = request.limits.value_or(options.limits);
    const ReplyLimits replyLimits = replyLimitsFor(options, request);
    exchange.maxBodyBytes = replyLimits.bytes;
    if (request.refusalWithinReplyLimits) {
        exchange.unreadErrorBodyBytes = replyLimits.bytes;
    }
    exchange.cancelToken = request.cancelToken;
    exchange.interceptors = options.interceptors;
    return exchange;
}

} // namespace

HttpClient::HttpClient(ClientOptions options) : _options(std::move(options)), _manager(createNetworkManager()) {}

HttpClient::~HttpClient()
{
    // QPointer does not own the manager, so it is deleted here; if the manager is already
    // destroyed the pointer is null and the delete does nothing.
    delete _manager.data();
}

QUrl HttpClient::urlOf(const HttpRequest &request) const
{
    return urlFor(_options, request);
}

QCoro::Task<RawReply> HttpClient::exchange(HttpRequest request)
{
    return Exchange::run(renewIfLeftBehind(_manager), httpClientPrepare(_options, request));
}

QCoro::Task<RawReply> HttpClient::exchangeRecording(HttpRequest request, std::shared_ptr<OutgoingRequest> sent)
{
    return Exchange::run(renewIfLeftBehind(_manager), httpClientPrepare(_options, request), nullptr, std::move(sent));
}

ReplyLimits HttpClient::replyLimitsOf(const HttpRequest &request) const
{
    return replyLimitsFor(_options, request);
}

QString HttpClient::requestName(const OutgoingRequest &request)
{
    return QString::fromLatin1(request.method) + u' ' + request.url.path();
}

QCoro::Task<void> HttpClient::send(HttpRequest request)
{
    const auto sent = std::make_shared<OutgoingRequest>();
    // Must be read before the request is moved into the exchange.
    const ReplyLimits limits = replyLimitsOf(request);
    const RawReply reply = co_await exchangeRecording(std::move(request), sent);
    auto outcome = std::make_shared<DecodeOutcome<bool>>();
    // The job holds its own shares of the outcome and body and copies of the rest, so a worker
    // touches nothing in this coroutine's frame.
    std::function<void()> work = [outcome, body = reply.body, json = reply.isJson(), limits,
                                  name = requestName(*sent)] {
        try {
            outcome->malformed = isMalformedJson(body, json, limits, name);
        } catch (...) {
            // Carried back to the awaiting side and rethrown there; isMalformedJson throws when
            // the body exceeds the count limits.
            outcome->error = std::current_exception();
        }
    };
    co_await decode(reply.body.size(), std::move(work));
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    if (outcome->malformed) {
        failMalformed(*sent, reply);
    }
}

QCoro::Task<void> HttpClient::decode(qsizetype size, std::function<void()> work)
{
    if (size <= kWorkerDecodeThreshold || applicationEnding()) {
        work();
        co_return;
    }
    co_await QtConcurrent::run(std::move(work));
}

// The body is passed as text (json is false), since it has just failed to parse as JSON.
void HttpClient::failMalformed(const OutgoingRequest &sent, const RawReply &reply) const
{
    Exchange::fail(_options.interceptors, sent,
                   TransportError(TransportErrorKind::other,
                                  TransportReply{reply.statusCode, replyBodyValue(reply.body, false), reply.headers},
                                  reply.request));
}

} // namespace hv
