#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "model/entity/api_flight_memo.h"
#include "model/entity/destination.h"
#include "model/entity/location.h"

namespace hv {

// One change the crew made to a day's memo. It names entries by what they are (name and coordinates), never
// by their index, so that it can be made again on another state of the memo (what the server holds now) and
// lands where the crew meant, once.
//
// What a change does is counted in copies of its entries: an addition puts one copy more, a removal takes one
// out. Made on a memo that differs from the one the crew saw, the copies the server holds count, not those the
// crew saw (another computer may have added or removed equal entries). The first time a change is made on the
// server's memo, the number of copies it leaves is fixed (`entryTarget`, `removedTarget`) and kept with it until
// the server confirms it: made again on any later state, it only closes the gap to that number, so a write the
// server applied but whose reply was lost is not made twice.
struct FlightMemoEdit final {
    enum class Kind {
        // `entry` put after the entries `before`.
        add,
        // `removed` taken out.
        remove,
        // `removed` taken out and `entry` put in its place, as one change: never one without the other.
        replace,
        // The remark becomes `remark`.
        remark,
    };

    Kind kind = Kind::add;
    Destination entry{};
    Destination removed{};
    // The entries before the place of the change in the memo it was made on.
    QList<Destination> before{};
    // What a part of the change (putting `entry` in, taking `removed` out) came to the first time it was made on
    // the server's memo: whether it changed anything, and the copies it left. A part that changed nothing then
    // (the entry was gone, the memo full) changes nothing later either.
    struct Fixed {
        bool made = false;
        int copies = 0;
        friend bool operator==(const Fixed &, const Fixed &) = default;
    };
    // None until the change is first made on the server's memo.
    std::optional<Fixed> entryTarget{};
    std::optional<Fixed> removedTarget{};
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

// A memo with edits made on it, how many of the entries they put in found no room, and the edits with the
// numbers of copies they left fixed (those that had them keep theirs).
struct FlightMemoReplay final {
    ApiFlightMemo memo;
    int dropped = 0;
    QList<FlightMemoEdit> edits;
};

// Makes `edits` in order on `onto`. An edit with fixed numbers only closes the gap to them; one without puts one
// copy in, or takes one out when the memo holds one. An added entry goes after the nearest entry before it that
// the memo holds (first when nothing was before it, last when none of those is left), a replacing one in the
// place of the entry it replaces. The crew's first entry of an empty memo is where the memo starts: a memo that
// already starts with it holds it. An entry put in that finds `limit` entries is dropped, and a replacement
// whose entry is dropped takes nothing out. On a memo the server does not hold yet (no id), the first entry
// added is preceded by `departure` unless it is that entry, as the crew's first entry always is.
[[nodiscard]] FlightMemoReplay replayFlightMemoEdits(ApiFlightMemo onto, QList<FlightMemoEdit> edits,
                                                     const std::optional<Destination> &departure, int limit);

// `edits` as they are to be made on the server's memo `memo`: of the edits made before that changed an entry, those up
// to the last that left it as the memo holds it stay made; the later ones (their write never landed, or others
// changed the entry since) are made anew, as the first time.
[[nodiscard]] QList<FlightMemoEdit> flightMemoEditsOnto(const ApiFlightMemo &memo, QList<FlightMemoEdit> edits);

// Whether `memo` holds what `edits`, all made before on the server's memo, left: every entry they put in at least as
// often as their last change of it left it, every entry they took out at most as often, and their last remark.
// Others may have changed other entries, or these further.
[[nodiscard]] bool flightMemoEditsFound(const ApiFlightMemo &memo, const QList<FlightMemoEdit> &edits);

// The replay the memo's notifier and its saves use; a test puts a faulty one in its place to prove that its
// checks find the fault.
using FlightMemoReplayer = std::function<FlightMemoReplay(ApiFlightMemo onto, QList<FlightMemoEdit> edits,
                                                          const std::optional<Destination> &departure, int limit)>;

} // namespace hv
