#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorotask.h>

#include "state/provider.h"

namespace hv {

// Fetches the attachment files of rendezvous points (reference documents and vicinity photos) into local files.
class RendezvousPointFilesRepository
{
public:
    virtual ~RendezvousPointFilesRepository() = default;

    // Completes once the file at path is written; any failure is an AttachmentFetchError without a message.
    virtual QCoro::Task<void> fetchFiles(QString url, QString path) = 0;

protected:
    RendezvousPointFilesRepository() = default;
    Q_DISABLE_COPY_MOVE(RendezvousPointFilesRepository)
};

class RendezvousPointFilesRepositoryImpl final : public RendezvousPointFilesRepository
{
public:
    RendezvousPointFilesRepositoryImpl() = default;

    QCoro::Task<void> fetchFiles(QString url, QString path) override;
};

inline constexpr Provider<std::shared_ptr<RendezvousPointFilesRepository>> rendezvousPointFilesRepositoryProvider{
    [](Ref) -> std::shared_ptr<RendezvousPointFilesRepository> {
        return std::make_shared<RendezvousPointFilesRepositoryImpl>();
    }};

} // namespace hv
