#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

#include "ui/common/kit/alert_dialog.h"

namespace hv {

class ElidedLabel;
class Navigator;

// The error box that lists what blocks an operation (user IDs, attribute or group names): the message,
// the count, the texts on at most two lines, and "閉じる", which closes it without a value.
class ListErrorPage final : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListErrorPage)

public:
    ListErrorPage(const QString &message, const QStringList &texts, QWidget *parent = nullptr);
    ~ListErrorPage() override;

    // Shows the box on `navigator` and ends when it closes.
    static QCoro::Task<> show(Navigator &navigator, const QString &message, const QStringList &texts,
                              bool dismissable = true);
};

} // namespace hv
