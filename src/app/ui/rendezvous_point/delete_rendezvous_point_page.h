#pragma once

#include <memory>
#include <optional>

#include <QList>

#include <qcoro/qcorotask.h>

#include "common/constant/dialog_action_type.h"
#include "model/entity/api_bulk_delete_rendezvous_points_result.h"
#include "model/entity/rendezvous_point.h"
#include "ui/common/kit/delete_confirm_dialog.h"

namespace hv {

class Navigator;

// "RPを削除": one point with its code, GPS number, map page, name and status.
class DeleteRendezvousPointPage final : public DeleteConfirmDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteRendezvousPointPage)

public:
    DeleteRendezvousPointPage(ProviderContainer &container, std::shared_ptr<const RendezvousPoint> point,
                              QWidget *parent = nullptr);
    ~DeleteRendezvousPointPage() override;

    // Shows the dialog, closed only by its own buttons, and yields what it closed with.
    static QCoro::Task<std::optional<DialogActionType>> open(ProviderContainer &container, Navigator &navigator,
                                                             std::shared_ptr<const RendezvousPoint> point);

protected:
    void onDelete() override;

private:
    ProviderContainer &_container;
    std::shared_ptr<const RendezvousPoint> _point;
};

// "RPを一括削除": the ticked points, in tick order. Points the server could not delete are listed by their GPS
// numbers (looked up among `shown`, the page's rows) before the dialog closes with delete_, so the page reloads
// either way and a partial deletion never passes for a whole one.
class MultiDeleteRendezvousPointPage final : public DeleteConfirmDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MultiDeleteRendezvousPointPage)

public:
    MultiDeleteRendezvousPointPage(ProviderContainer &container, QList<qint64> ids,
                                   QList<std::shared_ptr<RendezvousPoint>> shown, QWidget *parent = nullptr);
    ~MultiDeleteRendezvousPointPage() override;

    static QCoro::Task<std::optional<DialogActionType>> open(ProviderContainer &container, Navigator &navigator,
                                                             QList<qint64> ids,
                                                             QList<std::shared_ptr<RendezvousPoint>> shown);

protected:
    void onDelete() override;

private:
    QCoro::Task<> listFailures(std::optional<ApiBulkDeleteRendezvousPointsResult> reply);

    ProviderContainer &_container;
    QList<qint64> _ids;
    QList<std::shared_ptr<RendezvousPoint>> _shown;
};

} // namespace hv
