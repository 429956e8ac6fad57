#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/constant/dialog_action_type.h"
#include "model/entity/caution.h"
#include "ui/common/kit/delete_confirm_dialog.h"

namespace hv {

class Navigator;
class ProviderContainer;

// The deletion of one caution: its name and position, "削除する" and "キャンセル". Closes with delete_ after
// the deletion and cancel on "キャンセル"; a failure shows the error dialog and leaves it open for another try.
// A caution without id is never sent.
class DeleteCautionPage final : public DeleteConfirmDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteCautionPage)

public:
    DeleteCautionPage(ProviderContainer &container, std::shared_ptr<const Caution> caution, QWidget *parent = nullptr);
    ~DeleteCautionPage() override;

    [[nodiscard]] const std::shared_ptr<const Caution> &caution() const { return _caution; }

    // Shows the dialog over the usual barrier, closed only by its own buttons, and yields what it closed with.
    static QCoro::Task<std::optional<DialogActionType>> open(ProviderContainer &container, Navigator &navigator,
                                                             std::shared_ptr<const Caution> caution);

protected:
    void onDelete() override;

private:
    ProviderContainer &_container;
    std::shared_ptr<const Caution> _caution;
};

} // namespace hv
