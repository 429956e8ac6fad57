/*
 * Runs one dialog body for both registering and editing an attribute; whether `_attribute` is set
 * selects the titles, the save and the closing action. Data goes round in a loop: the bindings
 * store the server lists, `render` filters them into the offered lists and fills the dropdowns,
 * and a pick goes by index to the form notifier. That notifier writes the choice providers, whose
 * listeners call `render` again. Saves start in `tapDoneButton` and report back through the
 * request overlay, which closes the dialog on success. The offered lists must match what the
 * dropdowns last showed, because picks are resolved against them.
 */
#include "ui/account_attribute/account_attribute_form_dialog.h"

#include <utility>

#include <QPointer>

#include "state/detach.h"
#include "ui/account_attribute/account_attribute_notifier.h"
#include "ui/account_attribute/add_account_attribute_notifier.h"
#include "ui/account_attribute/editing_account_attribute_notifier.h"
#include "ui/common/kit/bound_dropdown.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/kit/request_overlay.h"
#include "ui/common/navigator.h"
#include "ui/common/provider/location_group_notifier.h"
#include "ui/common/provider/location_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Dereferences each item unchecked, so the list must hold no null; the offered lists meet this
// because the notifier drops nulls when it builds them. The names keep the list's order, so a row
// index in the box is also an index into that list.
template <class T, class Name>
QStringList namesOf(const QList<std::shared_ptr<T>> &items, Name name)
{
    QStringList names;
    for (const std::shared_ptr<T> &item : items) {
        names << (*item).*name;
    }
    return names;
}

} // namespace

// The base class is initialised before the members, so the titles still read `attribute` before it
// is moved into `_attribute`. From there on only `_attribute` may be used.
AccountAttributeFormDialog::AccountAttributeFormDialog(ProviderContainer &container,
                                                       std::optional<AccountAttribute> attribute)
    : FormDialog(attribute ? u"アカウント属性を編集"_s : u"アカウント属性を登録"_s,
                 attribute ? u"変更する"_s : u"登録する"_s),
      _container(container), _attribute(std::move(attribute)),
      _location(new BoundDropdown(u"locationDropdownButton"_s, u"拠点を選択してください"_s)),
      _rpGroup(new BoundDropdown(u"rpLocationGroupsDropdownButton"_s, u"拠点グループを選択してください"_s)),
      _csGroup(new BoundDropdown(u"csLocationGroupsDropdownButton"_s, u"拠点グループを選択してください"_s))
{
    setObjectName(_attribute ? u"EditingAccountAttributePage"_s : u"AddAccountAttributePage"_s);
    addField(u"属性名/発着拠点"_s, _location);
    addField(u"RP情報利用拠点"_s, _rpGroup);
    addField(u"CS管理拠点"_s, _csGroup);
    doneButton()->setObjectName(u"applyButton"_s);
    cancelButton()->setObjectName(u"cancelButton"_s);
    connect(_location, &BoundDropdown::picked, this, [this](int index) { pick(AttributeBox::location, index); });
    connect(_rpGroup, &BoundDropdown::picked, this, [this](int index) { pick(AttributeBox::rpGroup, index); });
    connect(_csGroup, &BoundDropdown::picked, this, [this](int index) { pick(AttributeBox::csGroup, index); });
    connect(doneButton(), &QAbstractButton::clicked, this, &AccountAttributeFormDialog::tapDoneButton);
    connect(cancelButton(), &QAbstractButton::clicked, this, &AccountAttributeFormDialog::cancel);

    // The form's state lives while the dialog listens to it; the lists are shared with whoever else shows
    // them (the attribute list with the page that opened this form).
    const auto follow = [this](const auto &provider) {
        _links.push_back(_container.listen(provider, [this](const auto &, const auto &) { render(); }));
    };
    follow(accountAttributeFormNotifierProvider);
    follow(locationProvider);
    follow(rpLocationGroupProvider);
    follow(csLocationGroupProvider);
    follow(updateLocationDropDownChangeProvider);
    follow(updateRpLocationGroupDropDownChangeProvider);
    follow(updateCsLocationGroupDropDownChangeProvider);
    follow(doneButtonProvider);
    follow(accountAttributeProvider);
    bindList(AttributeBox::location, locationNotifierProvider, _allLocations,
             [this] { detach(_container.notifier(locationNotifierProvider).fetchLocations()); });
    // Both group boxes follow the same provider and write the same `_allGroups`; they differ only
    // by the flag that `renderGroups` filters on afterwards.
    for (const AttributeBox box : {AttributeBox::rpGroup, AttributeBox::csGroup}) {
        bindList(box, locationGroupNotifierProvider, _allGroups,
                 [this] { detach(_container.notifier(locationGroupNotifierProvider).fetchLocationGroups()); });
    }

    RequestOverlay *overlay = this->overlay();
    // The opener learns of the save only through the closing action, so the saved attribute itself
    // is ignored here.
    const auto onSaved = [this](const std::optional<AccountAttribute> &) {
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->close(this, _attribute ? DialogActionType::modify : DialogActionType::add);
        }
    };
    const auto onFailed = [this](const ApiFailure &) { onSaveFailed(); };
    // Only the save of the current mode is bound. `tapDoneButton` has to branch the same way, or
    // the result of its request would reach neither callback.
    if (_attribute) {
        overlay->bind(container, editingAccountAttributeNotifierProvider, onSaved, onFailed);
    } else {
        overlay->bind(container, addAccountAttributeNotifierProvider, onSaved, onFailed);
    }
    // Brings the boxes and the done button to their starting state without waiting for a provider
    // to change.
    render();
}

AccountAttributeFormDialog::~AccountAttributeFormDialog() = default;

// `into` is captured by reference and written whenever the binding delivers a list, so it must be
// a member of the dialog and not a local. `listShown` is connected before `bind`, so that a list
// shown during the bind also leads to a render.
template <class P, class Items>
void AccountAttributeFormDialog::bindList(AttributeBox box, const P &provider, Items &into, std::function<void()> retry)
{
    BoundDropdown *list = dropdown(box);
    connect(list, &BoundDropdown::listShown, this, &AccountAttributeFormDialog::render);
    list->bind(
        _container, provider, [&into](const Items &items) { into = items; }, std::move(retry));
}

// Not a coroutine itself: the dialog is built at once and the task of `push` is passed on. That
// task yields the action given to the navigator's `close`.
QCoro::Task<std::optional<DialogActionType>> AccountAttributeFormDialog::open(Navigator &navigator,
                                                                              ProviderContainer &container,
                                                                              std::optional<AccountAttribute> attribute)
{
    AccountAttributeFormDialog *dialog = nullptr;
    if (attribute) {
        dialog = new EditingAccountAttributePage(container, std::move(*attribute));
    } else {
        dialog = new AddAccountAttributePage(container);
    }
    return navigator.push<DialogActionType>(dialog, RouteOptions::dialog().withDismissable(false));
}

// The null at the end is reached only by a value outside the enum; `showsList` and `bindList` use
// the result without a check.
BoundDropdown *AccountAttributeFormDialog::dropdown(AttributeBox box) const
{
    switch (box) {
    case AttributeBox::location:
        return _location;
    case AttributeBox::rpGroup:
        return _rpGroup;
    case AttributeBox::csGroup:
        return _csGroup;
    }
    return nullptr;
}

// The reference stays usable because the constructor listens to this autoDispose provider, which
// keeps the notifier alive as long as the dialog holds its subscriptions.
AccountAttributeFormNotifier &AccountAttributeFormDialog::form() const
{
    return *_container.read(accountAttributeFormNotifierProvider);
}

void AccountAttributeFormDialog::render()
{
    // A fill of the edit form changes a provider, which asks for another pass; it runs after this one.
    if (_rendering) {
        _renderAgain = true;
        return;
    }
    _rendering = true;
    // Example: the edit form's base has id 7 and nothing is chosen yet. The first pass sets base
    // 7, the listener calls `render`, and that call only sets `_renderAgain`. The second pass
    // finds id 7 already chosen, fills nothing and the loop ends.
    do {
        _renderAgain = false;
        renderLocations();
        renderGroups(AttributeBox::rpGroup);
        renderGroups(AttributeBox::csGroup);
        // An edit sends both group ids: until both group boxes hold the list, they would go as 0 and wipe the
        // stored groups.
        const bool groupsShown = !_attribute || (showsList(AttributeBox::rpGroup) && showsList(AttributeBox::csGroup));
        // The provider holds the rule about the choices, while `groupsShown` adds what only the
        // dialog knows. When registering, the second part is true from the start, since the rule
        // itself already asks for both groups.
        doneButton()->setEnabled(_container.read(doneButtonProvider) && groupsShown);
    } while (_renderAgain);
    _rendering = false;
}

bool AccountAttributeFormDialog::showsList(AttributeBox box) const
{
    // A box binds after the one before it; until then it shows no list.
    return dropdown(box)->showsList();
}

void AccountAttributeFormDialog::renderLocations()
{
    // The box shows the spinner or the empty place meanwhile.
    if (!showsList(AttributeBox::location)) {
        return;
    }
    const QList<std::shared_ptr<Location>> &all = _allLocations;
    // The fill comes before `shownLocation`, so that this same pass already shows the filled base.
    if (_attribute) {
        form().prefillLocation(all, *_attribute);
    }
    // While the attribute list is loading the set is empty and the bases are offered unfiltered;
    // the listener on `accountAttributeProvider` renders again when the list changes, and the used
    // ones drop out.
    const QSet<qint64> used = AccountAttributeFormNotifier::usedLocationIds(_container.read(accountAttributeProvider));
    _offeredLocations = AccountAttributeFormNotifier::offeredLocations(all, used, _attribute);
    const std::shared_ptr<Location> shown = form().shownLocation(all, _attribute);
    // `indexOf` compares the pointers, which works because both `shown` and the offered list take
    // their elements from `all`. With bases 3 and 9 offered and 9 shown, the index is 1; a shown
    // base that is not offered gives -1, the same as none.
    _location->setItems(namesOf(_offeredLocations, &Location::locationName),
                        shown ? static_cast<int>(_offeredLocations.indexOf(shown)) : -1);
}

void AccountAttributeFormDialog::renderGroups(AttributeBox box)
{
    if (!showsList(box)) {
        return;
    }
    BoundDropdown *dropdown = this->dropdown(box);
    const QList<std::shared_ptr<LocationGroup>> &all = _allGroups;
    if (_attribute) {
        form().prefillGroup(box, all, *_attribute);
    }
    // A reference to the member, not a copy: `pick` later looks up the clicked row in this list.
    QList<std::shared_ptr<LocationGroup>> &offered = box == AttributeBox::rpGroup ? _offeredRpGroups : _offeredCsGroups;
    offered = AccountAttributeFormNotifier::offeredGroups(all, box);
    const std::shared_ptr<LocationGroup> shown = form().shownGroup(all, box);
    dropdown->setItems(namesOf(offered, &LocationGroup::locationGroupName),
                       shown ? static_cast<int>(offered.indexOf(shown)) : -1);
}

// The index counts rows of the offered list, not of the whole list from the server. One outside
// the range, such as -1, is ignored and leaves the choice and its flag as they were.
void AccountAttributeFormDialog::pick(AttributeBox box, int index)
{
    if (box == AttributeBox::location) {
        if (index >= 0 && index < _offeredLocations.size()) {
            form().pickLocation(_offeredLocations.at(index), _attribute);
        }
        return;
    }
    const QList<std::shared_ptr<LocationGroup>> &offered =
        box == AttributeBox::rpGroup ? _offeredRpGroups : _offeredCsGroups;
    if (index >= 0 && index < offered.size()) {
        form().pickGroup(box, offered.at(index), _attribute);
    }
}

// The entity is built from the choices at the moment of the tap, so later changes do not reach the
// request. The call is detached and nothing is awaited here; success and failure arrive through
// the callbacks bound to the overlay.
void AccountAttributeFormDialog::tapDoneButton()
{
    if (_attribute) {
        const EditingAccountAttributeEntity entity = form().editingEntity(*_attribute);
        detach(_container.notifier(editingAccountAttributeNotifierProvider).editAccountAttribute(entity));
    } else {
        const AddAccountAttributeEntity entity = form().addEntity();
        detach(_container.notifier(addAccountAttributeNotifierProvider).addAccountAttribute(entity));
    }
}

void AccountAttributeFormDialog::onSaveFailed()
{
    whileShown(this, [this] {
        if (Navigator *navigator = Navigator::of(this)) {
            detach(ErrorDialog::show(*navigator, ErrorDialogType::error, false));
        }
    });
    // Works out the done button again from the choices still held, so that the user can try again
    // once the rule is met.
    form().applyDoneRule(_attribute);
}

// Goes through the navigator because the task returned by `open` yields the action passed to
// `close`.
void AccountAttributeFormDialog::cancel()
{
    if (Navigator *navigator = Navigator::of(this)) {
        navigator->close(this, DialogActionType::cancel);
    }
}

// Passing no attribute is what makes this the register form; the base class does all the rest.
AddAccountAttributePage::AddAccountAttributePage(ProviderContainer &container)
    : AccountAttributeFormDialog(container, std::nullopt)
{}

AddAccountAttributePage::~AddAccountAttributePage() = default;

// Takes a plain attribute instead of an optional, so `_attribute` is set for the whole life of an
// edit form.
EditingAccountAttributePage::EditingAccountAttributePage(ProviderContainer &container, AccountAttribute attribute)
    : AccountAttributeFormDialog(container, std::move(attribute))
{}

EditingAccountAttributePage::~EditingAccountAttributePage() = default;

} // namespace hv
