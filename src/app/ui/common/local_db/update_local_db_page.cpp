/*
 * Passes the loading dialog's start, cancel and leave hooks on to an owned notifier wrapper, whose
 * state changes come back through followWith.
 */
#include "ui/common/local_db/update_local_db_page.h"

#include "ui/common/local_db/update_local_db_page_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

UpdateLocalDbPage::UpdateLocalDbPage(ProviderContainer &container, QWidget *parent)
    : LocalDbLoadingDialog(parent), _update(std::make_unique<UpdateLocalDbPageNotifier>(container))
{
    setObjectName(u"UpdateLocalDbPage"_s);
    followWith([this](UpdateLocalDbPageNotifier::Listener listener) { return _update->listen(std::move(listener)); },
               _update->state());
}

UpdateLocalDbPage::~UpdateLocalDbPage()
{
    // Done here because _update still exists and virtual calls still reach this class's overrides.
    end();
}

void UpdateLocalDbPage::startLoad()
{
    _update->start();
}

void UpdateLocalDbPage::cancelLoad()
{
    _update->cancel();
}

void UpdateLocalDbPage::leave()
{
    _update->leave();
}

} // namespace hv
