#pragma once

#include <QPointer>

#include "ui/common/local_db/local_db_loading_dialog.h"

namespace hv {

class ProviderContainer;
class SetupLocalDbNotifier;

// The first-time fill of the local database: it runs the fill of a fresh SetupLocalDbNotifier. Cancelling
// the fill ends the session (the notifier's cancel does it).
class SetupLocalDbPage final : public LocalDbLoadingDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetupLocalDbPage)

public:
    explicit SetupLocalDbPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~SetupLocalDbPage() override;

private:
    void startLoad() override;
    void cancelLoad() override;

    QPointer<SetupLocalDbNotifier> _notifier;
};

} // namespace hv
