/*
 * Hands the request to fetchAttachment and returns its task directly, without a Result.
 */
#include "model/repository/caution_files_repository.h"

#include "model/repository/attachment_download.h"

namespace hv {

QCoro::Task<void> CautionFilesRepositoryImpl::fetchFiles(QString url, QString path)
{
    return fetchAttachment(std::move(url), std::move(path));
}

} // namespace hv
