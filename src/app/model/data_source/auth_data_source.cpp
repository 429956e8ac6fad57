/*
 * Exchanges a login form for an access token: postAuth turns the entity into form parameters,
 * sends them over the token client and decodes the raw reply itself, so that it decides what each
 * kind of bad reply is reported as.
 */
#include "model/data_source/auth_data_source.h"

#include "model/api/api_clients.h"
#include "platform/http/transport_error.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

OrderedParams formOf(const LoginEntity &entity)
{
    OrderedParams params;
    for (const JsonField &field : toJsonFields(entity)) {
        params.add(field.key, field.value.toString());
    }
    return params;
}

// The reply's body is left out: a token reply may carry other credentials.
[[noreturn]] void failWithoutBody(TransportErrorKind kind, const RawReply &reply)
{
    throw TransportError(kind, TransportReply{.statusCode = reply.statusCode, .headers = reply.headers}, reply.request);
}

} // namespace

AuthDataSource::AuthDataSource() : AuthDataSource(std::make_shared<HttpClient>(ApiClients::tokenClientOptions())) {}

AuthDataSource::AuthDataSource(std::shared_ptr<HttpClient> client) : _client(std::move(client)) {}

QCoro::Task<Auth> AuthDataSource::postAuth(LoginEntity body)
{
    HttpRequest request{.method = "POST", .path = u"/token/short"_s, .body = HttpBody::form(formOf(body))};
    const RawReply reply = co_await _client->exchange(std::move(request));
    DecodeOutcome<Auth> outcome = decodeReplyBody<Auth>(reply.body, reply.isJson());
    // The order of these checks matters: value is dereferenced below without a test of its own, so
    // a malformed body and a stored decoding error must both have thrown by then.
    if (outcome.malformed) {
        failWithoutBody(TransportErrorKind::other, reply);
    }
    if (outcome.error) {
        // Rethrown as it was caught, so the caller sees the decoder's own exception type.
        std::rethrow_exception(outcome.error);
    }
    if (!outcome.value->accessToken || outcome.value->accessToken->isEmpty()) {
        failWithoutBody(TransportErrorKind::badResponse, reply);
    }
    co_return std::move(*outcome.value);
}

} // namespace hv
