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

namespace hv {

// Bodies above this size are parsed and read into records on a worker thread, so neither the parse nor
// freeing the parsed document stalls the UI.
inline constexpr qsizetype kWorkerDecodeThreshold = 256 * 1024;

// An error keeps at most this much of a reply body, so that a hostile or broken server cannot fill memory
// through its errors.
inline constexpr qsizetype kKeptReplyBodyBytes = 1024 * 1024;

// Qt's JSON parser spends about 170 bytes on every non-empty object or array and 16 on every value, so a body
// of small nested values parses into far more memory than its size (10 MB of "[[]]," takes 330 MB). A body is
// counted before it is parsed. A change list of 50,000 rendezvous points, as many as the largest reply limit
// holds, has about 325,000 objects and arrays and 2.35 million values.
inline constexpr qsizetype kMaxReplyContainers = 500'000;
inline constexpr qsizetype kMaxReplyValues = 4'000'000;

// application/json or application/*+json, in any letter case, parameters ignored.
[[nodiscard]] bool isJsonMediaType(QByteArrayView contentType);
// The body an error keeps: its first kKeptReplyBodyBytes (cut between two characters), as JSON when the
// reply declared JSON and that parses, else as text.
[[nodiscard]] std::variant<QJsonValue, QString> replyBodyValue(QByteArrayView body, bool json);
// Throws the decode error (JsonTypeError) when a JSON body holds more objects and arrays, or more values,
// than a reply may.
void checkJsonCounts(QByteArrayView body);
// A JSON body that does not parse (an empty one counts as no body). Throws as checkJsonCounts.
[[nodiscard]] bool isMalformedJson(const QByteArray &body, bool json);

struct ParsedObject {
    bool malformed = false;            // declared JSON that does not parse, or non-empty text of another type
    std::optional<QJsonObject> object; // absent with malformed false: empty body or not an object
    const char *expected = nullptr;
};
// Throws as checkJsonCounts.
[[nodiscard]] ParsedObject parseObjectBody(const QByteArray &body, bool json);

// The outcome of reading a 2xx body into T: a value, a decode error to rethrow, or a malformed body.
template <typename T>
struct DecodeOutcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool malformed = false;
};

// T is a value record or a std::shared_ptr of a record. Safe to run on a worker: it touches no shared state.
template <typename T>
DecodeOutcome<T> decodeReplyBody(const QByteArray &body, bool json)
{
    DecodeOutcome<T> outcome;
    try {
        const ParsedObject parsed = parseObjectBody(body, json);
        if (parsed.malformed) {
            outcome.malformed = true;
        } else if (!parsed.object) {
            throw JsonTypeError(parsed.expected);
        } else {
            outcome.value = FieldCodec<T>::fromJson(QJsonValue(*parsed.object));
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
}

} // namespace hv
