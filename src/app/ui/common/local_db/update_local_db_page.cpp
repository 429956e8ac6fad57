#include "ui/common/local_db/update_local_db_page.h"

#include "state/detach.h"
#include "state/update_local_db_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

UpdateLocalDbPage::UpdateLocalDbPage(ProviderContainer &container, QWidget *parent)
    : LocalDbLoadingDialog(parent), _container(&container)
{
    setObjectName(u"UpdateLocalDbPage"_s);
    follow(container, updateLocalDbProvider);
    _notifier = &container.notifier(updateLocalDbProvider);
}

UpdateLocalDbPage::~UpdateLocalDbPage()
{
    end();
}

void UpdateLocalDbPage::startLoad()
{
    if (!_container || !_notifier) {
        return;
    }
    _container->set(isDisplayingUpdateLocalDbPageProvider, true);
    detach(_notifier->updateLocalDb());
}

void UpdateLocalDbPage::cancelLoad()
{
    if (_notifier) {
        _notifier->cancel();
    }
}

void UpdateLocalDbPage::leave()
{
    if (_container) {
        _container->set(isDisplayingUpdateLocalDbPageProvider, false);
    }
}

} // namespace hv
