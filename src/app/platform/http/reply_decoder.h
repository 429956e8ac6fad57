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

// application/json or application/*+json, in any letter case, parameters ignored.
[[nodiscard]] bool isJsonMediaType(QByteArrayView contentType);
// The body an error keeps: JSON when the reply declared JSON and it parses, else its text.
[[nodiscard]] std::variant<QJsonValue, QString> replyBodyValue(const QByteArray &body, bool json);
// A JSON body that does not parse (an empty one counts as no body).
[[nodiscard]] bool isMalformedJson(const QByteArray &body, bool json);

struct ParsedObject {
    bool malformed = false;            // declared JSON that does not parse, or non-empty text of another type
    std::optional<QJsonObject> object; // absent with malformed false: empty body or not an object
    const char *expected = nullptr;
};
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
