#pragma once

#include "platform/http/reply_limits.h"

namespace hv {

// The limits of the replies larger than the ordinary ones. Each holds twice its largest legitimate reply, so
// that no real company's data is refused; every change list among them may also carry 1,000,000 deleted ids
// (about 12 bytes and one value each). Measured per record: a rendezvous point about 1.33 KB, 6.5 objects and
// arrays and 47 values; a town row about 170 bytes, one object and 7 values; a flight memo about 340 bytes;
// a block row about 130 bytes.

// Rendezvous-point lists: the change list, which the first fill asks for whole. 200,000 points and 1,000,000
// deleted ids measure about 280 MB, 1.3 million objects and arrays and 10.4 million values (100,000 points
// measure 133 MB).
inline constexpr ReplyLimits kRendezvousPointListReplyLimits{
    .bytes = 576LL * 1024 * 1024, .containers = 2'700'000, .values = 21'000'000, .elements = 2'000'000};

// The replies of both bulk-registration calls, and their refusals. The first answers the file ids of the archive,
// one result a CSV row: a row with four PDFs and six photos under 36-character ids measures about 460 bytes, 3
// objects and arrays and 14 values, so 200,000 rows measure about 92 MB, 600,000 objects and arrays and 2.8
// million values. A DataError refusal of either lists the faulty rows: one with two faulty columns measures about
// 200 bytes, 4 objects and arrays and 12 values, so 200,000 of them fit; one with every column faulty about 3 KB
// and 39 objects and arrays, so a refusal of rows like that is read as far as these limits go (UploadError).
inline constexpr ReplyLimits kBulkRegistrationReplyLimits{
    .bytes = 192 * 1024 * 1024, .containers = 1'200'000, .values = 6'000'000, .elements = 400'000};

// The town1 and town2 change lists, which are not paged: a whole country's town2s (about 300,000 rows) and
// 1,000,000 deleted codes measure 66.5 MB, 300,000 objects and arrays and 3.1 million values.
inline constexpr ReplyLimits kTownDiffReplyLimits{
    .bytes = 144 * 1024 * 1024, .containers = 700'000, .values = 7'000'000, .elements = 2'000'000};

// The flight memos' change list, whose first pull asks for all: 200,000 memos and 1,000,000 deleted ids
// measure about 80 MB.
inline constexpr ReplyLimits kFlightMemoListReplyLimits{
    .bytes = 160 * 1024 * 1024, .containers = 1'000'000, .values = 12'000'000, .elements = 2'000'000};

// A page of the block change list: 5,000 rows and up to 1,000,000 deleted codes (about 19 bytes each) measure
// about 20 MB.
inline constexpr ReplyLimits kBlockPageReplyLimits{
    .bytes = 48 * 1024 * 1024, .containers = kMaxReplyContainers, .values = kMaxReplyValues, .elements = 2'000'000};

} // namespace hv
