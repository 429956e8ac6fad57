#pragma once

class QWidget;

namespace hv {

class ProviderContainer;

// The menus' "データ同期": a manual update of the local database from a fresh notifier, shown in the update
// dialog on the navigator of `context`, which nobody may dismiss. Returns at once; the dialog's result is
// not used.
void syncDatabaseWithDialog(ProviderContainer &container, QWidget *context);

} // namespace hv
