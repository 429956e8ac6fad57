#pragma once

#include <QtGlobal>

#include "common/util/field_codec.h"

namespace hv {

// The largest 2xx body a REST client keeps unless a call allows more. The largest ordinary replies measure a
// few MB: a town page of 10,000 records about 1.7 MB, a block change page of 5,000 rows about 0.65 MB,
// flight memos about 340 bytes and cautions about 570 bytes a record.
inline constexpr qsizetype kDefaultReplyBodyLimit = 16 * 1024 * 1024;

// Qt's JSON parser spends about 170 bytes on every non-empty object or array and 16 on every value, so a body
// of small nested values parses into far more memory than its size (10 MB of "[[]]," takes 330 MB). A body is
// counted before it is parsed. These hold the ordinary replies; larger kinds carry their own ReplyLimits.
inline constexpr qsizetype kMaxReplyContainers = 500'000;
inline constexpr qsizetype kMaxReplyValues = 4'000'000;

// Objects and arrays are also bounded by the body's size: a real record spends at least this many bytes on each
// of its objects and arrays (a town row about 170, a rendezvous point about 200, an empty list member about 25),
// while "{}," spends 3 and still becomes a whole record. Without it a 300 KB body of empty elements decoded
// into about 99 MiB.
inline constexpr qsizetype kMinBytesPerContainer = 16;
// Small bodies are not held to that: a reply of a few empty lists is legitimate.
inline constexpr qsizetype kContainersFreeOfSize = 1024;

// What one reply may hold: its body's bytes, its objects and arrays, its values and the elements of any one
// list. A reply kind sets them from its largest legitimate reply with twice the headroom.
struct ReplyLimits {
    qsizetype bytes = kDefaultReplyBodyLimit;
    qsizetype containers = kMaxReplyContainers;
    qsizetype values = kMaxReplyValues;
    qsizetype elements = kMaxListElements;

    friend bool operator==(const ReplyLimits &, const ReplyLimits &) = default;
};

// An error keeps at most this much of a reply body, so that a hostile or broken server cannot fill memory
// through its errors.
inline constexpr qsizetype kKeptReplyBodyBytes = 1024 * 1024;
// What an error keeps of a reply body unless its call reads its refusals within its reply limits.
inline constexpr ReplyLimits kKeptReplyBodyLimits{.bytes = kKeptReplyBodyBytes};

} // namespace hv
