/*
 * Runs the step-by-step choice of an address, from a prefecture's cities through town1 and town2
 * to the blocks. The chosen codes, names and current level live in providers that the notifier's
 * methods write. The watching functions derive the rest from them: the records read from the local
 * database, the listing of the current level and the full address name. The notifier's own state
 * adds the direction of the last step and the points passed on the way. Map moves go through
 * display, which also stores the point that recentre returns to.
 */
#include "ui/common/menu/search_address/search_address_notifier.h"

#include "common/util/log.h"
#include "model/local_db/isar_provider.h"
#include "model/local_db/local_read_providers.h"
#include "model/map/map_painter_information.h"
#include "state/session_state_notifier.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/provider/side_panel_search_provider.h"
#include "ui/map/lat_lon_pin_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

bool hasPoint(const AddressRow &row)
{
    // Tests presence, not value, so a coordinate of 0.0 counts. Callers dereference both
    // coordinates only after this check.
    return row.latitude && row.longitude;
}

} // namespace

QString selectedFullAddressName(const QString &prefecture, const QString &city, const QString &town1,
                                const QString &town2, const QString &block1)
{
    QString name = prefecture + city;
    // The two names that stand for "none" are left out of the joined address. The match is exact,
    // brackets included: the first text has full-width brackets, the second ASCII ones.
    if (town1 != u"（大字なし）"_s) {
        name += town1;
    }
    if (town2 != u"(字・地番なし)"_s) {
        name += town2;
    }
    return name + block1;
}

namespace search_address_detail {

QString watchFullAddressName(Ref ref)
{
    return selectedFullAddressName(
        ref.watch(_selectedAddressPrefectureNameProvider), ref.watch(_selectedAddressCityNameProvider),
        ref.watch(_selectedAddressTown1NameProvider), ref.watch(_selectedAddressTown2NameProvider),
        ref.watch(_selectedAddressBlock1NameProvider));
}

namespace {

// The records whose code field equals the chosen code of the level above.
template <class R>
QCoro::Task<QList<std::shared_ptr<R>>> readUnder(Ref ref, const StateProvider<QString> *chosen, const Schema<R> *schema,
                                                 Filter (*where)(QString))
{
    // Watched before the first co_await, so a new choice runs the read again, and this run keeps
    // the code it started with.
    const QString code = ref.watch(*chosen);
    const std::shared_ptr<LocalDb> db = co_await ref.future(isarProvider);
    if (!db) {
        // Without a database the level reads as empty, not as failed.
        co_return QList<std::shared_ptr<R>>{};
    }
    // The job captures nothing; the schema and the filter are handed to it as arguments. `schema`
    // is used after the suspension, so it has to point to an object that outlives the read.
    co_return co_await db->read(
        [](ReadTxn &txn, const Schema<R> *collection, const Filter &filter) {
            return txn.collection(*collection).where(filter).findAll();
        },
        schema, where(code));
}

} // namespace

QCoro::Task<QList<std::shared_ptr<City>>> readCities(Ref ref)
{
    return readUnder(std::move(ref), &_selectedAddressPrefectureCodeProvider, &citySchema(),
                     &City::prefectureCodeEqualTo);
}

QCoro::Task<QList<std::shared_ptr<Town1>>> readTown1s(Ref ref)
{
    return readUnder(std::move(ref), &_selectedAddressCityCodeProvider, &town1Schema(), &Town1::cityCodeEqualTo);
}

QCoro::Task<QList<std::shared_ptr<Town2>>> readTown2s(Ref ref)
{
    return readUnder(std::move(ref), &_selectedAddressTown1CodeProvider, &town2Schema(), &Town2::town1CodeEqualTo);
}

QCoro::Task<QList<std::shared_ptr<Block1Part>>> readBlock1s(Ref ref)
{
    // Blocks are stored in partitions, chosen by the prefecture code. Both codes are watched
    // before the suspension, so a change of either one starts the read again.
    const std::optional<Block1Partition> partition =
        block1PartitionOf(ref.watch(_selectedAddressPrefectureCodeProvider));
    const QString code = ref.watch(_selectedAddressTown2CodeProvider);
    const std::shared_ptr<LocalDb> db = co_await ref.future(isarProvider);
    if (!partition || !db) {
        co_return QList<std::shared_ptr<Block1Part>>{};
    }
    co_return co_await db->read(
        [](ReadTxn &txn, Block1Partition part, const QString &town2) {
            return withBlock1PartSchema(part, [&txn, &town2](const auto &schema) {
                const auto found = txn.collection(schema).where(Block1Part::town2CodeEqualTo(town2)).findAll();
                // The lambda must return one type whichever schema it is called with, so the found
                // records are copied into a list of Block1Part pointers.
                return QList<std::shared_ptr<Block1Part>>(found.begin(), found.end());
            });
        },
        *partition, code);
}

QList<std::shared_ptr<Prefecture>> watchPrefectures(Ref ref)
{
    const AsyncValue<QList<std::shared_ptr<Prefecture>>> prefectures = ref.watch(prefecturesProvider);
    // No value reads as an empty list, so a caller cannot tell prefectures still loading from none
    // at all.
    return prefectures.value().value_or(QList<std::shared_ptr<Prefecture>>{});
}

namespace {

// The list of one level: nothing while it loads; a failed read shows nothing either, and is logged.
template <class T, class Build>
AddressListing listingOf(AddressLayer layer, const AsyncValue<QList<std::shared_ptr<T>>> &records, Build build)
{
    AddressListing listing{layer, records.isLoading(), {}};
    // Loading is tested before the error, so an error is logged only once the read is no longer
    // loading.
    if (records.isLoading()) {
        return listing;
    }
    if (records.hasError()) {
        log.error(records.error());
        return listing;
    }
    listing.list = build(records.value().value_or(QList<std::shared_ptr<T>>{}));
    return listing;
}

} // namespace

AddressListing watchListing(Ref ref)
{
    const AddressLayer layer = ref.watch(nowAddressLayerProvider);
    // Only the current level's records are watched. The blocks leave the switch because their list
    // also needs the selected block name, which is watched at that level alone: choosing a block
    // rebuilds the rows with the new mark.
    switch (layer) {
    case AddressLayer::cities:
        return listingOf(layer, ref.watch(_addressCitiesListProvider), &buildCityList);
    case AddressLayer::town1:
        return listingOf(layer, ref.watch(_addressTown1sListProvider), &buildTown1List);
    case AddressLayer::town2:
        return listingOf(layer, ref.watch(_addressTown2sListProvider), &buildTown2List);
    case AddressLayer::blocks:
        break;
    }
    const QString selected = ref.watch(_selectedAddressBlock1NameProvider);
    return listingOf(
        layer, ref.watch(_addressBlock1sListProvider),
        [&selected](const QList<std::shared_ptr<Block1Part>> &blocks) { return buildBlock1List(blocks, selected); });
}

AddressRebuild watchRebuild(Ref ref)
{
    // Gathers into one value what a rebuild depends on. The prefectures count by number only, so a
    // reload that brings the same number leaves this field equal.
    return {int(ref.watch(addressPrefecturesProvider).size()),
            {ref.watch(_selectedAddressPrefectureCodeProvider), ref.watch(_selectedAddressCityCodeProvider),
             ref.watch(_selectedAddressTown1CodeProvider), ref.watch(_selectedAddressTown2CodeProvider)},
            ref.watch(searchAddressNotifierProvider).isNextLayer,
            ref.watch(selectedFullAddressNameProvider),
            ref.watch(nowAddressLayerProvider)};
}

} // namespace search_address_detail

SearchAddressNotifier::SearchAddressNotifier(Ref ref) : Notifier(SearchAddressState{}), _ref(std::move(ref))
{
    // However a session ends, the next user starts from their own base's prefecture.
    _ref.listen(sessionStateProvider, [this](const auto &prev, const auto &next) {
        // Acts only on the change from a session to none; a sign-in, or a first call without a
        // previous session, keeps the choices.
        if (prev && !next) {
            clear();
        }
    });
}

SearchAddressNotifier::~SearchAddressNotifier() = default;

void SearchAddressNotifier::tapRow(const AddressRow &row)
{
    // Read once, before anything changes: the steps below all mean the level that was tapped, even
    // after the layer has moved on.
    const AddressLayer layer = _ref.read(nowAddressLayerProvider);
    // Blocks are the last level, so a tap there changes neither the direction nor the history.
    if (layer != AddressLayer::blocks) {
        SearchAddressState next = state();
        next.isNextLayer = true;
        if (hasPoint(row)) {
            next.latLonHistories.append({*row.latitude, *row.longitude});
        }
        setState(std::move(next));
    }
    // The selection before the layer: the next level's list then reads under the new code from the start.
    switch (layer) {
    case AddressLayer::cities:
        _ref.set(_selectedAddressCityCodeProvider, row.code);
        _ref.set(_selectedAddressCityNameProvider, row.name);
        break;
    case AddressLayer::town1:
        _ref.set(_selectedAddressTown1CodeProvider, row.code);
        _ref.set(_selectedAddressTown1NameProvider, row.name);
        break;
    case AddressLayer::town2:
        _ref.set(_selectedAddressTown2CodeProvider, row.code);
        _ref.set(_selectedAddressTown2NameProvider, row.name);
        break;
    case AddressLayer::blocks:
        _ref.set(_selectedAddressBlock1NameProvider, row.name);
        break;
    }
    if (layer != AddressLayer::blocks) {
        // Relies on the enum values following each other from cities to blocks, as back does with
        // its - 1.
        _ref.set(nowAddressLayerProvider, AddressLayer(int(layer) + 1));
    }
    if (hasPoint(row)) {
        display(*row.latitude, *row.longitude);
    }
}

void SearchAddressNotifier::back()
{
    const AddressLayer layer = _ref.read(nowAddressLayerProvider);
    if (layer == AddressLayer::cities) {
        return;
    }
    SearchAddressState next = state();
    next.isNextLayer = false;
    // The last point belongs to the level being left, so the one before it is shown. After a city
    // A and a town1 B the history is [A, B]: the first back removes B and shows A, the second
    // empties the history and leaves the map where it is.
    if (!next.latLonHistories.isEmpty()) {
        next.latLonHistories.removeLast();
    }
    const bool returns = !next.latLonHistories.isEmpty();
    // Copied out before `next` is moved into the state. The 0.0 pair is only a filler, because
    // display runs only when `returns` is true.
    const std::pair<double, double> previous = returns ? next.latLonHistories.last() : std::pair(0.0, 0.0);
    setState(std::move(next));
    const AddressLayer up = AddressLayer(int(layer) - 1);
    _ref.set(nowAddressLayerProvider, up);
    // Only names are blanked, to take them out of the full address. The list of `up` reads under
    // the code of the level above it, which stays set.
    switch (up) {
    case AddressLayer::cities:
        _ref.set(_selectedAddressCityNameProvider, QString());
        break;
    case AddressLayer::town1:
        _ref.set(_selectedAddressTown1NameProvider, QString());
        break;
    case AddressLayer::town2:
        _ref.set(_selectedAddressTown2NameProvider, QString());
        // A block is chosen without a change of level, so its name has to go together with the
        // town2 name when the blocks are left.
        _ref.set(_selectedAddressBlock1NameProvider, QString());
        break;
    case AddressLayer::blocks:
        // Not reached: one step up from the deepest level is town2.
        break;
    }
    if (returns) {
        display(previous.first, previous.second);
    }
}

void SearchAddressNotifier::choosePrefecture(const QString &code, const QString &name)
{
    _ref.set(_selectedAddressPrefectureCodeProvider, code);
    _ref.set(_selectedAddressPrefectureNameProvider, name);
    _ref.set(nowAddressLayerProvider, AddressLayer::cities);
    // The names below the prefecture would otherwise stay in the full address. The lower codes may
    // stay, because the city list reads under the prefecture code, and a tap sets each further
    // code before its level opens.
    _ref.set(_selectedAddressCityNameProvider, QString());
    _ref.set(_selectedAddressTown1NameProvider, QString());
    _ref.set(_selectedAddressTown2NameProvider, QString());
    _ref.set(_selectedAddressBlock1NameProvider, QString());
}

void SearchAddressNotifier::applyDefaultPrefecture()
{
    // A prefecture that is already set is kept, so calling this again does not undo a choice.
    if (!_ref.read(_selectedAddressPrefectureCodeProvider).isEmpty()) {
        return;
    }
    // Read when the step runs: the user's base is completed in place after sign-in. A view still shown after
    // a sign-out asks for nobody's: the prefecture stays unset for the next user.
    const std::shared_ptr<User> user = _ref.read(loginUserProvider);
    if (!isSignedInUser(user.get())) {
        return;
    }
    const std::shared_ptr<Location> base = user->location();
    // Without a base, or where it lacks the value, the walk starts from 13 and 東京都. The two
    // fallbacks belong together and have to be changed together.
    _ref.set(_selectedAddressPrefectureCodeProvider, base && base->prefectureCode ? *base->prefectureCode : u"13"_s);
    _ref.set(_selectedAddressPrefectureNameProvider,
             base && base->prefectureName ? *base->prefectureName : u"東京都"_s);
}

void SearchAddressNotifier::skipTown2(const AddressList &list)
{
    // After the skip the layer is no longer town2, so a second call with the same list does
    // nothing.
    if (!list.town2Skip || _ref.read(nowAddressLayerProvider) != AddressLayer::town2) {
        return;
    }
    const Town2Skip &skip = *list.town2Skip;
    // The direction decides which way to pass over the level: a tap on a town1 leads on to the
    // blocks, a back from the blocks leads on to town1.
    const bool down = state().isNextLayer;
    // The point is shown but not added to the history, as the skipped level is no step of its own.
    // At the blocks the history is [city, town1]; one back removes the town1 point, and the skip
    // then carries the layer from town2 up to town1. The dereferences need the flag to be true
    // only when both coordinates are set.
    if (down && skip.validLatitudeLongitude) {
        display(*skip.latitude, *skip.longitude);
    }
    // Set before the layer, so that the block list reads under this code from the start.
    _ref.set(_selectedAddressTown2CodeProvider, skip.town2Code);
    _ref.set(nowAddressLayerProvider, down ? AddressLayer::blocks : AddressLayer::town1);
}

void SearchAddressNotifier::recentre()
{
    const std::optional<double> latitude = _ref.read(searchedAddressLatitudeProvider);
    const std::optional<double> longitude = _ref.read(searchedAddressLongitudeProvider);
    // Nothing has been displayed yet, or clear has removed it, so there is no point to return to.
    if (!latitude || !longitude) {
        return;
    }
    const std::shared_ptr<MapPainterInformation> viewport = _ref.read(mapPainterInformationProvider);
    // Exact: forceMove keeps the given centre as it is, so only a pan makes them differ.
    if (viewport && (viewport->centerLat() != *latitude || viewport->centerLon() != *longitude)) {
        display(*latitude, *longitude);
    }
}

void SearchAddressNotifier::clear()
{
    _ref.set(searchedAddressLatitudeProvider, std::optional<double>{});
    _ref.set(searchedAddressLongitudeProvider, std::optional<double>{});
    // The empty prefecture code is also what lets applyDefaultPrefecture set a prefecture again.
    _ref.set(_selectedAddressPrefectureCodeProvider, QString());
    _ref.set(_selectedAddressCityCodeProvider, QString());
    _ref.set(_selectedAddressTown1CodeProvider, QString());
    _ref.set(_selectedAddressTown2CodeProvider, QString());
    _ref.set(nowAddressLayerProvider, AddressLayer::cities);
    // Drops the history and the direction too, so a later back cannot move the map to a point of
    // the earlier walk.
    setState(SearchAddressState{});
    _ref.set(_selectedAddressPrefectureNameProvider, QString());
    _ref.set(_selectedAddressCityNameProvider, QString());
    _ref.set(_selectedAddressTown1NameProvider, QString());
    _ref.set(_selectedAddressTown2NameProvider, QString());
    _ref.set(_selectedAddressBlock1NameProvider, QString());
}

void SearchAddressNotifier::display(double latitude, double longitude)
{
    // Without a viewport the move is left out, but the point is still stored below, so recentre
    // can go there once there is one.
    if (const std::shared_ptr<MapPainterInformation> viewport = _ref.read(mapPainterInformationProvider)) {
        viewport->forceMove(latitude, longitude);
    }
    _ref.set(searchedAddressLatitudeProvider, std::optional<double>(latitude));
    _ref.set(searchedAddressLongitudeProvider, std::optional<double>(longitude));
    _ref.notifier(latLonPinProvider).clear();
}

} // namespace hv
