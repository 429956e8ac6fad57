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

bool putsMade(const FlightMemoEdit &edit, const Destination &entry)
{
    return edit.kind != FlightMemoEdit::Kind::remove && edit.entryTarget && edit.entryTarget->made &&
           edit.entry == entry;
}

bool takesMade(const FlightMemoEdit &edit, const Destination &entry)
{
    return edit.kind != FlightMemoEdit::Kind::add && edit.removedTarget && edit.removedTarget->made &&
           edit.removed == entry;
}

// Whether no part after `index` that was made before on the server's memo put `entry` in or took it out.
bool lastMadeOf(const QList<FlightMemoEdit> &edits, qsizetype index, const Destination &entry)
{
    return std::none_of(edits.cbegin() + index + 1, edits.cend(), [&entry](const FlightMemoEdit &edit) {
        return putsMade(edit, entry) || takesMade(edit, entry);
    });
}

// Per entry, the copies the last part made before on the server's memo left of it, and whether that part put a copy
// in (else it took one out).
struct CopiesLeft {
    Destination entry;
    int copies = 0;
    bool put = false;
};

QList<CopiesLeft> copiesLeftBy(const QList<FlightMemoEdit> &edits)
{
    QList<CopiesLeft> left;
    const auto note = [&left](const Destination &entry, int copies, bool put) {
        const auto found =
            std::find_if(left.begin(), left.end(), [&entry](const CopiesLeft &seen) { return seen.entry == entry; });
        if (found != left.end()) {
            *found = {.entry = entry, .copies = copies, .put = put};
        } else {
            left.append({.entry = entry, .copies = copies, .put = put});
        }
    };
    for (const FlightMemoEdit &edit : edits) {
        if (putsMade(edit, edit.entry)) {
            note(edit.entry, edit.entryTarget->copies, true);
        }
        if (takesMade(edit, edit.removed)) {
            note(edit.removed, edit.removedTarget->copies, false);
        }
    }
    return left;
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

QList<FlightMemoEdit> flightMemoEditsOnto(const ApiFlightMemo &memo, QList<FlightMemoEdit> edits)
{
    const QList<Destination> &entries = memo.destinations.list();
    // Per entry, the parts made before that changed it, in order: those up to the last that left it as the memo
    // holds it stay made (the writes that carried them landed); the later ones are made anew.
    QList<Destination> seen;
    for (const FlightMemoEdit &edit : std::as_const(edits)) {
        for (const Destination &entry : {edit.entry, edit.removed}) {
            if ((putsMade(edit, entry) || takesMade(edit, entry)) && !seen.contains(entry)) {
                seen.append(entry);
            }
        }
    }
    for (const Destination &entry : std::as_const(seen)) {
        const int held = heldIn(entries, entry);
        qsizetype asHeld = -1;
        for (qsizetype i = 0; i < edits.size(); ++i) {
            const FlightMemoEdit &edit = edits.at(i);
            if ((putsMade(edit, entry) && edit.entryTarget->copies == held) ||
                (takesMade(edit, entry) && edit.removedTarget->copies == held)) {
                asHeld = i;
            }
        }
        for (qsizetype i = asHeld + 1; i < edits.size(); ++i) {
            FlightMemoEdit &edit = edits[i];
            if (edit.kind != FlightMemoEdit::Kind::remove && edit.entry == entry) {
                edit.entryTarget.reset();
            }
            if (edit.kind != FlightMemoEdit::Kind::add && edit.removed == entry) {
                edit.removedTarget.reset();
            }
        }
    }
    return edits;
}

bool flightMemoEditsFound(const ApiFlightMemo &memo, const QList<FlightMemoEdit> &edits)
{
    const QList<Destination> &entries = memo.destinations.list();
    const QList<CopiesLeft> left = copiesLeftBy(edits);
    // Each entry on the side its last change moved it to: others may have changed it further, but a write that never
    // landed left it on the other side.
    const bool entriesAsLeft = std::all_of(left.cbegin(), left.cend(), [&entries](const CopiesLeft &entry) {
        const int held = heldIn(entries, entry.entry);
        return entry.put ? held >= entry.copies : held <= entry.copies;
    });
    const auto remark = std::find_if(edits.crbegin(), edits.crend(), [](const FlightMemoEdit &edit) {
        return edit.kind == FlightMemoEdit::Kind::remark;
    });
    const bool made = std::all_of(edits.cbegin(), edits.cend(), [](const FlightMemoEdit &edit) {
        return edit.kind == FlightMemoEdit::Kind::remark || edit.entryTarget || edit.removedTarget;
    });
    return made && entriesAsLeft && (remark == edits.crend() || memo.remarks == remark->remark);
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
    // Where the previous edit, a replacement made anew, put its entry in place: the second replacement of a move takes
    // that copy out again.
    qsizetype movedTo = -1;
    std::optional<qsizetype> previous;
    const auto occurrence = [&entries, &edits, &movedTo, &previous](const FlightMemoEdit &edit) {
        const int rank = heldIn(edit.before, edit.removed);
        if (previous && movedTo >= 0 && edits.at(*previous).entry == edit.removed &&
            edits.at(*previous).removed == edit.entry && heldIn(entries, edit.removed) <= rank) {
            return movedTo;
        }
        return occurrenceIn(entries, edit.removed, rank);
    };
    // The replacements made anew here that put nothing in.
    QList<qsizetype> unmoved;
    for (qsizetype i = 0; i < edits.size(); ++i) {
        FlightMemoEdit &edit = edits[i];
        if (edit.kind == FlightMemoEdit::Kind::remark) {
            onto.remarks = edit.remark;
            continue;
        }
        const bool puts = edit.kind != FlightMemoEdit::Kind::remove;
        const bool takes = edit.kind != FlightMemoEdit::Kind::add;
        const int entryHeld = heldIn(entries, edit.entry);
        const int removedHeld = heldIn(entries, edit.removed);
        // A part made before on the server's memo: the last such part of an entry brings it to the copies it left
        // there, and the earlier ones leave it to that one, so that the log made again on what it made changes
        // nothing. A part made for the first time puts one copy in, or takes one out; the crew's first entry of an
        // empty memo starts the memo, and one that already starts with it holds it.
        const bool putAnew = puts && !edit.entryTarget;
        const bool takeAnew = takes && !edit.removedTarget;
        int toPut = 0;
        int toTake = 0;

        if (putAnew) {
            const bool startsMemo = edit.kind == FlightMemoEdit::Kind::add && edit.before.isEmpty() &&
                                    !entries.isEmpty() && entries.constFirst() == edit.entry;
            toPut = startsMemo ? 0 : 1;
        } else if (puts && edit.entryTarget->made && lastMadeOf(edits, i, edit.entry)) {
            toPut = std::max(0, edit.entryTarget->copies - entryHeld);
        }
        if (takeAnew) {
            // The copy of the rank it had where the crew took it out: with fewer copies, that one is gone.
            toTake = removedHeld > heldIn(edit.before, edit.removed) || (movedTo >= 0 && occurrence(edit) == movedTo)
                         ? 1
                         : 0;
        } else if (takes && edit.removedTarget->made && lastMadeOf(edits, i, edit.removed)) {
            toTake = std::max(0, removedHeld - edit.removedTarget->copies);
        }
        // A replacement made anew takes out only what it puts in its place: it never meets the limit, and one whose
        // replaced entry is gone is an addition, which takes nothing out when it finds the memo full.
        // Two replacements that swap two entries are a move: when the first found the memo full and put nothing
        // in, the second puts nothing back over the entry the first did not move, which would lose it.
        const bool replacing = edit.kind == FlightMemoEdit::Kind::replace;
        const bool secondOfMove =
            replacing && std::any_of(unmoved.cbegin(), unmoved.cend(), [&edits, &edit](qsizetype first) {
                return edits.at(first).entry == edit.removed && edits.at(first).removed == edit.entry;
            });
        if ((putAnew && takeAnew && toPut == 0) || (putAnew && takeAnew && secondOfMove)) {
            toPut = 0;
            toTake = 0;
            dropped += secondOfMove ? 1 : 0;
        }
        bool putIn = false;
        bool takenOut = false;
        qsizetype inPlace = -1;
        if (toPut > 0 && toTake > 0) {
            inPlace = occurrence(edit);
            entries[inPlace] = edit.entry;
            putIn = takenOut = true;
            --toPut;
            --toTake;
        }
        for (; toTake > 0; --toTake) {
            entries.removeAt(occurrence(edit));
            takenOut = true;
        }
        for (; toPut > 0; --toPut) {
            putIn = put(edit, placeAfter(entries, edit.before)) || putIn;
        }

        movedTo = putAnew && takeAnew ? inPlace : -1;
        previous = i;
        if (putAnew && replacing && !putIn) {
            unmoved.append(i);
        }
        if (putAnew) {
            edit.entryTarget = FlightMemoEdit::Fixed{.made = putIn, .copies = heldIn(entries, edit.entry)};
        }
        if (takeAnew) {
            edit.removedTarget = FlightMemoEdit::Fixed{.made = takenOut, .copies = heldIn(entries, edit.removed)};
        }
        departureChanged = departureChanged || (puts && edit.entryTarget->made && edit.entry == departure) ||
                           (takes && edit.removedTarget->made && edit.removed == departure);
    }
    onto.destinations = ConstList<Destination>(std::move(entries));
    return {.memo = std::move(onto), .dropped = dropped, .edits = std::move(edits)};
}

} // namespace hv
