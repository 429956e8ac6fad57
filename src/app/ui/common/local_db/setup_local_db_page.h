#pragma once

#include <qcoro/qcorotask.h>

#include "ui/common/alert_dialog.h"

namespace hv {

class ProviderContainer;

// The first-time fill of the local database, shown before the map while nobody may dismiss it. A fill that
// succeeds marks the database as set up and closes with complete; a failed one shows the error dialog and
// then ends like "キャンセル": the setup is requested again, the session ends and the dialog closes with
// cancel.
class SetupLocalDbPage final : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetupLocalDbPage)

public:
    explicit SetupLocalDbPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~SetupLocalDbPage() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> fill();
    QCoro::Task<> cancel();

    ProviderContainer &_container;
    bool _started = false;
    // Set once the fill's outcome no longer counts (cancelled, or handled).
    bool _ended = false;
};

} // namespace hv
