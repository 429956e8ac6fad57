#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <QHash>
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

    friend bool operator==(const RpSearchConditionState &, const RpSearchConditionState &) = default;
};

// What the offered lists and the search need of the stored rendezvous points, built once per load on a
// worker so that no choice rescans every point on the UI thread. The search reads the filtered properties
// column by column (texts interned to ordinals, GPS numbers and names laid end to end) rather than from the
// scattered records. Fire-headquarters names are keyed trimmed where the lists need it.
struct RpSearchIndex {
    // A text property as ordinals: each distinct text once, -1 where a point has none.
    struct Interned {
        QHash<QString, int> ordinals;
        std::vector<int> ofPoint;
        void add(const std::optional<QString> &text);
        // The ordinal of the text, -1 when no point carries it.
        [[nodiscard]] int ordinalOf(const QString &text) const { return ordinals.value(text, -1); }
    };
    // A text property laid end to end in one buffer.
    struct Texts {
        QString buffer;
        std::vector<qsizetype> start;
        std::vector<int> length; // -1 where a point has none
        void add(const std::optional<QString> &text);
    };
    static constexpr qint64 kMissing = std::numeric_limits<qint64>::min();

    // In the store's order (ascending id), as the compiled query returns them.
    QList<std::shared_ptr<RendezvousPoint>> points;
    Interned bases;
    Interned prefectureNames;
    Interned cityNames;
    Interned fireHeadquarters;
    Texts gpsNumbers;
    Texts names;
    std::vector<qint64> types;    // kMissing where a point has none
    std::vector<qint64> statuses; // kMissing where a point has none
    QHash<QString, QSet<QString>> prefectureCodesOfBase;
    // Keyed by cityKey(prefecture code, trimmed fire headquarters, base), any of which may be left open.
    QHash<QString, QSet<QString>> cityCodesOf;
    // Trimmed name → the spellings stored for it, in first-seen order.
    QHash<QString, QStringList> fireHeadquartersSpellings;
    // Each point's place in the result order (RpSortKey), so a result list sorts by integers.
    QHash<const RendezvousPoint *, int> rankOf;

    [[nodiscard]] static std::shared_ptr<const RpSearchIndex> of(QList<std::shared_ptr<RendezvousPoint>> points);
    // nullopt leaves a part open.
    [[nodiscard]] static QString cityKey(const std::optional<QString> &prefectureCode,
                                         const std::optional<QString> &fireHeadquarters,
                                         const std::optional<QString> &base);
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

// A search the results read: the compiled condition, and the same condition answered over the index.
struct RpSearchQuery {
    RendezvousPointFilter filter;
    QSet<QString> locationNames; // never empty: the offered bases, or the empty name
    QString locationName;
    QString prefectureName;
    QStringList fireHeadquarters; // every stored spelling of the chosen name
    QString cityName;
    QString gpsNumberPattern; // empty: no condition
    QString namePattern;
    std::optional<qint64> type;
    bool onlyEnabled = true;

    // The points of the index that match, in the index's order: what the compiled filter finds in the store.
    [[nodiscard]] QList<std::shared_ptr<RendezvousPoint>> answer(const RpSearchIndex &index) const;
};

// The search of the form's state over the offered bases; the fire headquarters matches every stored
// spelling that trims to the chosen name.
[[nodiscard]] std::shared_ptr<const RpSearchQuery>
buildRpSearchQuery(const RpSearchConditionState &state, const QStringList &offeredBases, const RpSearchIndex &index);

// Whether the text matches a pattern of "*" (any run) and "?" (any one character), as the store's GLOB does.
[[nodiscard]] bool globMatches(QStringView pattern, QStringView text);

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
    // Sets the signed-in user's default group while none is set; reads the user when it runs.
    void applyDefaultGroup();
    // Stores the search of the current state and opens its results.
    void search();
    // With isLogout the group is left unset, for the next user's default.
    void reset(bool isLogout);

private:
    Ref _ref;
};

inline constexpr NotifierProvider<RpSearchConditionNotifier> rpSearchConditionProvider;

// Every stored rendezvous point (empty while loading), and its index.
inline constexpr Provider<QList<std::shared_ptr<RendezvousPoint>>> _allRpProvider{
    [](Ref ref) -> QList<std::shared_ptr<RendezvousPoint>> {
        const auto points = ref.watch(rendezvousPointProvider);
        return points.value().value_or(QList<std::shared_ptr<RendezvousPoint>>{});
    }};

namespace rp_search_detail {
QCoro::Task<std::shared_ptr<const RpSearchIndex>> buildIndex(Ref ref);
// The built index, or an empty one while the first is built; watched, and only read.
std::shared_ptr<const RpSearchIndex> watchIndex(const Ref &ref);
std::shared_ptr<const RpSearchIndex> readIndex(const Ref &ref);
QStringList watchOfferedLocationNames(Ref ref);
QList<std::shared_ptr<Prefecture>> watchOfferedPrefectures(Ref ref);
QStringList watchOfferedFireHeadquarters(Ref ref);
QList<std::shared_ptr<City>> watchOfferedCities(Ref ref);
} // namespace rp_search_detail

inline constexpr FutureProvider<std::shared_ptr<const RpSearchIndex>> _rpSearchIndexProvider{
    &rp_search_detail::buildIndex};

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
