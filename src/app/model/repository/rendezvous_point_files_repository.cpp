/*
 * Passes an attachment's URL and target path to fetchAttachment and returns its task directly.
 */
#include "model/repository/rendezvous_point_files_repository.h"

#include "model/repository/attachment_download.h"

namespace hv {

QCoro::Task<void> RendezvousPointFilesRepositoryImpl::fetchFiles(QString url, QString path)
{
    return fetchAttachment(std::move(url), std::move(path));
}

} // namespace hv
