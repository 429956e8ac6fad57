#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include "common/util/const_list.h"
#include "common/util/enum_table.h"
#include "common/util/json_type_error.h"

namespace hv {

// Everything the record algorithms do with one field type: strict JSON reading (the value is never
// null here: nullable fields are unwrapped by the caller), JSON writing, the text form, equality and
// hashing. One specialisation per type; records and plain-record pointers are specialised in record.h.
//
//     static T fromJson(const QJsonValue &);
//     static QJsonValue toJson(const T &);
//     static void appendText(QString &out, const T &);
//     static bool equal(const T &, const T &);
//     static size_t hash(const T &, size_t seed);
template <typename T>
struct FieldCodec;

// The most elements one list may hold. Each element becomes a record, up to about 1 KB even when it is "{}",
// so without a limit a 10 MB reply of empty elements decoded into more than 3 GB. This holds the ordinary
// replies (town pages of 10,000, block pages of 5,000); a reply of a larger kind raises it for its own decoding
// with ListElementLimit.
inline constexpr qsizetype kMaxListElements = 100'000;

// The element limit of the lists this thread decodes now: kMaxListElements unless a ListElementLimit is alive.
[[nodiscard]] qsizetype maxListElements();

// Sets the element limit of this thread's decoding for its own life.
class ListElementLimit final
{
public:
    explicit ListElementLimit(qsizetype limit);
    ~ListElementLimit();
    ListElementLimit(const ListElementLimit &) = delete;
    ListElementLimit &operator=(const ListElementLimit &) = delete;

private:
    qsizetype _previous;
};

[[nodiscard]] constexpr size_t hashCombine(size_t seed, size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

template <>
struct FieldCodec<QString> {
    static QString fromJson(const QJsonValue &value);
    static QJsonValue toJson(const QString &value) { return value; }
    static void appendText(QString &out, const QString &value) { out += value; }
    static bool equal(const QString &a, const QString &b) { return a == b; }
    static size_t hash(const QString &value, size_t seed);
};

// Any JSON number, truncated toward zero; integral values are read exactly (beyond 2^53 too) and a
// number outside the 64-bit range is refused instead of cast.
template <>
struct FieldCodec<qint64> {
    static qint64 fromJson(const QJsonValue &value);
    static QJsonValue toJson(qint64 value) { return value; }
    static void appendText(QString &out, qint64 value) { out += QString::number(value); }
    static bool equal(qint64 a, qint64 b) { return a == b; }
    static size_t hash(qint64 value, size_t seed);
};

template <>
struct FieldCodec<int> {
    static int fromJson(const QJsonValue &value);
    static QJsonValue toJson(int value) { return value; }
    static void appendText(QString &out, int value) { out += QString::number(value); }
    static bool equal(int a, int b) { return a == b; }
    static size_t hash(int value, size_t seed) { return FieldCodec<qint64>::hash(value, seed); }
};

template <>
struct FieldCodec<double> {
    static double fromJson(const QJsonValue &value);
    static QJsonValue toJson(double value) { return value; }
    static void appendText(QString &out, double value);
    static bool equal(double a, double b) { return a == b; }
    static size_t hash(double value, size_t seed);
};

template <>
struct FieldCodec<bool> {
    static bool fromJson(const QJsonValue &value);
    static QJsonValue toJson(bool value) { return value; }
    static void appendText(QString &out, bool value) { out += value ? QStringView(u"true") : QStringView(u"false"); }
    static bool equal(bool a, bool b) { return a == b; }
    static size_t hash(bool value, size_t seed) { return hashCombine(seed, value ? 1 : 0); }
};

// A local and a UTC value of one instant print and serialise differently, so equality also asks for
// the same kind of time (local, UTC or offset; QDateTime's own == compares instants only).
template <>
struct FieldCodec<QDateTime> {
    static QDateTime fromJson(const QJsonValue &value);
    static QJsonValue toJson(const QDateTime &value);
    static void appendText(QString &out, const QDateTime &value);
    static bool equal(const QDateTime &a, const QDateTime &b) { return a == b && a.timeSpec() == b.timeSpec(); }
    static size_t hash(const QDateTime &value, size_t seed);
};

template <typename T>
struct FieldCodec<std::optional<T>> {
    static std::optional<T> fromJson(const QJsonValue &value)
    {
        if (value.isNull() || value.isUndefined()) {
            return std::nullopt;
        }
        return FieldCodec<T>::fromJson(value);
    }
    static QJsonValue toJson(const std::optional<T> &value)
    {
        return value ? FieldCodec<T>::toJson(*value) : QJsonValue(QJsonValue::Null);
    }
    static void appendText(QString &out, const std::optional<T> &value)
    {
        if (value) {
            FieldCodec<T>::appendText(out, *value);
        } else {
            out += u"null";
        }
    }
    static bool equal(const std::optional<T> &a, const std::optional<T> &b)
    {
        return a && b ? FieldCodec<T>::equal(*a, *b) : a.has_value() == b.has_value();
    }
    static size_t hash(const std::optional<T> &value, size_t seed)
    {
        return value ? FieldCodec<T>::hash(*value, hashCombine(seed, 1)) : hashCombine(seed, 0);
    }
};

template <typename T>
struct FieldCodec<QList<T>> {
    static QList<T> fromJson(const QJsonValue &value)
    {
        if (!value.isArray()) {
            throw JsonTypeError("an array");
        }
        const QJsonArray array = value.toArray();
        if (const qsizetype limit = maxListElements(); array.size() > limit) {
            throw JsonTypeError("an array of at most " + std::to_string(limit) + " elements");
        }
        QList<T> list;
        list.reserve(array.size());
        for (const QJsonValue &element : array) {
            list.append(FieldCodec<T>::fromJson(element));
        }
        return list;
    }
    static QJsonValue toJson(const QList<T> &list)
    {
        QJsonArray array;
        for (const T &element : list) {
            array.append(FieldCodec<T>::toJson(element));
        }
        return array;
    }
    static void appendText(QString &out, const QList<T> &list)
    {
        out += u'[';
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0) {
                out += u", ";
            }
            FieldCodec<T>::appendText(out, list.at(i));
        }
        out += u']';
    }
    static bool equal(const QList<T> &a, const QList<T> &b)
    {
        return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), &FieldCodec<T>::equal);
    }
    static size_t hash(const QList<T> &list, size_t seed)
    {
        seed = hashCombine(seed, static_cast<size_t>(list.size()));
        for (const T &element : list) {
            seed = FieldCodec<T>::hash(element, seed);
        }
        return seed;
    }
};

template <typename T>
struct FieldCodec<ConstList<T>> {
    using Codec = FieldCodec<QList<T>>;
    static ConstList<T> fromJson(const QJsonValue &value) { return Codec::fromJson(value); }
    static QJsonValue toJson(const ConstList<T> &list) { return Codec::toJson(list); }
    static void appendText(QString &out, const ConstList<T> &list) { Codec::appendText(out, list); }
    static bool equal(const ConstList<T> &a, const ConstList<T> &b) { return Codec::equal(a, b); }
    static size_t hash(const ConstList<T> &list, size_t seed) { return Codec::hash(list, seed); }
};

// An enumeration travels as its name from the enumeration's table.
template <TableEnum E>
struct FieldCodec<E> {
    static E fromJson(const QJsonValue &value)
    {
        if (value.isString()) {
            if (const auto found = enumFromName<E>(value.toString())) {
                return *found;
            }
        }
        throw JsonTypeError("the name of an enumeration value");
    }
    static QJsonValue toJson(E value) { return enumName(value).toString(); }
    static void appendText(QString &out, E value)
    {
        if constexpr (NamedEnum<E>) {
            out += enumText(value);
        } else {
            out += enumName(value);
        }
    }
    static bool equal(E a, E b) { return a == b; }
    static size_t hash(E value, size_t seed)
    {
        return FieldCodec<qint64>::hash(static_cast<qint64>(static_cast<std::underlying_type_t<E>>(value)), seed);
    }
};

} // namespace hv
