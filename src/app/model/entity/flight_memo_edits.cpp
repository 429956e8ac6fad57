#include "model/entity/flight_memo_edits.h"

#include <algorithm>
#include <utility>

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

} // namespace

FlightMemoEdit FlightMemoEdit::added(const ApiFlightMemo &memo, qsizetype index, const Destination &entry)
{
    const QList<Destination> &entries = memo.destinations.list();
    FlightMemoEdit edit{.entry = entry, .before = entries.first(std::clamp<qsizetype>(index, 0, entries.size()))};
    if (index >= entries.size()) {
        edit.entryHeld = heldIn(entries, entry) + 1;
        return edit;
    }
    edit.kind = Kind::replace;
    edit.removed = entries.at(index);
    edit.removedHeld = heldIn(entries, edit.removed);
    edit.entryHeld = heldIn(entries, entry) + (entry == edit.removed ? 0 : 1);
    return edit;
}

FlightMemoEdit FlightMemoEdit::removedAt(const ApiFlightMemo &memo, qsizetype index)
{
    const QList<Destination> &entries = memo.destinations.list();
    return {.kind = Kind::remove,
            .removed = entries.at(index),
            .before = entries.first(index),
            .removedHeld = heldIn(entries, entries.at(index))};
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

FlightMemoReplay replayFlightMemoEdits(ApiFlightMemo onto, const QList<FlightMemoEdit> &edits,
                                       const std::optional<Destination> &departure, int limit)
{
    QList<Destination> entries = onto.destinations.list();
    const bool unknownToServer = !onto.flightMemoId;
    int dropped = 0;
    // Puts `entry` at `at` unless the memo holds it as often as the edit expects, or is full.
    const auto put = [&](const FlightMemoEdit &edit, qsizetype at) {
        if (heldIn(entries, edit.entry) >= edit.entryHeld) {
            return;
        }
        if (entries.size() >= limit) {
            ++dropped;
            return;
        }
        // An entry that followed others on a memo the server never had: the departure entry first.
        if (unknownToServer && entries.isEmpty() && !edit.before.isEmpty() && departure && edit.entry != *departure) {
            entries.append(*departure);
            at = 1;
        }
        entries.insert(std::clamp<qsizetype>(at, 0, entries.size()), edit.entry);
    };
    for (const FlightMemoEdit &edit : edits) {
        switch (edit.kind) {
        case FlightMemoEdit::Kind::add:
            put(edit, placeAfter(entries, edit.before));
            break;
        case FlightMemoEdit::Kind::remove:
        case FlightMemoEdit::Kind::replace: {
            qsizetype at = -1;
            if (heldIn(entries, edit.removed) >= edit.removedHeld) {
                at = occurrenceIn(entries, edit.removed, heldIn(edit.before, edit.removed));
                entries.removeAt(at);
            }
            if (edit.kind == FlightMemoEdit::Kind::replace) {
                put(edit, at >= 0 ? at : placeAfter(entries, edit.before));
            }
            break;
        }
        case FlightMemoEdit::Kind::remark:
            onto.remarks = edit.remark;
            break;
        }
    }
    onto.destinations = ConstList<Destination>(std::move(entries));
    return {.memo = std::move(onto), .dropped = dropped};
}

} // namespace hv
