#pragma once

#include <memory>

#include <QList>
#include <QString>
#include <QtGlobal>

#include "platform/http/http_headers.h"
#include "platform/http/http_limits.h"
#include "platform/http/interceptor.h"

namespace hv {

// The largest 2xx body a REST client keeps unless a call allows more. The largest ordinary replies measure a
// few MB: a town page of 10,000 records about 1.7 MB, a block change page of 5,000 rows about 0.65 MB,
// flight memos about 340 bytes and cautions about 570 bytes a record.
inline constexpr qsizetype kDefaultReplyBodyLimit = 16 * 1024 * 1024;

// Everything that sets one HttpClient apart from another.
struct ClientOptions {
    QString baseUrl{};
    HttpHeaders defaultHeaders{};
    HttpLimits limits{};
    QList<std::shared_ptr<Interceptor>> interceptors{};
    qsizetype maxReplyBytes = kDefaultReplyBodyLimit;
};

} // namespace hv
