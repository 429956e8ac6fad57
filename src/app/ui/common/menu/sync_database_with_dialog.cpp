/*
 * Opens the database update page as a dialog on the navigator found from the given widget, or only
 * logs an error when there is none.
 */
#include "ui/common/menu/sync_database_with_dialog.h"

#include "common/util/log.h"
#include "ui/common/local_db/update_local_db_page.h"
#include "ui/common/local_db/update_local_db_page_notifier.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

void syncDatabaseWithDialog(ProviderContainer &container, QWidget *context)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator) {
        log.error(u"no navigator to show the update on"_s);
        return;
    }
    // Renewed before the page is built, so the page starts on the new notifier.
    UpdateLocalDbPageNotifier::renew(container);
    navigator->open(new UpdateLocalDbPage(container), RouteOptions::dialog().withDismissable(false));
}

} // namespace hv
