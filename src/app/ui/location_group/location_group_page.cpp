/*
 * Shows the shared group list as a table and runs the dialogs that alter it. bindRecords ties the
 * table to the list's provider and turns row actions into coroutines, each of which opens a dialog
 * and waits for it to close. What happens next depends on the dialog: registering and editing
 * reload only on their own success result, deletion on any close. A reload just starts a fetch;
 * the new rows arrive through the provider.
 */
#include "ui/location_group/location_group_page.h"

#include <optional>
#include <utility>

#include <QPointer>

#include "common/constant/dialog_action_type.h"
#include "common/util/log.h"
#include "state/detach.h"
#include "ui/common/kit/management_list_view.h"
#include "ui/common/menu/row_menu_bar.h"
#include "ui/common/navigator.h"
#include "ui/common/provider/location_group_notifier.h"
#include "ui/location_group/delete_location_group_page.h"
#include "ui/location_group/location_group_form_dialog.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kCellLines = 3;
// The member list gets twice the room of the other columns.
constexpr int kMemberStretch = 2;

// Name, kind on two lines for both kinds, member names.
QList<RecordColumn<LocationGroup>> locationGroupColumns()
{
    using Column = RecordColumn<LocationGroup>;
    // These stand in the same order as the keys given to the ManagementListView in the
    // constructor: name, kind, bases. A column moved here has to move there too.
    return {Column::text(u"拠点グループ名"_s, [](const LocationGroup &group) { return group.locationGroupName; }),
            Column::text(u"グループ種別"_s, &groupTypeDisplayNameForMultiLine),
            Column::text(u"拠点リスト"_s, &LocationGroupPage::memberNames)};
}

} // namespace

LocationGroupPage::LocationGroupPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container),
      _list(new ManagementListView(u"拠点グループ管理"_s,
                                   {{.key = u"locationGroupName"_s, .lines = kCellLines},
                                    {.key = u"groupTypeDisplayName"_s, .lines = kCellLines},
                                    {.key = u"locationsName"_s, .stretch = kMemberStretch, .lines = kCellLines}}))
{
    setObjectName(u"locationGroupPage"_s);
    // The callbacks return at once: detach lets each coroutine run on by itself while its dialog
    // is open.
    _list->bindRecords(
        container, locationGroupNotifierProvider, locationGroupColumns(), [this] { reload(); },
        [this](const std::shared_ptr<LocationGroup> &group) { detach(edit(group)); },
        [this](const std::shared_ptr<LocationGroup> &group) { detach(remove(group)); });
    connect(_list, &ManagementListView::registerClicked, this, [this] { detach(add()); });
    RowMenuBar::frame(this, container, _list, u"拠点グループ管理"_s);
}

LocationGroupPage::~LocationGroupPage() = default;

// A null member still takes its place as an empty name, so A, null, B gives "A、、B".
QString LocationGroupPage::memberNames(const LocationGroup &group)
{
    if (!group.locations) {
        return {};
    }
    QStringList names;
    for (const std::shared_ptr<Location> &location : *group.locations) {
        names << (location ? location->locationName : QString());
    }
    return names.join(u"、"_s);
}

QCoro::Task<> LocationGroupPage::add()
{
    // The page may be destroyed while the dialog is open, and `this` would then dangle. The
    // QPointer turns null in that case, so it is tested first after the wait.
    const QPointer<LocationGroupPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (navigator == nullptr) {
        co_return;
    }
    // Taken before the wait, because _list may be gone once the dialog has closed.
    const ManagementListView::AfterDialog after = _list->afterDialog();
    const std::optional<DialogActionType> result = co_await LocationGroupFormDialog::open(*navigator, _container);
    // A dialog that closed without a result gives an empty optional, which equals no action, so it
    // causes no reload, just like cancel.
    if (self && result == DialogActionType::add && after.mayReload()) {
        log.debug(u"拠点グループ一覧取得APIを再実行 → 表示"_s);
        reload();
    }
}

// `group` is taken by value so that the coroutine owns a share of it; a reference to the caller's
// pointer might not outlive the first suspension.
QCoro::Task<> LocationGroupPage::edit(std::shared_ptr<LocationGroup> group)
{
    const QPointer<LocationGroupPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (navigator == nullptr) {
        co_return;
    }
    const ManagementListView::AfterDialog after = _list->afterDialog();
    const std::optional<DialogActionType> result =
        co_await LocationGroupFormDialog::open(*navigator, _container, std::move(group));
    if (self && result == DialogActionType::modify && after.mayReload()) {
        log.debug(u"拠点グループ一覧取得APIを再実行 → 表示"_s);
        reload();
    }
}

// Follows the same pattern as add and edit, with a null check on the page before anything of it is
// touched, but drops the dialog's result.
QCoro::Task<> LocationGroupPage::remove(std::shared_ptr<LocationGroup> group)
{
    const QPointer<LocationGroupPage> self(this);
    Navigator *navigator = Navigator::of(this);
    if (navigator == nullptr) {
        co_return;
    }
    // Whatever the dialog closed with: a refusal may have come with changes made elsewhere.
    const ManagementListView::AfterDialog after = _list->afterDialog();
    co_await DeleteLocationGroupPage::open(*navigator, _container, std::move(group));
    if (self && after.mayReload()) {
        log.info(u"拠点グループ一覧取得APIを再実行 → 表示"_s);
        reload();
    }
}

// Does not wait for the fetch, so callers go on before the new list is there.
void LocationGroupPage::reload()
{
    detach(_container.notifier(locationGroupNotifierProvider).fetchLocationGroups());
}

} // namespace hv
