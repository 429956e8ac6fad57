#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/entity/add_modify_caution_entity.h"
#include "model/entity/caution.h"
#include "state/provider.h"
#include "state/request_notifier.h"

namespace hv {

// Saves the caution form on the server: an add without caution id, else a change, with the ids of the
// attachments uploaded while picking them. The state is the caution the server returned, loading while a
// request runs, or the failure (a reply that does not decode included); it starts as data without a caution.
// Kept for the whole run, so the last result stays until the next save.
class AddModifyCautionNotifier final : public RequestNotifier<std::optional<std::shared_ptr<Caution>>>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddModifyCautionNotifier)

public:
    explicit AddModifyCautionNotifier(Ref ref);
    ~AddModifyCautionNotifier() override;

    // Builds the body from the caution form's state and its name and remarks boxes (remarks "" when blank),
    // logs it and saves it.
    QCoro::Task<> didTapAddOrModifyButton(QList<QString> photoFileIds, QList<QString> pdfFileIds,
                                          std::optional<qint64> cautionId);
    QCoro::Task<> addCaution(AddModifyCautionEntity entity);
    QCoro::Task<> modifyCaution(AddModifyCautionEntity entity);

private:
    Ref _ref;
};

inline constexpr NotifierProvider<AddModifyCautionNotifier> addModifyCautionProvider;

} // namespace hv
