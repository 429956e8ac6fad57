#pragma once

#include <memory>

#include <QList>
#include <QString>
#include <QtGlobal>

#include "platform/http/http_headers.h"
#include "platform/http/http_limits.h"
#include "platform/http/interceptor.h"
#include "platform/http/reply_limits.h"

namespace hv {

// Everything that sets one HttpClient apart from another.
struct ClientOptions {
    QString baseUrl{};
    HttpHeaders defaultHeaders{};
    HttpLimits limits{};
    QList<std::shared_ptr<Interceptor>> interceptors{};
    qsizetype maxReplyBytes = kDefaultReplyBodyLimit;
};

} // namespace hv
