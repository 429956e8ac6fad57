#include "ui/caution/caution_diff_notifier.h"

#include <exception>
#include <memory>
#include <utility>

#include "common/constant/preference_key.h"
#include "common/util/log.h"
#include "model/local_db/caution_changes.h"
#include "model/local_db/caution_dictionaries.h"
#include "model/local_db/local_db_run.h"
#include "model/local_db/local_read_providers.h"
#include "model/local_db/pulled_changes.h"
#include "model/repository/caution_repository.h"

namespace hv {

namespace {

// The attachment passes handle their own download errors; anything else they raise must not keep the
// change time from advancing past rows that are already stored.
QCoro::Task<> bringAttachmentsInStep(QList<std::shared_ptr<Caution>> cautions, QPointer<ProviderContainer> container)
{
    try {
        co_await CautionFileDictionary::fetchFilesDiff(cautions, *container);
        if (!container) {
            co_return;
        }
        co_await CautionImageDictionary::fetchImagesDiff(cautions, *container);
    } catch (...) {
        log.error(std::current_exception());
    }
}

} // namespace

CautionDiffNotifier::CautionDiffNotifier(Ref ref)
    : ChangeListNotifier(std::move(ref), PreferenceKey::kCautionUpdatedAt.toString())
{}

CautionDiffNotifier::~CautionDiffNotifier() = default;

QCoro::Task<Result<ApiCautions>> CautionDiffNotifier::fetchChanges(Ref ref, QString updatedAt)
{
    const std::shared_ptr<CautionRepository> repository = ref.read(cautionRepositoryProvider);
    QCoro::Task<Result<ApiCautions>> call = repository->fetchCautionsDiff(updatedAt);
    co_return co_await std::move(call);
}

QCoro::Task<> CautionDiffNotifier::store(Ref ref, ApiCautions reply)
{
    const QList<std::shared_ptr<Caution>> cautions = listOf(reply.cautions);
    const QList<qint64> deletedIds = listOf(reply.deletedIds);
    QCoro::Task<QPointer<ProviderContainer>> storing =
        storePulledChanges(ref, &writeCautionChanges, cautions, deletedIds);
    const QPointer<ProviderContainer> container = co_await std::move(storing);
    if (!container) {
        co_return;
    }
    container->invalidate(cautionsProvider);
    co_await bringAttachmentsInStep(cautions, container);
}

QCoro::Task<> CautionDiffNotifier::fetchDetailReferenceFile(CautionFile file)
{
    if (!ref().mounted()) {
        co_return;
    }
    ProviderContainer *container = &ref().container();
    const QString path = CautionFileDictionary::getPath(file);
    const std::shared_ptr<CautionFile> row = std::make_shared<CautionFile>(std::move(file));
    QCoro::Task<> pass = CautionFileDictionary::fetchDetailFilesDiff(row, path, *container);
    co_await std::move(pass);
}

QCoro::Task<> CautionDiffNotifier::fetchDetailVicinityPhotoFile(CautionImage image)
{
    if (!ref().mounted()) {
        co_return;
    }
    ProviderContainer *container = &ref().container();
    const QString path = CautionImageDictionary::getPath(image);
    const std::shared_ptr<CautionImage> row = std::make_shared<CautionImage>(std::move(image));
    QCoro::Task<> pass = CautionImageDictionary::fetchDetailImagesDiff(row, path, *container);
    co_await std::move(pass);
}

} // namespace hv
