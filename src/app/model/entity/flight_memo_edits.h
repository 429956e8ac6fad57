#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "model/entity/api_flight_memo.h"
#include "model/entity/destination.h"
#include "model/entity/location.h"

namespace hv {

// One change the crew made to a day's memo. It names entries by what they are (name and coordinates), never
// by their index, and says how many equal entries the memo it was made on held, so that it can be made again
// on another state of the memo (what the server holds now) and lands where the crew meant, once.
struct FlightMemoEdit final {
    enum class Kind {
        // `entry` put after the entries `before`.
        add,
        // `removed` taken out.
        remove,
        // `removed` taken out and `entry` put in its place.
        replace,
        // The remark becomes `remark`.
        remark,
    };

    Kind kind = Kind::add;
    Destination entry{};
    Destination removed{};
    // The entries before the place of the change in the memo it was made on.
    QList<Destination> before{};
    // How many entries equal to `removed` that memo held.
    int removedHeld = 0;
    // How many entries equal to `entry` the memo holds once the change is made.
    int entryHeld = 0;
    QString remark{};

    friend bool operator==(const FlightMemoEdit &, const FlightMemoEdit &) = default;

    // The edits as the notifier makes them on `memo`: an entry appended, or put at `index` over the one there
    // (the number of entries appends); the entry at `index` removed; the remark set.
    [[nodiscard]] static FlightMemoEdit added(const ApiFlightMemo &memo, qsizetype index, const Destination &entry);
    [[nodiscard]] static FlightMemoEdit removedAt(const ApiFlightMemo &memo, qsizetype index);
    [[nodiscard]] static FlightMemoEdit remarked(const QString &text);
};

// The base as an entry of a memo, the departure entry a memo starts from: its base hospital name ("" without one)
// and position.
[[nodiscard]] Destination baseEntry(const Location &base);

// A memo with edits made on it, and how many of the entries they added found no room.
struct FlightMemoReplay final {
    ApiFlightMemo memo;
    int dropped = 0;
};

// Makes `edits` in order on `onto`. An addition that the memo already holds as often as the edit expects is
// not made again, and a removal of an entry the memo holds fewer times than the edit saw does nothing, so edits
// that already reached the server are not made twice. An added entry goes after the nearest entry before it
// that the memo holds (first when nothing was before it, last when none of those is left), a replacing one in
// the place of the entry it replaces; one that finds `limit` entries is dropped. On a memo the server does not
// hold yet (no id), the first entry added is preceded by `departure` unless it is that entry, as the crew's
// first entry always is.
[[nodiscard]] FlightMemoReplay replayFlightMemoEdits(ApiFlightMemo onto, const QList<FlightMemoEdit> &edits,
                                                     const std::optional<Destination> &departure, int limit);

} // namespace hv
