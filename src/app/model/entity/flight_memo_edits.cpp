#include "model/entity/flight_memo_edits.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QList>

namespace hv {

namespace {

// An entry as the merge knows it: its value and how many equal entries come before it in its list.
struct EntryKey {
    Destination entry;
    int among = 0;

    friend bool operator==(const EntryKey &, const EntryKey &) = default;
};

std::vector<EntryKey> keysOf(const ConstList<Destination> &entries)
{
    std::vector<EntryKey> keys;
    keys.reserve(static_cast<size_t>(entries.size()));
    for (const Destination &entry : entries) {
        const auto among =
            std::count_if(keys.begin(), keys.end(), [&entry](const EntryKey &key) { return key.entry == entry; });
        keys.push_back({.entry = entry, .among = static_cast<int>(among)});
    }
    return keys;
}

qsizetype indexIn(const std::vector<EntryKey> &keys, const EntryKey &key)
{
    const auto found = std::find(keys.begin(), keys.end(), key);
    return found == keys.end() ? -1 : found - keys.begin();
}

bool holds(const std::vector<EntryKey> &keys, const EntryKey &key)
{
    return indexIn(keys, key) >= 0;
}

// The entries both `from` and `to` hold, in `to`'s order; empty when the crew moved none of them.
std::vector<EntryKey> movedOrder(const std::vector<EntryKey> &from, const std::vector<EntryKey> &to)
{
    std::vector<EntryKey> keptInTo;
    std::vector<EntryKey> keptInFrom;
    std::copy_if(to.begin(), to.end(), std::back_inserter(keptInTo),
                 [&from](const EntryKey &key) { return holds(from, key); });
    std::copy_if(from.begin(), from.end(), std::back_inserter(keptInFrom),
                 [&to](const EntryKey &key) { return holds(to, key); });
    return keptInTo == keptInFrom ? std::vector<EntryKey>{} : keptInTo;
}

} // namespace

FlightMemoMerge applyFlightMemoEdits(const ApiFlightMemo &from, const ApiFlightMemo &to, const ApiFlightMemo &onto,
                                     int limit)
{
    const std::vector<EntryKey> before = keysOf(from.destinations);
    const std::vector<EntryKey> after = keysOf(to.destinations);
    std::vector<EntryKey> merged;
    for (const EntryKey &key : keysOf(onto.destinations)) {
        const bool removedByCrew = holds(before, key) && !holds(after, key);
        if (!removedByCrew) {
            merged.push_back(key);
        }
    }
    // Entries the crew moved take the crew's order, in the places such entries have in the merged list.
    const std::vector<EntryKey> order = movedOrder(before, after);
    if (!order.empty()) {
        std::vector<EntryKey> present;
        std::copy_if(order.begin(), order.end(), std::back_inserter(present),
                     [&merged](const EntryKey &key) { return holds(merged, key); });
        auto next = present.begin();
        for (EntryKey &slot : merged) {
            if (holds(present, slot)) {
                slot = *next++;
            }
        }
    }
    int dropped = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        const EntryKey &key = after[i];
        if (holds(before, key) || holds(merged, key)) {
            continue;
        }
        if (std::cmp_greater_equal(merged.size(), limit)) {
            ++dropped;
            continue;
        }
        // After the nearest entry before it that the merged list holds, and after what others added there.
        qsizetype at = 0;
        for (size_t j = i; j-- > 0;) {
            const qsizetype found = indexIn(merged, after[j]);
            if (found >= 0) {
                at = found + 1;
                break;
            }
        }
        while (at < static_cast<qsizetype>(merged.size()) && !holds(after, merged[static_cast<size_t>(at)])) {
            ++at;
        }
        merged.insert(merged.begin() + at, key);
    }
    QList<Destination> entries;
    entries.reserve(static_cast<qsizetype>(merged.size()));
    for (const EntryKey &key : merged) {
        entries.append(key.entry);
    }
    ApiFlightMemo memo = onto;
    memo.destinations = ConstList<Destination>(entries);
    if (to.remarks != from.remarks) {
        memo.remarks = to.remarks;
    }
    return {.memo = std::move(memo), .dropped = dropped};
}

} // namespace hv
