#pragma once

#include <optional>
#include <utility>

#include <QString>

#include "model/entity/deg_min_sec.h"
#include "model/entity/destination.h"
#include "state/notifier.h"
#include "state/provider.h"
#include "ui/common/menu/search_coordinate/search_coordinate_notifier.h"

namespace hv {

// Asks the coordinate page's name field to empty itself once; the field sets it back. For the whole run.
inline constexpr StateProvider<bool> shouldClearPointName{[](Ref) { return false; }};

struct FlightMemoEditCoordinateState {
    CoordinateTexts texts;
    // Counts the replaced fields: a replacement (a dropdown choice, an emptied field, the reset) rebuilds the
    // page, an edit in place (typing, padding, the filling) does not.
    quint64 replacements = 0;
    // The user has touched a field or finished the name: the page stops filling the fields until "リセット".
    bool isEditedD = false;
    // "検索" and "登録" are offered.
    bool enableSearchInCoordinateForFlight = true;
    // Digit boxes instead of dropdowns.
    bool isTextEditModeForFlight = false;

    friend bool operator==(const FlightMemoEditCoordinateState &, const FlightMemoEditCoordinateState &) = default;
};

// The coordinate page of the destination search: the six parts of the point and its flags, each pick
// afresh. The parts are checked as on the side panel's coordinate search; "検索" only pins the point with the
// flight-memo pin, "登録" writes it into today's memo at the picked index.
class FlightMemoEditCoordinateNotifier final : public CoordinateEntryNotifier<FlightMemoEditCoordinateState>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlightMemoEditCoordinateNotifier)

public:
    explicit FlightMemoEditCoordinateNotifier(Ref ref);
    ~FlightMemoEditCoordinateNotifier() override;

    // A dropdown item chosen: the field replaced, the entry checked, the page edited.
    void choose(CoordinateField field, const QString &item) override;
    // A tap into a digit box or outside it: the entry checked, the page edited.
    void touch() override;
    // Tab: the entry checked.
    void check() override;
    // verifySearchValues on the six parts (padding in place, the cleared parts replaced); offers "検索" and
    // "登録" only while it gives a point.
    std::optional<std::pair<DegMinSec, DegMinSec>> verifySearchValuesForFlight();
    // "検索": the checked point centred and pinned with the flight-memo pin; nothing is written.
    void search() override;
    // "リセット": not edited any more, then resetSearchValuesForFlight.
    void reset() override;
    // Empties the six parts, asks the name field to empty itself, offers the buttons, removes the pin.
    void resetSearchValuesForFlight();
    void setTextEditMode(bool on) override;
    // The name edit finished (idempotent): the buttons offered when both degrees hold text, valid or not
    // (every use checks first); the page edited.
    void pointNameEditingComplete();
    // "登録": checks; with a point, writes it under `name` ("(座標指定)" when empty) at the picked index and
    // ends the pick. False when the check gave nothing.
    bool registerEntry(const QString &name);

    // A build while not edited: the base's degrees (37 and 139 without) into an empty latitude degree, then an
    // existing entry's point into all six parts. In place.
    void fill();
    // The picked entry's name, or empty text for a new entry.
    [[nodiscard]] QString initialName() const;

protected:
    bool updateShouldNotify(const FlightMemoEditCoordinateState &prev,
                            const FlightMemoEditCoordinateState &next) const override
    {
        return prev.replacements != next.replacements || prev.isEditedD != next.isEditedD ||
               prev.enableSearchInCoordinateForFlight != next.enableSearchInCoordinateForFlight ||
               prev.isTextEditModeForFlight != next.isTextEditModeForFlight;
    }

private:
    void setEdited(bool edited);
    void setEnabled(bool enabled);
    // The picked entry when the pick replaces one.
    [[nodiscard]] std::optional<Destination> pickedEntry() const;

    Ref _ref;
};

// Held by the coordinate page: disposed with it, so each pick starts afresh.
inline constexpr NotifierProvider<FlightMemoEditCoordinateNotifier> flightMemoEditCoordinateProvider{
    ProviderLifetime::autoDispose};

} // namespace hv
