#pragma once

#include <memory>

#include "ui/common/local_db/local_db_loading_dialog.h"

namespace hv {

class ProviderContainer;
class UpdateLocalDbPageNotifier;

// The manual update of the local database: it runs the update of the notifier that updateLocalDbProvider
// holds when the dialog is built (the caller has just made it fresh). While the dialog is shown it keeps
// isDisplayingUpdateLocalDbPageProvider true, so that the periodic update starts no run; it clears the flag
// whichever way it goes, a removal by a sign-out included.
class UpdateLocalDbPage final : public LocalDbLoadingDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateLocalDbPage)

public:
    explicit UpdateLocalDbPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~UpdateLocalDbPage() override;

private:
    void startLoad() override;
    void cancelLoad() override;
    void leave() override;

    std::unique_ptr<UpdateLocalDbPageNotifier> _update;
};

} // namespace hv
