#pragma once

#include <qcoro/qcorotask.h>

#include "model/entity/setup_local_db_state.h"
#include "state/provider_element.h"
#include "ui/common/alert_dialog.h"

namespace hv {

class ProviderContainer;

// The first-time fill of the local database, shown before the map while nobody may dismiss it. It runs the
// fill of a fresh SetupLocalDbNotifier and follows its state: a completed fill closes it with complete; a
// failed one shows the error dialog and then ends like "キャンセル": the notifier cancels (the setup is
// requested again and the session ends) and the dialog closes with cancel.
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
    void start();
    void onState(const SetupLocalDbState &state);
    QCoro::Task<> showErrorThenCancel();
    void cancel();

    ProviderContainer &_container;
    ProviderSubscription _state;
    bool _started = false;
    // Set once the dialog has closed itself or is about to.
    bool _closing = false;
};

} // namespace hv
