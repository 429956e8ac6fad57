#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "ui/common/kit/alert_dialog.h"

namespace hv {

class Navigator;

// Why a base cannot be deleted: it is the base of an account attribute, whose one name it shows on one
// line (cut with an ellipsis). "閉じる" (closeButtonKey) closes it without a value.
class DeleteLocationErrorPage final : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeleteLocationErrorPage)

public:
    explicit DeleteLocationErrorPage(const QString &accountAttributeName, QWidget *parent = nullptr);
    ~DeleteLocationErrorPage() override;

    // Shows the page, closed only by its button, and ends when it closes.
    static QCoro::Task<> show(Navigator &navigator, const QString &accountAttributeName);
};

} // namespace hv
