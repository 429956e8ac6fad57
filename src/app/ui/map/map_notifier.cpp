/*
 * Carries out the map page's actions by writing shared state through the Ref, and passes tile
 * requests on to the tile cache. Adding a caution runs through one state value: selecting, where
 * the pin follows the mouse, then adding, where a click has fixed it and filled a new Caution,
 * then none once the form is closed. The tile methods wrap the cache's signals in plain callbacks,
 * whose life is bound to a QObject held by the caller.
 */
#include "ui/map/map_notifier.h"

#include <utility>

#include "common/constant/preference_key.h"
#include "common/constant/select_marker_state_type.h"
#include "model/entity/deg_min_sec.h"
#include "model/map/map_image_dictionary.h"
#include "model/map/map_painter_information.h"
#include "state/session_state_notifier.h"
#include "state/shared_preference.h"
#include "ui/caution/caution_diff_notifier.h"

namespace hv {

namespace {

// A task that is already done, for callers that must return one but have nothing to wait for.
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

MapNotifier::MapNotifier(Ref ref, std::shared_ptr<MapImageDictionary> tiles)
    : _ref(std::move(ref)), _tiles(std::move(tiles))
{}

MapNotifier::~MapNotifier() = default;

// Not a coroutine itself: the flag is read during the call, and the caller gets either a finished
// task or the logout's own.
QCoro::Task<> MapNotifier::logoutUnlessLocalDbFilled()
{
    if (SharedPreference::getBool(PreferenceKey::kDidSetupLocalDb)) {
        return nothing();
    }
    return _ref.notifier(sessionStateProvider).logout();
}

UserRole MapNotifier::storedRole() const
{
    // With no role stored, the user counts as general.
    return userRoleFrom(SharedPreference::getRole().value_or(code(UserRole::general).toString()));
}

void MapNotifier::setFloatMenuOpen(bool open)
{
    _ref.set(_isOpenFloatMenuProvider, open);
}

void MapNotifier::startSelectingCaution()
{
    _ref.set(selectCautionMarkerStateProvider, text(SelectMarkerStateType::selecting).toString());
}

void MapNotifier::setCautionCursorPosition(std::optional<QPointF> position)
{
    // No position is written as the null point, so a mouse at exactly (0, 0) is treated like one
    // that left the map.
    const QPointF at = position.value_or(QPointF());
    _ref.set(_cautionCursorPositionProvider, at);
    // The pin stays where the mouse left the map.
    const auto state = selectMarkerStateTypeFrom(_ref.read(selectCautionMarkerStateProvider));
    // Once the state is adding, the mouse no longer moves this pin.
    if (state == SelectMarkerStateType::selecting && !at.isNull()) {
        _ref.set(_selectingCautionMarkerProvider, std::optional<QPointF>(at));
    }
}

std::shared_ptr<const Caution> MapNotifier::beginAddingCaution(QPointF position)
{
    const auto state = selectMarkerStateTypeFrom(_ref.read(selectCautionMarkerStateProvider));
    // A further click while adding is accepted as well: it places the pin anew and returns a new
    // Caution. In other states nothing is written.
    if (state != SelectMarkerStateType::selecting && state != SelectMarkerStateType::adding) {
        return nullptr;
    }
    _ref.set(selectCautionMarkerStateProvider, text(SelectMarkerStateType::adding).toString());
    const std::shared_ptr<MapPainterInformation> viewport = _ref.read(mapPainterInformationProvider);
    const double latitude = viewport->calcLatFromOffset(position.y());
    const double longitude = viewport->calcLonFromOffset(position.x());
    // Worked out back from the coordinates and not taken from the click, so the pin shows the spot
    // that the Caution stores.
    _ref.set(_addCautionMarkerProvider, std::optional<QPointF>(viewport->calcPinOffsetFromLatLon(latitude, longitude)));
    auto caution = std::make_shared<Caution>();
    caution->latitudeDms = DegMinSec::fromLatLon(latitude);
    caution->longitudeDms = DegMinSec::fromLatLon(longitude);
    return caution;
}

// QCoro runs a task up to its first wait as soon as it is called, so the mode ends during the call
// even if the caller does not await the result. The pull follows only when the form was closed
// with add.
QCoro::Task<> MapNotifier::finishAddingCaution(std::optional<DialogActionType> result)
{
    // At once: while the pull waits for its turn, its writes and its downloads, a click would otherwise open a
    // second form and the placed pin would stay fixed while the map pans.
    finishSelectCautionMode();
    if (result == DialogActionType::add) {
        QCoro::Task<> pull = _ref.notifier(cautionDiffNotifierProvider).fetchCautionsDiff();
        co_await pull;
    }
}

void MapNotifier::finishSelectCautionMode()
{
    // The placed pin goes first and the state last, so whoever hears the state become none finds
    // the pin and the menu already reset.
    _ref.set(_addCautionMarkerProvider, std::optional<QPointF>());
    _ref.set(_isOpenFloatMenuProvider, false);
    _ref.set(selectCautionMarkerStateProvider, text(SelectMarkerStateType::none).toString());
}

void MapNotifier::markSearchedRendezvousPoint(qint64 id)
{
    _ref.set(searchedRendezvousPointIdProvider, std::optional<qint64>(id));
}

void MapNotifier::forgetSearchedRendezvousPoint()
{
    _ref.set(searchedRendezvousPointIdProvider, std::optional<qint64>());
}

const QImage *MapNotifier::tileImage(const MapTile &tile) const
{
    return _tiles->image(tile);
}

// The caller owns the returned request, and the connections have it as their context: deleting it
// ends the callbacks. A failed tile calls `answered` just like a loaded one. `answered` must be
// set, while `finished` may be empty; it gets the request's pointer so that a caller with several
// can tell which one is done.
std::unique_ptr<QObject> MapNotifier::loadTiles(const QList<MapTile> &tiles, std::function<void()> answered,
                                                std::function<void(QObject *request)> finished) const
{
    std::unique_ptr<TileLoadBatch> batch = _tiles->loadMapTiles(tiles);
    TileLoadBatch *answers = batch.get();
    QObject::connect(answers, &TileLoadBatch::tileLoaded, answers, [answered](const MapTile &) { answered(); });
    QObject::connect(answers, &TileLoadBatch::tileFailed, answers,
                     [answered](const MapTile &, const QString &) { answered(); });
    if (finished) {
        QObject::connect(answers, &TileLoadBatch::finished, answers,
                         [answers, finished = std::move(finished)] { finished(answers); });
    }
    return batch;
}

void MapNotifier::watchEvictedTiles(QObject *context, std::function<void(const MapTile &)> evicted) const
{
    // The connection ends with `context`, so whatever `evicted` captures has to live at least as
    // long as that object.
    QObject::connect(_tiles.get(), &MapImageDictionary::tileEvicted, context, std::move(evicted));
}

std::shared_ptr<MapNotifier> map_detail::makeMapNotifier(Ref ref)
{
    // Read before the next line moves `ref` away; in a single call the order of the arguments
    // would not be fixed.
    std::shared_ptr<MapImageDictionary> tiles = ref.read(mapImageDictionaryProvider);
    return std::make_shared<MapNotifier>(std::move(ref), std::move(tiles));
}

} // namespace hv
