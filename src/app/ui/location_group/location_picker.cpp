/*
 * A base box with three faces stacked in one place: the box itself, a spinner while the list
 * loads, and a blank after a failure. The items come from two sources, the provider's full list
 * and the chosen bases passed to setChosen, and refill joins them whenever either changes. A pick
 * is only announced through picked; the owner has to add it to the chosen bases and pass them back
 * before it leaves the box.
 */
#include "ui/location_group/location_picker.h"

#include <optional>

#include <QComboBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "state/detach.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/kit/admin_form_dialog.h"
#include "ui/common/kit/async_value_binding.h"
#include "ui/common/kit/request_overlay.h"
#include "ui/common/navigator.h"
#include "ui/common/provider/location_notifier.h"
#include "ui/location_group/location_group_form_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

LocationPicker::LocationPicker(ProviderContainer &container, bool dismissableError, QWidget *parent)
    : QWidget(parent), _container(container), _area(new QStackedLayout(this)),
      _box(AdminFormDialog::dropdown(u"選択してください"_s)), _loading(new QWidget), _empty(new QWidget),
      _binding(new AsyncValueBinding(
          this, {OnLoading::spinner, OnFailure::retryDialog, FollowFrom::current, dismissableError}))
{
    _box->setObjectName(u"locationGroupLocationBox"_s);
    auto *spinner = new QVBoxLayout(_loading);
    spinner->setContentsMargins(0, 0, 0, 0);
    spinner->addWidget(new CircularProgressIndicator, 0, Qt::AlignCenter);
    _loading->setObjectName(u"locationBoxLoading"_s);
    _empty->setObjectName(u"locationBoxEmpty"_s);
    // The blank has no content to give it a height, so it takes the box's height.
    _empty->setFixedHeight(_box->sizeHint().height());
    _area->addWidget(_box);
    _area->addWidget(_loading);
    _area->addWidget(_empty);
    // activated also answers a pick of an item that looks selected; the refills change the index too, and
    // must not count as picks.
    connect(_box, &QComboBox::activated, this, [this](int index) {
        // Rejects an index that matches no entry of _offered, such as -1.
        if (index < 0 || index >= _offered.size()) {
            return;
        }
        // Copied rather than referenced: a receiver of picked may call setChosen, whose refill
        // replaces _offered while the signal is still being handled.
        const std::shared_ptr<Location> location = _offered.at(index);
        emit picked(location);
        // Puts the box back to its hint even if no receiver called setChosen.
        refill();
    });
    _binding->onShown([this](AsyncValueBinding::Shown shown) {
        _area->setCurrentWidget(shown == AsyncValueBinding::Shown::loading   ? _loading
                                : shown == AsyncValueBinding::Shown::failure ? _empty
                                                                             : _box);
    });
    // The face switch and the retry are set before bind starts to follow the provider.
    _binding->setRetry([this] { detach(_container.notifier(locationNotifierProvider).fetchLocations()); });
    _binding->bind(container, locationNotifierProvider,
                   [this](const QList<std::shared_ptr<Location>> &all) { show(all); });
}

LocationPicker::~LocationPicker() = default;

// Whether more bases may be chosen is the caller's decision; this class applies no limit.
void LocationPicker::setChosen(const QList<std::shared_ptr<Location>> &chosen, bool enabled)
{
    _chosen = chosen;
    _box->setEnabled(enabled);
    refill();
}

void LocationPicker::show(const QList<std::shared_ptr<Location>> &all)
{
    _all = all;
    // New data brings the box back, whichever face was up.
    _area->setCurrentWidget(_box);
    refill();
}

void LocationPicker::refill()
{
    // Clearing and filling change the current index, and the blocker keeps those signals from
    // listeners until the function returns.
    const QSignalBlocker blocker(_box);
    // Item i of the box must stand for _offered[i], so both are rebuilt together and in the same
    // order.
    _offered = LocationGroupFormNotifier::offered(_all, _chosen);
    _box->clear();
    for (const std::shared_ptr<Location> &location : std::as_const(_offered)) {
        _box->addItem(location->locationName);
    }
    // QComboBox can select the first item by itself when it is filled; -1 clears that so that the
    // hint shows.
    _box->setCurrentIndex(-1);
}

} // namespace hv
