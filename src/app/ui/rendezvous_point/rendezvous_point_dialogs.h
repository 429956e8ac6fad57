#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "common/constant/dialog_action_type.h"
#include "model/entity/rendezvous_point.h"
#include "model/entity/user.h"
#include "state/provider.h"
#include "ui/common/kit/alert_dialog.h"

namespace hv {

class Navigator;

// The dialogs the management page's title row and "編集" open. For now the export shows its title and
// "キャンセル", which closes it with cancel; the export replaces this body.
class RendezvousPointStandInDialog : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RendezvousPointStandInDialog)

public:
    ~RendezvousPointStandInDialog() override;

protected:
    RendezvousPointStandInDialog(const QString &objectName, const QString &title, QWidget *parent);
};

// "一括出力" for the page's user.
class ExportRendezvousPointPage final : public RendezvousPointStandInDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportRendezvousPointPage)

public:
    explicit ExportRendezvousPointPage(std::shared_ptr<const User> user, QWidget *parent = nullptr);
    ~ExportRendezvousPointPage() override;

private:
    std::shared_ptr<const User> _user;
};

// The ways from the management page into these dialogs, each a modal route nobody closes from outside; tests
// answer in their place.
struct RendezvousPointDialogs {
    using Result = QCoro::Task<std::optional<DialogActionType>>;

    std::function<Result(ProviderContainer &, Navigator &, std::shared_ptr<const RendezvousPoint>)> addModify;
    std::function<Result(ProviderContainer &, Navigator &, std::shared_ptr<const User>)> exportPoints;
    std::function<Result(ProviderContainer &, Navigator &)> upload;

    static RendezvousPointDialogs standard();
};

inline constexpr Provider<RendezvousPointDialogs> rendezvousPointDialogsProvider{
    [](Ref) { return RendezvousPointDialogs::standard(); }};

} // namespace hv
