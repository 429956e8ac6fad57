/*
 * Turns the caution form into a request entity and saves it. didTapAddOrModifyButton() gathers the
 * form's state, texts and attachment ids, then picks addCaution() or modifyCaution() by whether
 * there is a caution id. Both end in request(), which sets this notifier's state from the
 * repository's result.
 */
#include "ui/caution/add_modify_caution_notifier.h"

#include <utility>

#include "common/util/log.h"
#include "model/repository/caution_repository.h"
#include "state/form/text_controller.h"
#include "ui/caution/editing_caution_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

using AddModifyCautionSaved = std::optional<std::shared_ptr<Caution>>;

} // namespace

AddModifyCautionNotifier::AddModifyCautionNotifier(Ref ref)
    : RequestNotifier(State::data(std::nullopt)), _ref(std::move(ref))
{}

AddModifyCautionNotifier::~AddModifyCautionNotifier() = default;

QCoro::Task<> AddModifyCautionNotifier::didTapAddOrModifyButton(QList<QString> photoFileIds, QList<QString> pdfFileIds,
                                                                std::optional<qint64> cautionId)
{
    const EditingCautionNotifier &form = _ref.notifier(editingCautionProvider);
    // The name and remarks are read from their text controllers and passed beside the form's
    // state.
    const CautionFormTexts texts{form.cautionNameEditController()->text(), form.remarksEditController()->text()};
    AddModifyCautionEntity entity = AddModifyCautionEntity::fromEditingCautionEntity(
        form.state(), texts, std::move(photoFileIds), std::move(pdfFileIds));
    entity.cautionId = cautionId;
    log.info(u"entity: "_s + toString(entity));
    // This tests whether an id is present, not its value: an id of 0 still goes to
    // modifyCaution(), and only nullopt adds.
    if (entity.cautionId) {
        co_await modifyCaution(std::move(entity));
    } else {
        co_await addCaution(std::move(entity));
    }
}

QCoro::Task<> AddModifyCautionNotifier::addCaution(AddModifyCautionEntity entity)
{
    const std::shared_ptr<CautionRepository> repository = _ref.read(cautionRepositoryProvider);
    // Wrapping the pointer in an optional keeps a finished save apart from the initial nullopt.
    co_await request(repository, repository->addCaution(std::move(entity)),
                     [](const std::shared_ptr<Caution> &caution) { return AddModifyCautionSaved(caution); });
}

QCoro::Task<> AddModifyCautionNotifier::modifyCaution(AddModifyCautionEntity entity)
{
    const std::shared_ptr<CautionRepository> repository = _ref.read(cautionRepositoryProvider);
    co_await request(repository, repository->modifyCaution(std::move(entity)),
                     [](const std::shared_ptr<Caution> &caution) { return AddModifyCautionSaved(caution); });
}

} // namespace hv
