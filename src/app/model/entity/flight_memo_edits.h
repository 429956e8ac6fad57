#pragma once

#include "model/entity/api_flight_memo.h"

namespace hv {

// A memo with the crew's edits applied to another state of it, and how many of the entries the crew added found
// no room in it.
struct FlightMemoMerge final {
    ApiFlightMemo memo;
    int dropped = 0;
};

// The crew's edits are what changed from `from` (the memo the editing began from) to `to` (the memo shown):
// entries added, removed, replaced (a removal and an addition) and moved, and the remark. They are applied to
// `onto`, another state of the same memo (what the server holds now), by identity of the entry: its name and
// coordinates, and its position among equal entries. An entry the crew never touched stays as `onto` has it,
// entries that others added stay, a removal of an entry already gone changes nothing, and an addition that
// `onto` already holds (the departure entry of two new memos of one base) is not made twice. An added entry
// goes after the entry it followed in `to`, after what others added there. Additions beyond `limit` entries are
// dropped, the last ones first. The remark is the crew's when they changed it, else `onto`'s; the id, base and
// day are `onto`'s.
[[nodiscard]] FlightMemoMerge applyFlightMemoEdits(const ApiFlightMemo &from, const ApiFlightMemo &to,
                                                   const ApiFlightMemo &onto, int limit);

} // namespace hv
