/*
 * Holds the search conditions and works out what each dropdown may offer. Choices run from group
 * to base, prefecture, fire headquarters and city; choosing one clears those after it, and the
 * result is published in one step. The watch functions pass the state, the fetched lists and the
 * search index to the offered functions, which take all they need as arguments. search() waits
 * until the index and the groups have settled, then stores the query before it opens the results.
 * reset() returns the form to its start, with or without a default group.
 */
#include "ui/common/menu/rp_search/rp_search_condition_notifier.h"

#include <algorithm>
#include <utility>

#include "common/constant/user_role.h"
#include "state/session_state_notifier.h"
#include "ui/common/menu/rp_search/rp_search_result_notifier.h"
#include "ui/common/menu/stack_menu_bar_notifier.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/provider/rp_search_query.h"
#include "ui/common/provider/side_panel_search_provider.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Stands for "no restriction" as a settled choice. An empty group code is different: it means no
// default has been applied yet, and only then does applyDefaultGroup() act.
const QString kRpSearchConditionNotifierNoChoice = u"-1"_s;

QList<std::shared_ptr<City>> sortedByRubyThenCode(QList<std::shared_ptr<City>> cities)
{
    // A missing reading counts as an empty string, so those cities come first, ordered by code.
    // Equal readings also fall back to the code.
    std::stable_sort(cities.begin(), cities.end(), [](const auto &a, const auto &b) {
        const QString rubyA = a->cityNameRuby.value_or(QString());
        const QString rubyB = b->cityNameRuby.value_or(QString());
        if (rubyA != rubyB) {
            return rubyA < rubyB;
        }
        return a->cityCode < b->cityCode;
    });
    return cities;
}

// A list that is still loading, or failed without a value, counts as empty, so the dropdowns
// simply offer nothing from it.
template <class T>
QList<T> valueOr(const AsyncValue<QList<T>> &value)
{
    return value.value().value_or(QList<T>{});
}

} // namespace

// Only the general and cs roles start with a group of their own, and only if their account names
// one; everyone else gets "-1". The result is never empty, so once it is applied
// applyDefaultGroup() leaves the group alone.
QString defaultLocationGroupCode(const User *user)
{
    if (user == nullptr) {
        return kRpSearchConditionNotifierNoChoice;
    }
    const UserRole role = user->authority();
    if (role != UserRole::general && role != UserRole::cs) {
        return kRpSearchConditionNotifierNoChoice;
    }
    if (!user->accountAttribute || !user->accountAttribute->rendezvousPointDisplayGroup) {
        return kRpSearchConditionNotifierNoChoice;
    }
    return QString::number(user->accountAttribute->rendezvousPointDisplayGroup->locationGroupId);
}

// Names keep the order of the groups and of the bases inside them, and a repeated name stays at
// its first place. Groups holding A, B and then B, C, with C absent from the index, give A, B.
QStringList offeredLocationNames(const QString &groupCode, const QList<std::shared_ptr<LocationGroup>> &groups,
                                 const RpSearchIndex &index)
{
    QList<std::shared_ptr<LocationGroup>> chosen;
    // An empty code is not "-1": it takes the other branch, matches no group and so offers no
    // bases until a default is applied.
    if (groupCode == kRpSearchConditionNotifierNoChoice) {
        chosen = groups;
    } else {
        const auto found = std::find_if(groups.begin(), groups.end(), [&groupCode](const auto &group) {
            return QString::number(group->locationGroupId) == groupCode;
        });
        if (found != groups.end()) {
            chosen.append(*found);
        }
    }
    QStringList names;
    QSet<QString> seen;
    for (const auto &group : std::as_const(chosen)) {
        for (const EmbeddedLocation &location : group->embeddedLocation.value_or(ConstList<EmbeddedLocation>{})) {
            const QString name = location.locationName.value_or(QString());
            // A base the index does not know is left out, as are bases without a name.
            if (name.isEmpty() || seen.contains(name) || !index.bases.ordinals.contains(name)) {
                continue;
            }
            seen.insert(name);
            names.append(name);
        }
    }
    return names;
}

// A chosen base narrows the list to its own prefectures. Without one, no offered bases means no
// prefectures, "-1" as group means the full list, and a real group means the union over its bases:
// base A with codes 01 and 02 and base B with 02 and 03 offer 01, 02 and 03.
QList<std::shared_ptr<Prefecture>> offeredPrefectures(const RpSearchConditionState &state,
                                                      const QStringList &offeredBases,
                                                      const QList<std::shared_ptr<Prefecture>> &prefectures,
                                                      const RpSearchIndex &index)
{
    if (state.rpLocationNameState.isEmpty()) {
        if (offeredBases.isEmpty()) {
            return {};
        }
        if (state.selectedLocationGroupCode == kRpSearchConditionNotifierNoChoice) {
            return prefectures;
        }
    }
    QSet<QString> codes;
    const QStringList bases =
        state.rpLocationNameState.isEmpty() ? offeredBases : QStringList{state.rpLocationNameState};
    for (const QString &base : bases) {
        // value() gives an empty set for a base the index does not hold, so such a base adds
        // nothing.
        codes.unite(index.prefectureCodesOfBase.value(base));
    }
    QList<std::shared_ptr<Prefecture>> offered;
    // Walking the full list instead of the set keeps the order of `prefectures`, since a QSet has
    // no defined order.
    for (const auto &prefecture : prefectures) {
        if (codes.contains(prefecture->prefectureCode)) {
            offered.append(prefecture);
        }
    }
    return offered;
}

// Sorting comes first so that a name listed more than once keeps the place of its lowest second
// value. ("X ", 3), ("Y", 1), ("X", 2) sort to Y, X, "X " and give Y, X, because names are trimmed
// before they are compared.
QStringList offeredFireHeadquarters(QList<FireHeadquartersPair> pairs)
{
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const FireHeadquartersPair &a, const FireHeadquartersPair &b) { return a.second < b.second; });
    QStringList names;
    for (const FireHeadquartersPair &pair : std::as_const(pairs)) {
        const QString name = pair.first.trimmed();
        if (!name.isEmpty() && !names.contains(name)) {
            names.append(name);
        }
    }
    return names;
}

// Needs a prefecture or a fire headquarters; a base alone offers no cities. The codes come from
// one lookup for the exact combination of conditions, not from intersecting separate sets.
QList<std::shared_ptr<City>> offeredCities(const RpSearchConditionState &state,
                                           const QList<std::shared_ptr<City>> &cities, const RpSearchIndex &index)
{
    const bool hasPrefecture = state.selectedPrefectureCode != kRpSearchConditionNotifierNoChoice;
    const QString headquarters = state.rpFireHeadquartersNameState.trimmed();
    if (!hasPrefecture && headquarters.isEmpty()) {
        return {};
    }
    // A condition that is not set enters the key as nullopt, which keeps "not given" apart from
    // any real value such as "-1" or an empty name.
    const auto given = [](bool isGiven, const QString &value) {
        return isGiven ? std::optional<QString>(value) : std::nullopt;
    };
    const QSet<QString> codes = index.cityCodesOf.value(RpSearchIndex::cityKey(
        given(hasPrefecture, state.selectedPrefectureCode), given(!headquarters.isEmpty(), headquarters),
        given(!state.rpLocationNameState.isEmpty(), state.rpLocationNameState)));
    QList<std::shared_ptr<City>> offered;
    for (const auto &city : cities) {
        // With a prefecture chosen, a city must also belong to it, even if its code is in the set.
        if (codes.contains(city->cityCode) &&
            (!hasPrefecture || city->prefectureCode == state.selectedPrefectureCode)) {
            offered.append(city);
        }
    }
    return sortedByRubyThenCode(std::move(offered));
}

// Reads the names from the state it is given, so callers must update those fields first. The
// chosen headquarters is left out, so picking one does not shrink the list it was picked from.
RendezvousPointFilter buildFireHeadquarterSearchQuery(const RpSearchConditionState &state)
{
    QList<Filter> conditions;
    if (!state.rpPrefectureNameState.isEmpty()) {
        conditions.append(Filter::eq(u"prefectureName"_s, state.rpPrefectureNameState));
    }
    if (!state.rpLocationNameState.isEmpty()) {
        conditions.append(Filter::eq(u"locationName"_s, state.rpLocationNameState));
    }
    return std::make_shared<const Filter>(Filter::allOf(std::move(conditions)));
}

RpSearchConditionNotifier::RpSearchConditionNotifier(Ref ref) : Notifier(RpSearchConditionState{}), _ref(std::move(ref))
{
    // However a session ends (the menu, a forced logout, a refused token), the next user finds an empty form
    // with no group of the last user's company.
    _ref.listen(sessionStateProvider, [this](const auto &prev, const auto &next) {
        // Acts only on the step from a session to none. Signing in, or replacing one session by
        // another, does not reset the form here.
        if (prev && !next) {
            reset(true);
        }
    });
}

RpSearchConditionNotifier::~RpSearchConditionNotifier() = default;

// The GPS number, the name, the type and the status do not depend on the group and stay. All
// changes go into one copy, so listeners never see a new group beside an old base.
void RpSearchConditionNotifier::selectLocationGroup(const QString &code)
{
    RpSearchConditionState next = state();
    next.selectedLocationGroupCode = code;
    next.selectedLocationName.clear();
    next.rpLocationNameState.clear();
    next.rpPrefectureNameState.clear();
    next.rpFireHeadquartersNameState.clear();
    next.selectedPrefectureCode = kRpSearchConditionNotifierNoChoice;
    next.selectedCityCode = kRpSearchConditionNotifierNoChoice;
    next.rpCityNameState.clear();
    // A null query makes watchOfferedFireHeadquarters() return an empty list until a base or
    // prefecture is picked.
    next.fireHeadquarterSearchQuery = nullptr;
    setState(std::move(next));
}

void RpSearchConditionNotifier::selectLocation(const QString &name)
{
    RpSearchConditionState next = state();
    // The name goes into two fields: the form's dropdown shows selectedLocationName, while the
    // offered lists and the headquarters query read rpLocationNameState. They must change
    // together.
    next.selectedLocationName = name;
    next.rpLocationNameState = name;
    next.selectedPrefectureCode = kRpSearchConditionNotifierNoChoice;
    next.selectedCityCode = kRpSearchConditionNotifierNoChoice;
    next.rpPrefectureNameState.clear();
    next.rpFireHeadquartersNameState.clear();
    next.rpCityNameState.clear();
    // Built from `next` after the prefecture name is cleared, otherwise the query would still
    // filter by the old prefecture.
    next.fireHeadquarterSearchQuery = buildFireHeadquarterSearchQuery(next);
    setState(std::move(next));
}

void RpSearchConditionNotifier::selectPrefecture(const QString &code, const QString &name)
{
    RpSearchConditionState next = state();
    next.selectedPrefectureCode = code;
    next.rpPrefectureNameState = name;
    next.selectedCityCode = kRpSearchConditionNotifierNoChoice;
    next.rpCityNameState.clear();
    next.rpFireHeadquartersNameState.clear();
    // The base stays, so the query filters by the new prefecture and, if one is chosen, by the
    // base as well.
    next.fireHeadquarterSearchQuery = buildFireHeadquarterSearchQuery(next);
    setState(std::move(next));
}

// Clears only the city. The headquarters query stays as it is, so the other names remain on offer.
void RpSearchConditionNotifier::selectFireHeadquarters(const QString &name)
{
    edit([&](RpSearchConditionState &next) {
        next.rpFireHeadquartersNameState = name;
        next.selectedCityCode = kRpSearchConditionNotifierNoChoice;
        next.rpCityNameState.clear();
    });
}

void RpSearchConditionNotifier::selectCity(const QString &code, const QString &name)
{
    edit([&](RpSearchConditionState &next) {
        next.selectedCityCode = code;
        next.rpCityNameState = name;
    });
}

void RpSearchConditionNotifier::setGpsNumber(const QString &text)
{
    edit([&](RpSearchConditionState &next) { next.rpGpsNumberControllerState = text; });
}

void RpSearchConditionNotifier::setName(const QString &text)
{
    edit([&](RpSearchConditionState &next) { next.rpNameControllerState = text; });
}

void RpSearchConditionNotifier::selectType(const QString &label)
{
    edit([&](RpSearchConditionState &next) { next.rpTypeState = label; });
}

void RpSearchConditionNotifier::toggleStatus()
{
    edit([&](RpSearchConditionState &next) { next.rpStatus = !next.rpStatus; });
}

// Runs from a deferred call, so it checks mounted() before it touches the state. A group already
// set, "-1" included, is kept, which is why forms can call this on every show.
void RpSearchConditionNotifier::applyDefaultGroup()
{
    if (!_ref.mounted() || !state().selectedLocationGroupCode.isEmpty()) {
        return;
    }
    // A form still shown after a sign-out asks for nobody's group; the next user's own form sets theirs.
    const std::shared_ptr<User> user = _ref.read(loginUserProvider);
    if (!isSignedInUser(user.get())) {
        return;
    }
    RpSearchConditionState next = state();
    next.selectedLocationGroupCode = defaultLocationGroupCode(user.get());
    setState(std::move(next));
}

// With everything ready the search runs at once. Otherwise searchPending marks it as waiting,
// which also disables the button in the form, and the listeners below finish the job.
void RpSearchConditionNotifier::search()
{
    if (offeredBasesReady()) {
        searchNow();
        return;
    }
    edit([](RpSearchConditionState &next) { next.searchPending = true; });
    const auto retry = [this](const auto &, const auto &) {
        if (!offeredBasesReady()) {
            return;
        }
        _waitForBases.clear();
        // A reset meanwhile dropped the search.
        if (state().searchPending) {
            searchNow();
        }
    };
    // Clearing first replaces the listeners of an earlier waiting search. Both providers are
    // watched because either may be the last to settle.
    _waitForBases.clear();
    _waitForBases.push_back(_ref.container().listen(_rpSearchIndexProvider, retry));
    _waitForBases.push_back(_ref.container().listen(locationGroupRPDisplayProvider, retry));
}

bool RpSearchConditionNotifier::offeredBasesReady() const
{
    // A list that failed without a value counts as there: the search then runs with what there is.
    const auto settled = [](const auto &value) { return value.hasValue() || (!value.isLoading() && value.hasError()); };
    // The results are answered by the index being built, so the query waits for it too: the last index would
    // leave out a base the new points bring.
    const AsyncValue<std::shared_ptr<const RpSearchIndex>> index = _ref.read(_rpSearchIndexProvider);
    // The index must not be loading even if it still holds an older value, whereas for the groups
    // an older value is enough during a reload. A finished load that failed counts as settled for
    // both.
    return !index.isLoading() && settled(index) && settled(_ref.read(locationGroupRPDisplayProvider));
}

// The query is stored before the results are opened, so they find the new one. The index and the
// offered bases are read once here, so the query reflects this moment and does not follow later
// edits of the form.
void RpSearchConditionNotifier::searchNow()
{
    edit([](RpSearchConditionState &next) { next.searchPending = false; });
    const QStringList offered = _ref.read(_rpLocationNameInLocationGroupStateProvider);
    const std::shared_ptr<const RpSearchIndex> index = rp_search_detail::readIndex(_ref);
    _ref.set(_rpSearchQueryProvider, buildRpSearchQuery(state(), offered, *index));
    // The menu state decides where the results appear: in that one state they open through
    // openDestinationSearchResults(), in the others the menu itself switches to them.
    if (_ref.read(menuStateProvider) == StackMenuState::menuNotExtendedWithFlightMemo) {
        openDestinationSearchResults(_ref.container());
    } else {
        _ref.notifier(menuStateProvider).showResults();
    }
}

// Starts from a fresh state, so fields not set here return to their initial values. After a logout
// the group code is left empty, which lets applyDefaultGroup() choose for the next user; otherwise
// the current user's default is set right away.
void RpSearchConditionNotifier::reset(bool isLogout)
{
    RpSearchConditionState next;
    next.selectedLocationGroupCode =
        isLogout ? QString() : defaultLocationGroupCode(_ref.read(loginUserProvider).get());
    // The search, the fire-headquarters list and what the panel shows stay.
    next.fireHeadquarterSearchQuery = state().fireHeadquarterSearchQuery;
    setState(std::move(next));
}

namespace rp_search_detail {

// The base names depend only on the group code, the group list and the index. The result feeds
// watchOfferedPrefectures() and is read again by searchNow().
QStringList watchOfferedLocationNames(Ref ref)
{
    const QString code = ref.watch(rpSearchConditionProvider).selectedLocationGroupCode;
    return offeredLocationNames(code, valueOr(ref.watch(locationGroupRPDisplayProvider)), *watchIndex(ref));
}

QList<std::shared_ptr<Prefecture>> watchOfferedPrefectures(Ref ref)
{
    const RpSearchConditionState state = ref.watch(rpSearchConditionProvider);
    return offeredPrefectures(state, ref.watch(_rpLocationNameInLocationGroupStateProvider),
                              valueOr(ref.watch(prefecturesProvider)), *watchIndex(ref));
}

QStringList watchOfferedFireHeadquarters(Ref ref)
{
    const RendezvousPointFilter filter = ref.watch(rpSearchConditionProvider).fireHeadquarterSearchQuery;
    // Without a query there is nothing to ask for, so no headquarters provider is watched at all.
    if (!filter) {
        return {};
    }
    return offeredFireHeadquarters(valueOr(ref.watch(fireHeadquartersInRRQueryableProvider(filter))));
}

QList<std::shared_ptr<City>> watchOfferedCities(Ref ref)
{
    const RpSearchConditionState state = ref.watch(rpSearchConditionProvider);
    // A headquarters can be chosen without a prefecture, and its cities then have to be looked up
    // among all cities. With a prefecture, only that prefecture's list is requested.
    const QList<std::shared_ptr<City>> cities = state.selectedPrefectureCode == kRpSearchConditionNotifierNoChoice
                                                    ? valueOr(ref.watch(allCitiesProvider))
                                                    : valueOr(ref.watch(citiesProvider(state.selectedPrefectureCode)));
    return offeredCities(state, cities, *watchIndex(ref));
}

} // namespace rp_search_detail

} // namespace hv
