#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "model/entity/city.h"
#include "model/entity/location_group.h"
#include "model/entity/prefecture.h"
#include "model/entity/rendezvous_point.h"
#include "model/entity/user.h"
#include "model/local_db/local_read_providers.h"
#include "state/provider.h"
#include "ui/common/provider/rp_search_index.h"

namespace hv {

// The rendezvous-point search form's conditions, kept for the whole run. "-1" means no choice (all groups,
// no prefecture, no city); an empty group code means the current user's default group is not set yet.
struct RpSearchConditionState {
    QString selectedLocationGroupCode{};
    QString selectedLocationName{};
    QString rpLocationNameState{};
    QString selectedPrefectureCode = QStringLiteral("-1");
    QString rpPrefectureNameState{};
    QString rpFireHeadquartersNameState{};
    QString selectedCityCode = QStringLiteral("-1");
    QString rpCityNameState{};
    QString rpGpsNumberControllerState{};
    QString rpNameControllerState{};
    QString rpTypeState{};
    bool rpStatus = true;
    // The condition whose points give the fire-headquarters list; null while none is set.
    RendezvousPointFilter fireHeadquarterSearchQuery{};
    // "検索" pressed while the stored points are indexed: the search runs once they are.
    bool searchPending = false;

    friend bool operator==(const RpSearchConditionState &, const RpSearchConditionState &) = default;
};

// The default group of a user: for general and cs the display group's decimal id, or "-1" without one;
// "-1" for every other role.
[[nodiscard]] QString defaultLocationGroupCode(const User *user);

// The bases the group offers: its listed base names (every group's for "-1") that are not empty and carry
// rendezvous points, without duplicates, in the groups' order. No such group, or an empty code, offers none.
[[nodiscard]] QStringList offeredLocationNames(const QString &groupCode,
                                               const QList<std::shared_ptr<LocationGroup>> &groups,
                                               const RpSearchIndex &index);

// The prefectures offered below the base choice.
[[nodiscard]] QList<std::shared_ptr<Prefecture>>
offeredPrefectures(const RpSearchConditionState &state, const QStringList &offeredBases,
                   const QList<std::shared_ptr<Prefecture>> &prefectures, const RpSearchIndex &index);

// The fire-headquarters names offered: by ascending id, trimmed, each once at its first place.
[[nodiscard]] QStringList offeredFireHeadquarters(QList<FireHeadquartersPair> pairs);

// The cities offered below the prefecture and fire-headquarters choices, by ruby then code. `cities` are the
// chosen prefecture's, or every city when no prefecture is chosen. A stored fire-headquarters name counts
// by its trimmed form.
[[nodiscard]] QList<std::shared_ptr<City>> offeredCities(const RpSearchConditionState &state,
                                                         const QList<std::shared_ptr<City>> &cities,
                                                         const RpSearchIndex &index);

// The condition of the fire-headquarters list: the chosen prefecture and base names, both when set.
[[nodiscard]] RendezvousPointFilter buildFireHeadquarterSearchQuery(const RpSearchConditionState &state);

// The only writer of the form's state. Each dropdown's choice writes the conditions below it; where the
// fire-headquarters list's condition is rebuilt, that comes last, from the changed state.
class RpSearchConditionNotifier final : public Notifier<RpSearchConditionState>
{
    Q_DISABLE_COPY_MOVE(RpSearchConditionNotifier)

public:
    explicit RpSearchConditionNotifier(Ref ref);
    ~RpSearchConditionNotifier() override;

    void selectLocationGroup(const QString &code);
    void selectLocation(const QString &name);
    void selectPrefecture(const QString &code, const QString &name);
    void selectFireHeadquarters(const QString &name);
    void selectCity(const QString &code, const QString &name);
    void setGpsNumber(const QString &text);
    void setName(const QString &text);
    void selectType(const QString &label);
    void toggleStatus();
    // Sets the signed-in user's default group while none is set; reads the user when it runs, and does nothing
    // while no user is signed in.
    void applyDefaultGroup();
    // Stores the search of the current state and opens its results; while the stored points are indexed (the
    // first time, or again after they changed) and before the groups are read (the bases offered come from
    // them) it waits for them, the search pending.
    void search();
    // With isLogout the group is left unset, for the next user's default. A pending search is dropped.
    void reset(bool isLogout);

private:
    void searchNow();
    // Whether the index of the stored points, built to the end, and the groups, which the offered bases come
    // from, are there.
    [[nodiscard]] bool offeredBasesReady() const;
    // Writes the state as `change` edits a copy of it.
    template <class F>
    void edit(F change)
    {
        RpSearchConditionState next = state();
        change(next);
        setState(std::move(next));
    }

    Ref _ref;
    // While a search waits for what the offered bases come from.
    std::vector<ProviderSubscription> _waitForBases;
};

inline constexpr NotifierProvider<RpSearchConditionNotifier> rpSearchConditionProvider;

namespace rp_search_detail {
QStringList watchOfferedLocationNames(Ref ref);
QList<std::shared_ptr<Prefecture>> watchOfferedPrefectures(Ref ref);
QStringList watchOfferedFireHeadquarters(Ref ref);
QList<std::shared_ptr<City>> watchOfferedCities(Ref ref);
} // namespace rp_search_detail

// The groups of the group dropdown, in the store's order (empty while loading).
inline constexpr Provider<QList<std::shared_ptr<LocationGroup>>> rpSearchLocationGroupsProvider{
    [](Ref ref) {
        return ref.watch(locationGroupRPDisplayProvider).value().value_or(QList<std::shared_ptr<LocationGroup>>{});
    },
    ProviderLifetime::autoDispose};

inline constexpr Provider<QStringList> _rpLocationNameInLocationGroupStateProvider{
    &rp_search_detail::watchOfferedLocationNames, ProviderLifetime::autoDispose};
inline constexpr Provider<QList<std::shared_ptr<Prefecture>>> _prefecturesInLocationProvider{
    &rp_search_detail::watchOfferedPrefectures, ProviderLifetime::autoDispose};
inline constexpr Provider<QStringList> _fireHeadquarterProvider{&rp_search_detail::watchOfferedFireHeadquarters};
inline constexpr Provider<QList<std::shared_ptr<City>>> _citiesListProvider{&rp_search_detail::watchOfferedCities};
inline constexpr Provider<bool> _enalbeFireHeadquarterProvider{
    [](Ref ref) {
        const RpSearchConditionState &state = ref.watch(rpSearchConditionProvider);
        return !state.rpLocationNameState.isEmpty() || !state.rpPrefectureNameState.isEmpty();
    },
    ProviderLifetime::autoDispose};
inline constexpr Provider<bool> _enalbeCityProvider{
    [](Ref ref) {
        const RpSearchConditionState &state = ref.watch(rpSearchConditionProvider);
        return !state.rpPrefectureNameState.isEmpty() || !state.rpFireHeadquartersNameState.isEmpty();
    },
    ProviderLifetime::autoDispose};

} // namespace hv
