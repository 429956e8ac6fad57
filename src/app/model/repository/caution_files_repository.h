#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorotask.h>

#include "state/provider.h"

namespace hv {

// Fetches the attachment files of cautions (reference documents and vicinity photos) into local files.
class CautionFilesRepository
{
public:
    virtual ~CautionFilesRepository() = default;

    // Completes once the file at path is written; any failure is an AttachmentFetchError without a message.
    virtual QCoro::Task<void> fetchFiles(QString url, QString path) = 0;

protected:
    CautionFilesRepository() = default;
    Q_DISABLE_COPY_MOVE(CautionFilesRepository)
};

class CautionFilesRepositoryImpl final : public CautionFilesRepository
{
public:
    CautionFilesRepositoryImpl() = default;

    QCoro::Task<void> fetchFiles(QString url, QString path) override;
};

inline constexpr Provider<std::shared_ptr<CautionFilesRepository>> cautionFilesRepositoryProvider{
    [](Ref) -> std::shared_ptr<CautionFilesRepository> { return std::make_shared<CautionFilesRepositoryImpl>(); }};

} // namespace hv
