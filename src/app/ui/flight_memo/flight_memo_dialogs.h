#pragma once

#include <QStringList>

#include "model/entity/destination.h"
#include "ui/common/kit/alert_dialog.h"

namespace hv {

// Asks before an entry leaves today's memo; closes with DialogActionType::delete_ or cancel.
class DeleteDestinationDialog final : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteDestinationDialog)

public:
    explicit DeleteDestinationDialog(const Destination &destination, QWidget *parent = nullptr);
    ~DeleteDestinationDialog() override;
    QSize sizeHint() const override;
};

// Asks before past memos are deleted, listing the count and at most five of their dates; closes with
// DialogActionType::delete_ or cancel.
class DeleteFlightMemosDialog final : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteFlightMemosDialog)

public:
    explicit DeleteFlightMemosDialog(const QStringList &dates, QWidget *parent = nullptr);
    ~DeleteFlightMemosDialog() override;
};

} // namespace hv
