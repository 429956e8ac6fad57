#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/constant/dialog_action_type.h"
#include "model/entity/caution.h"
#include "ui/common/kit/alert_dialog.h"

namespace hv {

class Navigator;

// The caution deletion, closed only by its own buttons. For now it shows the caution's name and "キャンセル",
// which closes it with cancel; after a deletion it closes with delete_.
class DeleteCautionPage final : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteCautionPage)

public:
    explicit DeleteCautionPage(std::shared_ptr<const Caution> caution, QWidget *parent = nullptr);
    ~DeleteCautionPage() override;

    [[nodiscard]] const std::shared_ptr<const Caution> &caution() const { return _caution; }

    // Shows the dialog over the usual barrier and yields what it closed with.
    static QCoro::Task<std::optional<DialogActionType>> open(Navigator &navigator,
                                                             std::shared_ptr<const Caution> caution);

private:
    std::shared_ptr<const Caution> _caution;
};

} // namespace hv
