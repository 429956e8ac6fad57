/*
 * Keeps the rendezvous-point form's state in step with its text boxes and dropdowns, and builds
 * the body of a save from both. Edits that readiness depends on reach updateState, which
 * recomputes isReadyToSend before the state is published. Changes that must leave readiness alone
 * call setState directly, so the choice between the two matters. The GPS number, the name and the
 * coordinate parts are copied into the state as they change, while the remaining texts stay in
 * their boxes until body collects them. The base list is a snapshot, and a point set up before it
 * arrives leaves its base name behind to be resolved later.
 */
#include "ui/rendezvous_point/editing_rendezvous_point_notifier.h"

#include <utility>

#include "common/constant/user_role.h"
#include "state/form/focus_node.h"
#include "state/form/text_controller.h"
#include "state/shared_preference.h"
#include "ui/common/provider/location_notifier.h"
#include "ui/common/provider/login_user_notifier.h"

namespace hv {

namespace {

using EditingRpE = EditingRendezvousPointEntity;

// A box has no unset value, so an absent field is put in as empty text.
QString textOf(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

} // namespace

// The base class reads the clock from ref before ref is moved into _ref; the base list is then
// read through _ref, which works because _ref is declared ahead of _locationsProvider. Keep both
// orders.
EditingRendezvousPointNotifier::EditingRendezvousPointNotifier(Ref ref)
    : Notifier(EditingRpE{.registerDate = ref.clock().now()}), _ref(std::move(ref)),
      _locationsProvider(_ref.read(locationNotifierProvider).value()), _gpsNumber(copiedBox(&EditingRpE::gpsNumber)),
      _mapPage(new TextController(this)), _owner(new TextController(this)), _phoneNumber(new TextController(this)),
      _name(copiedBox(&EditingRpE::rendezvousPointName)), _rubi(new TextController(this)),
      _address(new TextController(this)),
      _coordinates(new CoordinatePartsController(
          [this](Part part) { return state().*CoordinatePartsController::fieldOf<EditingRpE>(part); },
          [this](Part part, std::optional<qint64> value) {
              // Each coordinate part is a field of the state picked by its member pointer, so one
              // pair of lambdas serves the six boxes, and a changed part re-evaluates readiness.
              updateState(state().copyWith(CoordinatePartsController::fieldOf<EditingRpE>(part), value));
          },
          this)),
      _surface(new TextController(this)), _elevation(new TextController(this)), _naming(new TextController(this)),
      _remarks(new TextController(this)), _precautions(new TextController(this))
{
    initLocations();
    if (!_locationsProvider) {
        // Not loaded yet (a cs user's management page does not load it): the first list that arrives is the
        // snapshot, and a point set up meanwhile finds its base in it.
        _ref.listen(locationNotifierProvider, [this](const auto &, const auto &next) {
            // Once a snapshot exists later lists are ignored, so the offered bases do not change
            // under the user. Loading and failed values are passed over and the wait goes on.
            if (_locationsProvider || next.isLoading() || next.hasError() || !next.value()) {
                return;
            }
            _locationsProvider = next.value();
            initLocations();
            // A base chosen by hand while the list was on its way wins over the point's own.
            // setState leaves the readiness flag as it stands.
            if (_pendingBaseName && !state().location) {
                setState(state().copyWith(&EditingRpE::location, baseNamed(*_pendingBaseName)));
            }
            _pendingBaseName.reset();
        });
    }
}

EditingRendezvousPointNotifier::~EditingRendezvousPointNotifier() = default;

// Makes a box whose text is mirrored into the given state field. It is for the two texts that
// isReadyToSend tests; the plain boxes are read when saving.
TextController *EditingRendezvousPointNotifier::copiedBox(TextField field)
{
    auto *box = new TextController(this);
    connect(box, &TextController::textChanged, this, [this, box, field] {
        // A text equal to the stored one publishes nothing. An unset field differs from an empty
        // text, so clearing a box stores an empty string rather than none, which is why readiness
        // tests for both.
        if (state().*field == std::optional<QString>(box->text())) {
            return;
        }
        updateState(state().copyWith(field, box->text()));
    });
    return box;
}

// Rebuilds the offered bases from the snapshot: the whole list for a data admin, otherwise the
// bases of the login user's management group. Without a list, a user or a group the choice is
// empty.
void EditingRendezvousPointNotifier::initLocations()
{
    QList<std::shared_ptr<Location>> choices;
    if (_locationsProvider) {
        if (userRoleFrom(SharedPreference::getRole().value_or(QString())) == UserRole::dataAdmin) {
            choices = *_locationsProvider;
        } else if (const std::shared_ptr<User> user = _ref.read(loginUserProvider);
                   user && user->accountAttribute && user->accountAttribute->csManagementGroup &&
                   user->accountAttribute->csManagementGroup->locations) {
            // The group's order; a base the list lacks is not offered.
            for (const auto &member : *user->accountAttribute->csManagementGroup->locations) {
                // Matching by id from the group's side keeps the group's order: a group of 3, 1, 9
                // against a list of 1, 2, 3 offers 3, 1. The break takes the first match, so a
                // repeated id in the list is not offered twice for one member.
                for (const auto &base : *_locationsProvider) {
                    if (member && base && base->locationId == member->locationId) {
                        choices.append(base);
                        break;
                    }
                }
            }
        }
    }
    // Set without evaluating readiness, which looks at the chosen base and not at the choices.
    setState(state().copyWith(&EditingRpE::locations, ConstList<std::shared_ptr<Location>>(std::move(choices))));
}

// Searches the whole snapshot rather than the offered choices, so a prefilled base may be one that
// the user's group does not include.
std::shared_ptr<Location> EditingRendezvousPointNotifier::baseNamed(const QString &name) const
{
    if (_locationsProvider) {
        for (const auto &candidate : *_locationsProvider) {
            if (candidate && candidate->locationName == name) {
                return candidate;
            }
        }
    }
    return nullptr;
}

// The presence tests come first, so the degrees are dereferenced only when set. The upper limits
// are exclusive: latitude 46 passes with any minutes and 47 does not; longitude 154 passes and 155
// does not.
bool EditingRendezvousPointNotifier::isReadyToSend(const EditingRendezvousPointEntity &e)
{
    return e.location && e.rendezvousPointName && !e.rendezvousPointName->isEmpty() && e.gpsNumber &&
           !e.gpsNumber->isEmpty() && e.prefectureCode && e.cityCode && e.latitudeDeg && e.latitudeMin &&
           e.latitudeSec && e.longitudeDeg && e.longitudeMin && e.longitudeSec && *e.latitudeDeg >= 20 &&
           *e.latitudeDeg < 47 && *e.longitudeDeg >= 122 && *e.longitudeDeg < 155;
}

// Takes the new state by value and sets the flag on it before publishing, so listeners get the
// change and its readiness in one step.
void EditingRendezvousPointNotifier::updateState(EditingRendezvousPointEntity entity)
{
    entity.isReadyToSend = isReadyToSend(entity);
    setState(std::move(entity));
}

void EditingRendezvousPointNotifier::setupEditingRendezvousPoint(const std::shared_ptr<const RendezvousPoint> &point)
{
    if (!point) {
        return;
    }
    // Each text runs its box's listener, as typing it would; the state set last overrides what they made.
    _gpsNumber->setText(textOf(point->gpsNumber));
    _mapPage->setText(textOf(point->mapPage));
    _owner->setText(textOf(point->owner));
    _phoneNumber->setText(textOf(point->phoneNumber));
    _name->setText(textOf(point->rendezvousPointName));
    _rubi->setText(textOf(point->rendezvousPointNameRubi));
    _address->setText(textOf(point->address));
    _coordinates->setTexts(point->latitudeDms, point->longitudeDms);
    _surface->setText(textOf(point->surfaceAndSpace));
    // Tests for presence, not for zero: an elevation of 0 shows as "0", a missing one as an empty
    // box.
    _elevation->setText(point->elevation ? QString::number(*point->elevation) : QString());
    _naming->setText(textOf(point->naming));
    _remarks->setText(textOf(point->remarks));
    _precautions->setText(textOf(point->precausions));

    // The point carries only its base's name.
    if (!_locationsProvider) {
        // Left for the listener set in the constructor. A second point set up before the list
        // arrives replaces the name, even with none.
        _pendingBaseName = point->locationName;
    }
    // Must stay after the box texts, whose listeners write to the state as well. While the list is
    // missing the base is null here and is filled in when it arrives.
    setState(state().filledFrom(*point, point->locationName ? baseNamed(*point->locationName) : nullptr));
}

void EditingRendezvousPointNotifier::onLocationChanged(const std::shared_ptr<Location> &location)
{
    updateState(state().copyWith(&EditingRpE::location, location));
}

// Choosing the same prefecture again keeps the city. A different one replaces the three fields in
// one copy, so no listener sees the new prefecture with the old city, and the form is not ready
// until a city is chosen.
void EditingRendezvousPointNotifier::onPrefectureChanged(const Prefecture &prefecture)
{
    if (state().prefectureCode == std::optional<QString>(prefecture.prefectureCode)) {
        return;
    }
    updateState(state().copyWith(&EditingRpE::prefectureCode, std::optional<QString>(prefecture.prefectureCode),
                                 &EditingRpE::cityCode, std::optional<QString>(), &EditingRpE::fireHeadquarters,
                                 std::optional<QString>()));
}

void EditingRendezvousPointNotifier::onCityChanged(const City &city)
{
    if (state().cityCode == std::optional<QString>(city.cityCode)) {
        return;
    }
    updateState(state().copyWith(&EditingRpE::cityCode, std::optional<QString>(city.cityCode)));
}

void EditingRendezvousPointNotifier::onFireHeadquartersChanged(const QString &name)
{
    if (state().fireHeadquarters == std::optional<QString>(name)) {
        return;
    }
    updateState(state().copyWith(&EditingRpE::fireHeadquarters, std::optional<QString>(name)));
}

// There is no test for an equal value here or in the next handlers, so choosing the same entry
// again still re-evaluates readiness and can lift a disable().
void EditingRendezvousPointNotifier::onStatusChanged(RendezvousPointStatus status)
{
    updateState(state().copyWith(&EditingRpE::rendezvousPointStatus, status));
}

void EditingRendezvousPointNotifier::onTypeChanged(RendezvousPointType type)
{
    updateState(state().copyWith(&EditingRpE::rendezvousPointType, type));
}

void EditingRendezvousPointNotifier::onAdizChanged(Adiz adiz)
{
    updateState(state().copyWith(&EditingRpE::adiz, adiz));
}

void EditingRendezvousPointNotifier::onBubbleBackgroundColorChanged(RendezvousPointBubbleBackgroundColor color)
{
    updateState(state().copyWith(&EditingRpE::rendezvousPointBubbleBackgroundColor, color));
}

void EditingRendezvousPointNotifier::onRegisterDateChanged(const QDateTime &date)
{
    updateState(state().copyWith(&EditingRpE::registerDate, std::optional<QDateTime>(date)));
}

// The state is passed unchanged because the edited text is not part of it; the call matters for
// recomputing the flag, which also makes a complete form ready again after disable().
void EditingRendezvousPointNotifier::onUnnessesarryTextChanged()
{
    updateState(state());
}

// Goes past updateState on purpose: the fields are still complete, so evaluating them would set
// the flag straight back to true.
void EditingRendezvousPointNotifier::disable()
{
    setState(state().copyWith(&EditingRpE::isReadyToSend, false));
}

void EditingRendezvousPointNotifier::updateIsDuplicatedGpsNumber(bool duplicated)
{
    setState(state().copyWith(&EditingRpE::isDuplicatedGpsNumber, duplicated));
}

// Elevation is handed on as typed. The coordinates are absent here because body takes them from
// the state.
RendezvousPointFormTexts EditingRendezvousPointNotifier::formTexts() const
{
    return RendezvousPointFormTexts{.rendezvousPointName = _name->text(),
                                    .rendezvousPointNameRubi = _rubi->text(),
                                    .gpsNumber = _gpsNumber->text(),
                                    .mapPage = _mapPage->text(),
                                    .owner = _owner->text(),
                                    .phoneNumber = _phoneNumber->text(),
                                    .address = _address->text(),
                                    .surfaceAndSpace = _surface->text(),
                                    .remarks = _remarks->text(),
                                    .naming = _naming->text(),
                                    .precausions = _precautions->text(),
                                    .elevation = _elevation->text()};
}

std::optional<AddModifyRendezvousPointEntity>
EditingRendezvousPointNotifier::body(QList<QString> vicinityPhotoFileIds, QList<QString> referenceFileIds) const
{
    return AddModifyRendezvousPointEntity::fromEditingRendezvousPointEntity(
        state(), formTexts(), std::move(vicinityPhotoFileIds), std::move(referenceFileIds));
}

} // namespace hv
