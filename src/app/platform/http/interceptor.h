#pragma once

#include <QByteArray>
#include <QUrl>

#include "platform/http/http_headers.h"

namespace hv {

class TransportError;

// What an interceptor may change before a request goes out.
struct OutgoingRequest {
    QByteArray method{};
    QUrl url{};
    HttpHeaders headers{};
};

// Hooks around every exchange of a client, run in the order they were installed. The default hooks pass
// everything through. An error is always passed on unchanged after onError has seen it, together with the
// request as it went out (after every onRequest), so a hook can tell which credentials were refused.
class Interceptor
{
public:
    virtual ~Interceptor() = default;

    virtual void onRequest(OutgoingRequest &request) { Q_UNUSED(request) }
    virtual void onError(const OutgoingRequest &sent, const TransportError &error)
    {
        Q_UNUSED(sent)
        Q_UNUSED(error)
    }

protected:
    Interceptor() = default;
    Q_DISABLE_COPY_MOVE(Interceptor)
};

} // namespace hv
