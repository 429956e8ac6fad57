/*
 * Converts record fields from JSON and, for some types, to JSON, text and hashes. The readers
 * check the JSON type before taking the value, because QJsonValue's own getters would quietly
 * return a default for a wrong type. Hashes are chained through a seed, so a record can fold its
 * fields into one value. The list limit is separate per-thread state, set and restored by
 * ListElementLimit.
 */
#include "common/util/field_codec.h"

#include <cmath>
#include <limits>

#include <QHash>

#include "common/util/date_time_text.h"
#include "common/util/number_text.h"

namespace hv {

namespace {

// Per thread: replies decode on workers and on the UI thread at once, each under its own kind's limit.
thread_local qsizetype listElementLimit = kMaxListElements;

} // namespace

qsizetype maxListElements()
{
    return listElementLimit;
}

// The old limit is saved before the body replaces it, so nested guards restore in reverse order. A
// guard must end on the thread that made it, so do not hold one across a suspension that may
// resume elsewhere.
ListElementLimit::ListElementLimit(qsizetype limit) : _previous(listElementLimit)
{
    listElementLimit = limit;
}

ListElementLimit::~ListElementLimit()
{
    listElementLimit = _previous;
}

QString FieldCodec<QString>::fromJson(const QJsonValue &value)
{
    if (!value.isString()) {
        throw JsonTypeError("a string");
    }
    return value.toString();
}

size_t FieldCodec<QString>::hash(const QString &value, size_t seed)
{
    return hashCombine(seed, ::qHash(value));
}

qint64 FieldCodec<qint64>::fromJson(const QJsonValue &value)
{
    if (!value.isDouble()) {
        throw JsonTypeError("a number");
    }
    // toInteger() is exact for integers beyond 2^53 but gives its default for 2.9. The smallest value
    // serves as the "not integral" mark and is itself handled by the truncation below.
    constexpr qint64 kNotIntegral = std::numeric_limits<qint64>::min();
    if (const qint64 integral = value.toInteger(kNotIntegral); integral != kNotIntegral) {
        return integral;
    }
    // Fractions such as 2.9 arrive here, and so does the smallest 64-bit value itself. An empty
    // result leads to the range error.
    if (const std::optional<qint64> truncated = truncatedInt64(value.toDouble())) {
        return *truncated;
    }
    throw JsonTypeError("a number in the 64-bit integer range");
}

size_t FieldCodec<qint64>::hash(qint64 value, size_t seed)
{
    return hashCombine(seed, ::qHash(value));
}

int FieldCodec<int>::fromJson(const QJsonValue &value)
{
    const qint64 wide = FieldCodec<qint64>::fromJson(value);
    // The range is checked while the value is still 64 bits wide: 2147483648 throws instead of
    // wrapping to a negative number.
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
        throw JsonTypeError("a number in the 32-bit integer range");
    }
    return static_cast<int>(wide);
}

double FieldCodec<double>::fromJson(const QJsonValue &value)
{
    if (!value.isDouble()) {
        throw JsonTypeError("a number");
    }
    return value.toDouble();
}

void FieldCodec<double>::appendText(QString &out, double value)
{
    out += shortestDecimalText(value);
}

size_t FieldCodec<double>::hash(double value, size_t seed)
{
    // 0.0 and -0.0 are equal, so they must hash alike.
    return hashCombine(seed, ::qHash(value == 0.0 ? 0.0 : value));
}

bool FieldCodec<bool>::fromJson(const QJsonValue &value)
{
    if (!value.isBool()) {
        throw JsonTypeError("true or false");
    }
    return value.toBool();
}

QDateTime FieldCodec<QDateTime>::fromJson(const QJsonValue &value)
{
    if (!value.isString()) {
        throw JsonTypeError("a date-time string");
    }
    // A string that is not a valid date-time throws FormatError from the parser, not
    // JsonTypeError.
    return parseIso8601(value.toString());
}

QJsonValue FieldCodec<QDateTime>::toJson(const QDateTime &value)
{
    return iso8601String(value);
}

void FieldCodec<QDateTime>::appendText(QString &out, const QDateTime &value)
{
    out += dateTimeText(value);
}

size_t FieldCodec<QDateTime>::hash(const QDateTime &value, size_t seed)
{
    // qHash depends on the instant alone; mixing in the time spec gives a UTC and a local value of
    // the same instant different hashes.
    return hashCombine(hashCombine(seed, ::qHash(value)), static_cast<size_t>(value.timeSpec()));
}

} // namespace hv
