#include "model/repository/attachment_download.h"

#include "common/util/log.h"
#include "model/api/file_download.h"

using namespace Qt::StringLiterals;

namespace hv {

QCoro::Task<void> fetchAttachment(QString url, QString path)
{
    QString reason;
    try {
        co_await download(url, path);
        co_return;
    } catch (const std::exception &error) {
        // Every error of a download names at most the kind, the method, the URL and the status.
        reason = QString::fromUtf8(error.what());
    } catch (...) {
        reason = u"unknown error"_s;
    }
    debugPrint(u"ignore download: message = " + reason + u", path = " + path);
    throw AttachmentFetchError();
}

} // namespace hv
