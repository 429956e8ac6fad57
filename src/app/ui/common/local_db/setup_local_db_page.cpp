/*
 * Connects the loading dialog to the notifier that fills the database, passing start and cancel on
 * to it.
 */
#include "ui/common/local_db/setup_local_db_page.h"

#include "state/detach.h"
#include "ui/common/local_db/setup_local_db_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

SetupLocalDbPage::SetupLocalDbPage(ProviderContainer &container, QWidget *parent) : LocalDbLoadingDialog(parent)
{
    setObjectName(u"SetupLocalDbPage"_s);
    // A fresh notifier, and so a fresh fill, for each dialog.
    container.invalidate(setupLocalDbProvider);
    // Subscribes before the pointer is taken: the provider is disposed with its last listener, so
    // this subscription keeps the notifier alive.
    follow(container, setupLocalDbProvider);
    _notifier = &container.notifier(setupLocalDbProvider);
}

SetupLocalDbPage::~SetupLocalDbPage()
{
    end();
}

void SetupLocalDbPage::startLoad()
{
    if (_notifier) {
        detach(_notifier->setupLocalDb());
    }
}

void SetupLocalDbPage::cancelLoad()
{
    if (_notifier) {
        _notifier->cancel();
    }
}

} // namespace hv
