#include "ui/caution/caution_diff_notifier.h"

#include <exception>
#include <memory>
#include <utility>

#include <QPointer>

#include "common/constant/preference_key.h"
#include "common/util/log.h"
#include "model/local_db/caution_changes.h"
#include "model/local_db/caution_dictionaries.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_db_run.h"
#include "model/local_db/local_read_providers.h"
#include "model/repository/caution_repository.h"
#include "state/change_list_gate.h"

namespace hv {

namespace {

// The attachment passes handle their own download errors; anything else they raise must not keep the
// change time from advancing past rows that are already stored.
QCoro::Task<> bringAttachmentsInStep(QList<std::shared_ptr<Caution>> cautions, ProviderContainer *container)
{
    try {
        co_await CautionFileDictionary::fetchFilesDiff(cautions, *container);
        co_await CautionImageDictionary::fetchImagesDiff(cautions, *container);
    } catch (...) {
        log.error(std::current_exception());
    }
}

} // namespace

CautionDiffNotifier::CautionDiffNotifier(Ref ref) : Notifier({}), _ref(std::move(ref)) {}

CautionDiffNotifier::~CautionDiffNotifier() = default;

QCoro::Task<> CautionDiffNotifier::fetchCautionsDiff()
{
    const QPointer<CautionDiffNotifier> self(this);
    // A copy: it tells whether the provider still lives after this notifier is gone.
    const Ref ref = _ref;
    setState(state().reloading());

    const std::shared_ptr<ChangeListGate> gate = ref.read(changeListGateProvider);
    ChangeListPull turn = co_await gate->acquire(PreferenceKey::kCautionUpdatedAt);
    if (!self || !ref.mounted()) {
        co_return;
    }
    const QString updatedAt = turn.storedChangeTime().value_or(QString());
    const std::shared_ptr<CautionRepository> repository = ref.read(cautionRepositoryProvider);
    const Result<ApiCautions> result = co_await repository->fetchCautionsDiff(updatedAt);
    if (!self || !ref.mounted()) {
        co_return;
    }
    if (result.isFailure()) {
        setState(state().failed(std::make_exception_ptr(*result.exception())));
        co_return;
    }
    const ApiCautions reply = result.value();
    setState(AsyncValue<std::optional<ApiCautions>>::data(reply));

    const QList<std::shared_ptr<Caution>> cautions = listOf(reply.cautions);
    try {
        const std::shared_ptr<LocalDb> database = co_await ref.readFuture(isarProvider);
        co_await writeCautionChanges(database, cautions, listOf(reply.deletedIds));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        log.error(error);
        if (self && ref.mounted()) {
            setState(state().failed(error));
        }
        co_return;
    }
    if (!ref.mounted()) {
        co_return;
    }
    ProviderContainer &container = ref.container();
    container.invalidate(cautionsProvider);
    co_await bringAttachmentsInStep(cautions, &container);
    if (!ref.mounted()) {
        co_return;
    }
    co_await turn.advance(reply.latestUpdatedAt);
}

QCoro::Task<> CautionDiffNotifier::fetchDetailReferenceFile(CautionFile file)
{
    if (!_ref.mounted()) {
        co_return;
    }
    ProviderContainer *container = &_ref.container();
    const QString path = CautionFileDictionary::getPath(file);
    const std::shared_ptr<CautionFile> row = std::make_shared<CautionFile>(std::move(file));
    QCoro::Task<> pass = CautionFileDictionary::fetchDetailFilesDiff(row, path, *container);
    co_await std::move(pass);
}

QCoro::Task<> CautionDiffNotifier::fetchDetailVicinityPhotoFile(CautionImage image)
{
    if (!_ref.mounted()) {
        co_return;
    }
    ProviderContainer *container = &_ref.container();
    const QString path = CautionImageDictionary::getPath(image);
    const std::shared_ptr<CautionImage> row = std::make_shared<CautionImage>(std::move(image));
    QCoro::Task<> pass = CautionImageDictionary::fetchDetailImagesDiff(row, path, *container);
    co_await std::move(pass);
}

} // namespace hv
