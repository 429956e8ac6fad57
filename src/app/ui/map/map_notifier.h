#pragma once

#include <memory>
#include <optional>

#include <QPointF>
#include <QString>

#include <qcoro/qcorotask.h>

#include "common/constant/dialog_action_type.h"
#include "common/constant/user_role.h"
#include "model/entity/caution.h"
#include "state/provider.h"

namespace hv {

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

// The map screen's access to the session and the preferences, its caution placing and the side panel's
// choices.
class MapNotifier final
{
public:
    explicit MapNotifier(Ref ref);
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
    // The caution form closed with `result`: after a registration the new caution is pulled, then, whatever
    // the result, the placing ends.
    QCoro::Task<> finishAddingCaution(std::optional<DialogActionType> result);
    // Ends the placing: no caution pin, the float menu closed, "none".
    void finishSelectCautionMode();

    // The side panel's choices: a search result marks its point; the search's reset and the sync forget it.
    void markSearchedRendezvousPoint(qint64 id);
    void forgetSearchedRendezvousPoint();

private:
    Ref _ref;
};

namespace map_detail {
[[nodiscard]] std::shared_ptr<MapNotifier> makeMapNotifier(Ref ref);
} // namespace map_detail

// Lives for the whole run.
inline constexpr Provider<std::shared_ptr<MapNotifier>> mapNotifierProvider{&map_detail::makeMapNotifier};

} // namespace hv
