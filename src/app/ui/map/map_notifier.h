#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QPointF>
#include <QString>

#include <qcoro/qcorotask.h>

#include "common/constant/dialog_action_type.h"
#include "common/constant/user_role.h"
#include "model/entity/caution.h"
#include "model/map/map_tile.h"
#include "state/provider.h"

class QImage;
class QObject;

namespace hv {

class MapImageDictionary;

// The rendezvous point chosen in the side panel's search, drawn last and larger.
inline constexpr StateProvider<std::optional<qint64>> searchedRendezvousPointIdProvider{
    [](Ref) { return std::optional<qint64>{}; }, ProviderLifetime::autoDispose};
// The caution-placing state: "none", "selecting" or "adding". The map's notifier is its one writer.
inline constexpr StateProvider<QString> selectCautionMarkerStateProvider{[](Ref) { return QStringLiteral("none"); },
                                                                         ProviderLifetime::autoDispose};
// True while the float menu's choice is open.
inline constexpr StateProvider<bool> _isOpenFloatMenuProvider{[](Ref) { return false; }, ProviderLifetime::autoDispose};
// Where the caution pin of the open caution form stands (its tip), while the form is open.
inline constexpr StateProvider<std::optional<QPointF>> _addCautionMarkerProvider{
    [](Ref) { return std::optional<QPointF>{}; }, ProviderLifetime::autoDispose};
// Where the caution pin that follows the mouse stands while a caution position is selected.
inline constexpr StateProvider<std::optional<QPointF>> _selectingCautionMarkerProvider{
    [](Ref) { return std::optional<QPointF>{}; }, ProviderLifetime::autoDispose};
// The last mouse position over the map; zero once the mouse has left it.
inline constexpr StateProvider<QPointF> _cautionCursorPositionProvider{[](Ref) { return QPointF(); },
                                                                       ProviderLifetime::autoDispose};

// The map screen's access to the session, the preferences and the tile cache, its caution placing and the side
// panel's choices.
class MapNotifier final
{
public:
    MapNotifier(Ref ref, std::shared_ptr<MapImageDictionary> tiles);
    Q_DISABLE_COPY_MOVE(MapNotifier)
    ~MapNotifier();

    // Ends the session when the local database has never been filled ("did_setup_local_db" is not true),
    // since nothing could be shown offline; otherwise does nothing.
    QCoro::Task<> logoutUnlessLocalDbFilled();
    // The role stored at sign-in ("role"); general when none is stored.
    [[nodiscard]] UserRole storedRole() const;

    // The float menu's choice opened or closed.
    void setFloatMenuOpen(bool open);
    // "注意情報登録": the choice closes and the map waits for a click on the caution's place.
    void startSelectingCaution();
    // The mouse over the map at `position`, or gone from it; while selecting, the caution pin follows it.
    void setCautionCursorPosition(std::optional<QPointF> position);
    // A tap on the map at `position` while selecting: the state becomes "adding", the caution pin stands at
    // the tapped point, and the caution to register holds only that point in degrees, minutes and seconds.
    // Null, changing nothing, in "none".
    [[nodiscard]] std::shared_ptr<const Caution> beginAddingCaution(QPointF position);
    // The caution form closed with `result`: the placing ends at once, whatever the result; after a
    // registration the new caution is pulled then.
    QCoro::Task<> finishAddingCaution(std::optional<DialogActionType> result);
    // Ends the placing: no caution pin, the float menu closed, "none".
    void finishSelectCautionMode();

    // The side panel's choices: a search result marks its point; the search's reset and the sync forget it.
    void markSearchedRendezvousPoint(qint64 id);
    void forgetSearchedRendezvousPoint();

    // The tile's image in memory, for painting: valid until the tile cache next changes; nullptr when the tile is
    // not in memory.
    [[nodiscard]] const QImage *tileImage(const MapTile &tile) const;
    // Loads the tiles into memory. While the returned request lives, `answered` runs after each tile's answer,
    // loaded or failed, and `finished` once after the last, with the request; deleting the request drops the
    // answers, not the loads, which go on and fill the cache.
    [[nodiscard]] std::unique_ptr<QObject> loadTiles(const QList<MapTile> &tiles, std::function<void()> answered,
                                                     std::function<void(QObject *request)> finished = {}) const;
    // Runs `evicted` with each tile the cache pushes out of memory, on a later turn, while `context` lives.
    void watchEvictedTiles(QObject *context, std::function<void(const MapTile &)> evicted) const;

private:
    Ref _ref;
    std::shared_ptr<MapImageDictionary> _tiles;
};

namespace map_detail {
[[nodiscard]] std::shared_ptr<MapNotifier> makeMapNotifier(Ref ref);
} // namespace map_detail

// Lives for the whole run.
inline constexpr Provider<std::shared_ptr<MapNotifier>> mapNotifierProvider{&map_detail::makeMapNotifier};

} // namespace hv
