#pragma once

#include <exception>
#include <optional>
#include <variant>

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "common/util/field_codec.h"
#include "common/util/json_type_error.h"
#include "platform/http/reply_limits.h"
#include "platform/http/transport_error.h"

namespace hv {

// Bodies above this size are parsed and read into records on a worker thread, so neither the parse nor
// freeing the parsed document stalls the UI.
inline constexpr qsizetype kWorkerDecodeThreshold = 256 * 1024;

// The end of the JSON string whose content starts at `from`: its closing quote, the first one not escaped by an odd
// run of backslashes, or `end`. memchr skips the text in long strides.
[[nodiscard]] const char *jsonStringEnd(const char *from, const char *end);
// application/json or application/*+json, in any letter case, parameters ignored.
[[nodiscard]] bool isJsonMediaType(QByteArrayView contentType);
// The body an error keeps: its first `limits.bytes` (cut between two characters), as JSON when the reply declared
// JSON and that parses within the counts of `limits` (as checkJsonCounts), else as text.
[[nodiscard]] ReplyBody replyBodyValue(QByteArrayView body, bool json,
                                       const ReplyLimits &limits = kKeptReplyBodyLimits);
// Throws the decode error (JsonTypeError) when a JSON body holds more objects and arrays, or more values,
// than the limits let a reply hold, or more objects and arrays than its size allows. The error names the limit
// and `request` (its method and path), never the body.
void checkJsonCounts(QByteArrayView body, const ReplyLimits &limits = {}, const QString &request = {});
// A JSON body that does not parse (an empty one counts as no body). Throws as checkJsonCounts.
[[nodiscard]] bool isMalformedJson(const QByteArray &body, bool json, const ReplyLimits &limits = {},
                                   const QString &request = {});

struct ParsedObject {
    bool malformed = false;            // declared JSON that does not parse, or non-empty text of another type
    std::optional<QJsonObject> object; // absent with malformed false: empty body or not an object
    const char *expected = nullptr;
};
// Throws as checkJsonCounts.
[[nodiscard]] ParsedObject parseObjectBody(const QByteArray &body, bool json, const ReplyLimits &limits = {},
                                           const QString &request = {});

// Frees a parsed body. A large one is freed on another worker, since freeing its tree takes about as long as
// reading the records out of it and the caller need not wait for that.
void releaseParsed(ParsedObject parsed, qsizetype bodySize);

// The outcome of reading a 2xx body into T: a value, a decode error to rethrow, or a malformed body.
template <typename T>
struct DecodeOutcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool malformed = false;
};

// T is a value record or a std::shared_ptr of a record. Safe to run on a worker: it touches no shared state but
// its own thread's list element limit, which it sets from `limits` while it decodes.
template <typename T>
DecodeOutcome<T> decodeReplyBody(const QByteArray &body, bool json, const ReplyLimits &limits = {},
                                 const QString &request = {})
{
    DecodeOutcome<T> outcome;
    try {
        const ListElementLimit elements(limits.elements);
        ParsedObject parsed = parseObjectBody(body, json, limits, request);
        if (parsed.malformed) {
            outcome.malformed = true;
        } else if (!parsed.object) {
            throw JsonTypeError(parsed.expected);
        } else {
            outcome.value = FieldCodec<T>::fromJson(QJsonValue(*parsed.object));
            releaseParsed(std::move(parsed), body.size());
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
}

} // namespace hv
