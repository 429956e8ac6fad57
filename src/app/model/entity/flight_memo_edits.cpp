#include "model/entity/flight_memo_edits.h"

#include <algorithm>
#include <utility>

#include <QScopeGuard>

namespace hv {

namespace {

int heldIn(const QList<Destination> &entries, const Destination &entry)
{
    return static_cast<int>(std::count(entries.cbegin(), entries.cend(), entry));
}

// The index of the entry equal to `entry` that has `rank` equal entries before it, or of the last one when the
// list holds fewer; -1 when it holds none.
qsizetype occurrenceIn(const QList<Destination> &entries, const Destination &entry, int rank)
{
    qsizetype found = -1;
    int seen = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i) != entry) {
            continue;
        }
        found = i;
        if (seen++ == rank) {
            break;
        }
    }
    return found;
}

// Where an entry that followed `before` goes: after the nearest of them the list holds, first when nothing was
// before it, last when none of those is left.
qsizetype placeAfter(const QList<Destination> &entries, const QList<Destination> &before)
{
    if (before.isEmpty()) {
        return 0;
    }
    for (qsizetype j = before.size(); j-- > 0;) {
        const int rank = heldIn(before.first(j), before.at(j));
        const qsizetype found = occurrenceIn(entries, before.at(j), rank);
        if (found >= 0) {
            return found + 1;
        }
    }
    return entries.size();
}

// Whether no change after `index` was made before on the server's memo with `entry` put in or taken out.
bool lastFixedOf(const QList<FlightMemoEdit> &edits, qsizetype index, const Destination &entry)
{
    for (qsizetype later = index + 1; later < edits.size(); ++later) {
        const FlightMemoEdit &edit = edits.at(later);
        const bool putsIt = edit.entryTarget && edit.entryTarget->made && edit.entry == entry &&
                            edit.kind != FlightMemoEdit::Kind::remove;
        const bool takesIt = edit.removedTarget && edit.removedTarget->made && edit.removed == entry &&
                             edit.kind != FlightMemoEdit::Kind::add;
        if (putsIt || takesIt) {
            return false;
        }
    }
    return true;
}

} // namespace

FlightMemoEdit FlightMemoEdit::added(const ApiFlightMemo &memo, qsizetype index, const Destination &entry)
{
    const QList<Destination> &entries = memo.destinations.list();
    FlightMemoEdit edit{.entry = entry, .before = entries.first(std::clamp<qsizetype>(index, 0, entries.size()))};
    if (index < entries.size()) {
        edit.kind = Kind::replace;
        edit.removed = entries.at(index);
    }
    return edit;
}

FlightMemoEdit FlightMemoEdit::removedAt(const ApiFlightMemo &memo, qsizetype index)
{
    const QList<Destination> &entries = memo.destinations.list();
    return {.kind = Kind::remove, .removed = entries.at(index), .before = entries.first(index)};
}

FlightMemoEdit FlightMemoEdit::remarked(const QString &text)
{
    return {.kind = Kind::remark, .remark = text};
}

Destination baseEntry(const Location &base)
{
    return {.rendezvousPointName = base.baseHospitalName.value_or(QString()),
            .latitude = base.latitude.value_or(0.0),
            .longitude = base.longitude.value_or(0.0)};
}

FlightMemoReplay replayFlightMemoEdits(ApiFlightMemo onto, QList<FlightMemoEdit> edits,
                                       const std::optional<Destination> &departure, int limit)
{
    QList<Destination> entries = onto.destinations.list();
    const bool unknownToServer = !onto.flightMemoId;
    int dropped = 0;
    bool departureChanged = false;
    // Puts `edit`'s entry at `at`, or counts it dropped when the memo is full.
    const auto put = [&](const FlightMemoEdit &edit, qsizetype at) {
        if (entries.size() >= limit) {
            ++dropped;
            return false;
        }
        // An entry that followed others on a memo the server never had: the departure entry first, unless the crew
        // put it in or took it out themselves.
        if (unknownToServer && entries.isEmpty() && !edit.before.isEmpty() && departure && edit.entry != *departure &&
            !departureChanged) {
            entries.append(*departure);
            at = 1;
        }
        entries.insert(std::clamp<qsizetype>(at, 0, entries.size()), edit.entry);
        return true;
    };
    const auto takeOut = [&](const FlightMemoEdit &edit) {
        entries.removeAt(occurrenceIn(entries, edit.removed, heldIn(edit.before, edit.removed)));
    };
    for (qsizetype i = 0; i < edits.size(); ++i) {
        FlightMemoEdit &edit = edits[i];
        if (edit.kind == FlightMemoEdit::Kind::remark) {
            onto.remarks = edit.remark;
            continue;
        }
        const auto noteDeparture = qScopeGuard([&edit, &departure, &departureChanged] {
            const bool putIt = edit.entryTarget && edit.entryTarget->made && edit.entry == departure;
            const bool tookIt = edit.removedTarget && edit.removedTarget->made && edit.removed == departure;
            departureChanged = departureChanged || putIt || tookIt;
        });
        const int entryHeld = heldIn(entries, edit.entry);
        const int removedHeld = heldIn(entries, edit.removed);
        const bool puts = edit.kind != FlightMemoEdit::Kind::remove;
        const bool takes = edit.kind != FlightMemoEdit::Kind::add;
        if (edit.entryTarget || edit.removedTarget) {
            // Made before on the server's memo: the last such change of an entry brings it to the copies it left
            // there, and the earlier ones leave it to that one, so that the log made again on what it made
            // changes nothing.
            int toPut = puts && edit.entryTarget->made && lastFixedOf(edits, i, edit.entry)
                            ? std::max(0, edit.entryTarget->copies - entryHeld)
                            : 0;
            int toTake = takes && edit.removedTarget->made && lastFixedOf(edits, i, edit.removed)
                             ? std::max(0, removedHeld - edit.removedTarget->copies)
                             : 0;
            if (toPut > 0 && toTake > 0) {
                entries[occurrenceIn(entries, edit.removed, heldIn(edit.before, edit.removed))] = edit.entry;
                --toPut;
                --toTake;
            }
            for (; toTake > 0; --toTake) {
                takeOut(edit);
            }
            for (; toPut > 0; --toPut) {
                (void)put(edit, placeAfter(entries, edit.before));
            }
            continue;
        }
        // Made for the first time: one copy put in, one taken out. The crew's first entry of an empty memo starts
        // the memo: one that already starts with it holds it.
        const bool startsMemo = edit.kind == FlightMemoEdit::Kind::add && edit.before.isEmpty() && !entries.isEmpty() &&
                                entries.constFirst() == edit.entry;
        const bool wantsEntry = puts && !startsMemo;
        const bool wantsRemoval = takes && removedHeld > 0;
        bool putIn = false;
        bool takenOut = false;
        if (wantsEntry && wantsRemoval) {
            // In place: the number of entries stays, so a replacement never meets the limit.
            entries[occurrenceIn(entries, edit.removed, heldIn(edit.before, edit.removed))] = edit.entry;
            putIn = takenOut = true;
        } else if (wantsEntry) {
            // An addition, or a replacement whose replaced entry is gone: it only puts in, and takes nothing out
            // when it finds the memo full.
            putIn = put(edit, placeAfter(entries, edit.before));
        } else if (wantsRemoval) {
            takeOut(edit);
            takenOut = true;
        }
        if (puts) {
            edit.entryTarget = FlightMemoEdit::Fixed{.made = putIn, .copies = entryHeld + (putIn ? 1 : 0)};
        }
        if (takes) {
            edit.removedTarget = FlightMemoEdit::Fixed{.made = takenOut, .copies = removedHeld - (takenOut ? 1 : 0)};
        }
    }
    onto.destinations = ConstList<Destination>(std::move(entries));
    return {.memo = std::move(onto), .dropped = dropped, .edits = std::move(edits)};
}

} // namespace hv
