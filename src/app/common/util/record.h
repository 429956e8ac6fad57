#pragma once

// The record kernel: a record declares its fields once, and the generic algorithms below read and
// write its JSON, print it, compare it, hash it and copy it with changes.
//
//     struct AppVersion final {
//         QString version{};
//         std::optional<bool> mustUpdate{};          // nullable: std::optional (or std::shared_ptr)
//         ConstList<QString> downloadUrls{};         // lists are ConstList: read-only, copied in
//
//         static constexpr std::string_view typeName = "AppVersion";
//         static constexpr RecordKind kind = RecordKind::value;
//         static constexpr auto fields()
//         {
//             return std::tuple{field(&AppVersion::version, "version"),
//                               field(&AppVersion::mustUpdate, "mustUpdate"),
//                               field(&AppVersion::downloadUrls, "downloadUrls", {.key = "download_urls"})};
//         }
//     };
//
//     const auto v = fromJson<AppVersion>(object);   // strict: throws JsonTypeError, names no value
//     QJsonObject json = toJson(v);                  // keys sorted by QJsonObject
//     QByteArray body = encodeOrdered(toJsonFields(v)); // keys in declaration order, nulls kept
//     QByteArray text = encodeOrdered(v);            // the same, nested records included
//     QString text = toString(v);                    // AppVersion(version: 1.2, mustUpdate: null, ...)
//     v == w; qHash(v, seed);                        // value records only
//
// Every field has a default member initializer ({} or a default value): it is the value of a field
// left out of a designated initializer, and of a `defaultIfNull` field whose key is missing or null.
// Field options: {.key = "json_key", .secret = true (left out of toString), .defaultIfNull = true}.
// A per-field codec replaces the JSON reading and writing of the (non-null) value:
// field<MyCodec>(&R::f, "f") with static T fromJson(const QJsonValue &) and QJsonValue toJson(const T &).
//
// Records that offer copyWith declare it by forwarding to hv::copyWith, which takes member and value
// pairs; a nullable field given std::nullopt becomes null, a field not given keeps its value:
//
//     template <typename... Changes>
//     [[nodiscard]] R copyWith(Changes &&...changes) const { return hv::copyWith(*this, ...); }
//     state.copyWith(&SetupLocalDbState::hasError, true);
//
// Enumeration fields travel as their names from the enumeration's table (enum_table.h).

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QList>
#include <QString>

#include "common/util/const_list.h"
#include "common/util/field_codec.h"
#include "common/util/format_error.h"
#include "common/util/identity_hash.h"
#include "common/util/json_type_error.h"

namespace hv {

// value: compared field by field, printed with its fields. plain: compared by identity, printed as
// TypeName#<identityHash>, always held as std::shared_ptr. ownEquality: declares its own == and qHash
// and prints like a plain record.
enum class RecordKind { value, plain, ownEquality };

struct FieldOptions {
    std::string_view key{}; // the JSON key when it differs from the field name
    bool secret = false;
    bool defaultIfNull = false;
};

template <typename T>
struct Nullable {
    static constexpr bool value = false;
    using Inner = T;
};

template <typename T>
struct Nullable<std::optional<T>> {
    static constexpr bool value = true;
    using Inner = T;
};

template <typename T>
struct Nullable<std::shared_ptr<T>> {
    static constexpr bool value = true;
    using Inner = std::shared_ptr<T>;
};

// One field: its member, its name and options, and the codec that reads and writes its non-null value.
template <typename R, typename T, typename JsonCodec>
struct Field {
    using Record = R;
    using Type = T;
    using Json = JsonCodec;

    T R::*member;
    std::string_view name;
    FieldOptions options;

    [[nodiscard]] constexpr std::string_view jsonKey() const { return options.key.empty() ? name : options.key; }
};

template <typename Codec = void, typename R, typename T>
constexpr auto field(T R::*member, std::string_view name, FieldOptions options = {})
{
    using Json = std::conditional_t<std::is_void_v<Codec>, FieldCodec<typename Nullable<T>::Inner>, Codec>;
    return Field<R, T, Json>{member, name, options};
}

template <typename R>
concept Record = std::is_class_v<R> && requires
{
    {
        R::typeName
        } -> std::convertible_to<std::string_view>;
    {
        R::kind
        } -> std::convertible_to<RecordKind>;
    R::fields();
};

template <typename R>
concept ValueRecord = Record<R> && R::kind == RecordKind::value;

[[nodiscard]] inline QLatin1String latin1(std::string_view text)
{
    return QLatin1String(text.data(), static_cast<qsizetype>(text.size()));
}

struct JsonField {
    QString key;
    QJsonValue value;
};

using JsonFields = QList<JsonField>;

template <Record R>
[[nodiscard]] R fromJson(const QJsonObject &object);
template <Record R>
[[nodiscard]] JsonFields toJsonFields(const R &record);
template <Record R>
[[nodiscard]] QJsonObject toJson(const R &record);
// The text form lives in its own namespace, brought into hv by a using-directive, so that argument-
// dependent lookup does not see it: QTest prints compared values through an unqualified toString(value)
// that must return char *, and would otherwise pick this one. Call it unqualified inside hv, or as
// hv::text_form::toString; plain hv::toString stops working once hv declares a toString of its own.
namespace text_form {
template <Record R>
[[nodiscard]] QString toString(const R &record);
} // namespace text_form
using namespace text_form;

// Compact JSON text with the keys in the given order (QJsonObject would sort them). Nested objects are
// written by QJsonDocument, with their keys sorted.
[[nodiscard]] QByteArray encodeOrdered(const JsonFields &fields);
// Compact JSON text of the record with every key in declaration order, in nested records and in lists
// of them too, so that bodies and fixtures can be compared byte for byte.
template <Record R>
[[nodiscard]] QByteArray encodeOrdered(const R &record);
// The same without the record's own fields whose value is null; nested records keep theirs.
template <Record R>
[[nodiscard]] QByteArray encodeOrderedPresent(const R &record);

// A nested record travels as a JSON object and prints in its own text form.
template <Record R>
struct FieldCodec<R> {
    static_assert(R::kind != RecordKind::plain, "plain records are held as std::shared_ptr");

    static R fromJson(const QJsonValue &value)
    {
        if (!value.isObject()) {
            throw JsonTypeError("an object");
        }
        return hv::fromJson<R>(value.toObject());
    }
    static QJsonValue toJson(const R &record) { return hv::toJson(record); }
    static void appendText(QString &out, const R &record) { out += text_form::toString(record); }
    static bool equal(const R &a, const R &b) { return a == b; }
    static size_t hash(const R &record, size_t seed) { return qHash(record, seed); }
};

// Plain records compare and hash by identity; a shared value record by its value.
template <Record R>
struct FieldCodec<std::shared_ptr<R>> {
    static std::shared_ptr<R> fromJson(const QJsonValue &value)
    {
        if (!value.isObject()) {
            throw JsonTypeError("an object");
        }
        return std::make_shared<R>(hv::fromJson<R>(value.toObject()));
    }
    static QJsonValue toJson(const std::shared_ptr<R> &record)
    {
        return record ? QJsonValue(hv::toJson(*record)) : QJsonValue(QJsonValue::Null);
    }
    static void appendText(QString &out, const std::shared_ptr<R> &record)
    {
        out += record ? text_form::toString(*record) : QStringLiteral("null");
    }
    static bool equal(const std::shared_ptr<R> &a, const std::shared_ptr<R> &b)
    {
        if constexpr (R::kind == RecordKind::plain) {
            return a == b;
        } else {
            return a == b || (a && b && *a == *b);
        }
    }
    static size_t hash(const std::shared_ptr<R> &record, size_t seed)
    {
        if constexpr (R::kind == RecordKind::plain) {
            return hashCombine(seed, ::qHash(record.get()));
        } else {
            return record ? qHash(*record, seed) : hashCombine(seed, 0);
        }
    }
};

namespace detail {

template <typename T>
bool hasValue(const T &value)
{
    if constexpr (Nullable<T>::value) {
        return static_cast<bool>(value);
    } else {
        return true;
    }
}

template <typename T>
const auto &nonNullValue(const T &value)
{
    if constexpr (Nullable<T>::value && !std::is_same_v<typename Nullable<T>::Inner, T>) {
        return *value;
    } else {
        return value;
    }
}

// Reads one field from its value, which is undefined when the key is missing.
template <typename R, typename T, typename Json>
void readFieldValue(R &record, const QJsonValue &value, const Field<R, T, Json> &f)
{
    try {
        if (value.isNull() || value.isUndefined()) {
            if constexpr (Nullable<T>::value) {
                record.*f.member = T{};
            } else if (!f.options.defaultIfNull) {
                throw JsonTypeError("a value for a required key");
            }
            return;
        }
        record.*f.member = Json::fromJson(value);
    } catch (const JsonTypeError &error) {
        if (error.isLocated()) {
            throw;
        }
        throw JsonTypeError(R::typeName, f.jsonKey(), error.expected());
    } catch (const FormatError &error) {
        // A text of the wrong form (a date) fails like a value of the wrong type: located, never quoted.
        throw JsonTypeError(R::typeName, f.jsonKey(), std::string("a well-formed text (") + error.what() + ")");
    }
}

template <typename R, typename T, typename Json>
void readField(R &record, const QJsonObject &object, const Field<R, T, Json> &f)
{
    readFieldValue(record, object.value(latin1(f.jsonKey())), f);
}

template <Record R>
inline constexpr std::size_t fieldCount = std::tuple_size_v<decltype(R::fields())>;

// The record's JSON keys in the order of a QJsonObject's members (sorted), with the field each belongs to.
template <Record R>
struct SortedKeys {
    std::array<QLatin1String, fieldCount<R>> keys;
    std::array<std::size_t, fieldCount<R>> fields;
};

template <Record R>
const SortedKeys<R> &sortedKeys()
{
    static const SortedKeys<R> sorted = [] {
        std::array<std::size_t, fieldCount<R>> order{};
        std::array<QLatin1String, fieldCount<R>> keys{};
        std::size_t next = 0;
        std::apply([&](const auto &...f) { ((keys[next++] = latin1(f.jsonKey())), ...); }, R::fields());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        SortedKeys<R> result;
        for (std::size_t i = 0; i < order.size(); ++i) {
            result.keys[i] = keys[order[i]];
            result.fields[i] = order[i];
        }
        return result;
    }();
    return sorted;
}

template <Record R, std::size_t... I>
void readFieldAt(R &record, std::size_t field, const QJsonValue &value, std::index_sequence<I...>)
{
    static constexpr auto fields = R::fields();
    ((field == I ? readFieldValue(record, value, std::get<I>(fields)) : void()), ...);
}

// Reads the fields by walking the object's members once, which costs far less than looking every key up: a
// lookup searches the members and compares keys out of line. A member whose key is not a field is skipped; a
// field that no member named is looked up, which also serves fields that share a key. Returns false when a
// field fails: the caller then reads in declaration order, so that the error names the first field that fails,
// as it always has.
template <Record R>
bool readMembers(R &record, const QJsonObject &object)
{
    constexpr std::size_t count = fieldCount<R>;
    const SortedKeys<R> &sorted = sortedKeys<R>();
    std::array<bool, count> read{};
    std::size_t hint = 0;
    try {
        for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
            const QString key = member.key();
            std::size_t at = hint < count && key == sorted.keys[hint] ? hint : count;
            for (std::size_t i = 0; at == count && i < count; ++i) {
                if (key == sorted.keys[i]) {
                    at = i;
                }
            }
            if (at == count) {
                continue;
            }
            hint = at + 1;
            const std::size_t field = sorted.fields[at];
            if (!read[field]) {
                read[field] = true;
                readFieldAt(record, field, member.value(), std::make_index_sequence<count>());
            }
        }
        static constexpr auto fields = R::fields();
        std::size_t field = 0;
        std::apply([&](const auto &...f) { ((read[field] ? void() : readField(record, object, f), ++field), ...); },
                   fields);
    } catch (const JsonTypeError &) {
        return false;
    }
    return true;
}

template <typename R, typename T, typename Json>
JsonField writeField(const R &record, const Field<R, T, Json> &f)
{
    const T &value = record.*f.member;
    const std::string_view key = f.jsonKey();
    return {latin1(key), hasValue(value) ? Json::toJson(nonNullValue(value)) : QJsonValue(QJsonValue::Null)};
}

template <typename R, typename T, typename Json>
void appendFieldText(QString &out, bool &first, const R &record, const Field<R, T, Json> &f)
{
    if (f.options.secret) {
        return;
    }
    if (!first) {
        out += u", ";
    }
    first = false;
    out += latin1(f.name);
    out += u": ";
    FieldCodec<T>::appendText(out, record.*f.member);
}

template <typename R>
void applyChanges(R &)
{}

template <typename R, typename T, typename V, typename... Rest>
void applyChanges(R &record, T R::*member, V &&value, Rest &&...rest)
{
    static_assert(std::is_assignable_v<T &, V>, "copyWith: the value does not fit the field");
    record.*member = std::forward<V>(value);
    applyChanges(record, std::forward<Rest>(rest)...);
}

// Compact JSON text of one value.
[[nodiscard]] QByteArray compactJson(const QJsonValue &value);

// Writes a field's value as ordered JSON text: records (nested, shared, in lists) by their field lists,
// everything else through its codec.
template <typename T>
struct OrderedJson {
    static void append(QByteArray &out, const T &value) { out += compactJson(FieldCodec<T>::toJson(value)); }
};

template <Record R>
struct OrderedJson<R> {
    static void append(QByteArray &out, const R &record) { out += encodeOrdered(record); }
};

template <Record R>
struct OrderedJson<std::shared_ptr<R>> {
    static void append(QByteArray &out, const std::shared_ptr<R> &record)
    {
        out += record ? encodeOrdered(*record) : QByteArray("null");
    }
};

template <typename T>
struct OrderedJson<std::optional<T>> {
    static void append(QByteArray &out, const std::optional<T> &value)
    {
        if (value) {
            OrderedJson<T>::append(out, *value);
        } else {
            out += "null";
        }
    }
};

template <typename T>
struct OrderedJson<QList<T>> {
    static void append(QByteArray &out, const QList<T> &list)
    {
        out += '[';
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0) {
                out += ',';
            }
            OrderedJson<T>::append(out, list.at(i));
        }
        out += ']';
    }
};

template <typename T>
struct OrderedJson<ConstList<T>> {
    static void append(QByteArray &out, const ConstList<T> &list) { OrderedJson<QList<T>>::append(out, list); }
};

template <typename R, typename T, typename Json>
void appendOrderedField(QByteArray &out, const R &record, const Field<R, T, Json> &f)
{
    out += compactJson(QJsonValue(latin1(f.jsonKey())));
    out += ':';
    const T &value = record.*f.member;
    if constexpr (std::is_same_v<Json, FieldCodec<typename Nullable<T>::Inner>>) {
        OrderedJson<T>::append(out, value);
    } else if (hasValue(value)) {
        // A field codec of its own (a converter) writes the value.
        out += compactJson(Json::toJson(nonNullValue(value)));
    } else {
        out += "null";
    }
}

} // namespace detail

namespace detail {

// The record's fields in declaration order; without those whose value is null when `presentOnly`.
template <Record R>
QByteArray encodeOrderedFields(const R &record, bool presentOnly)
{
    QByteArray out = "{";
    bool first = true;
    const auto append = [&](const auto &f) {
        if (presentOnly) {
            const QJsonValue value = writeField(record, f).value;
            if (value.isNull() || value.isUndefined()) {
                return;
            }
        }
        if (!first) {
            out += ',';
        }
        first = false;
        appendOrderedField(out, record, f);
    };
    std::apply([&](const auto &...f) { (append(f), ...); }, R::fields());
    out += '}';
    return out;
}

} // namespace detail

template <Record R>
QByteArray encodeOrdered(const R &record)
{
    return detail::encodeOrderedFields(record, false);
}

template <Record R>
QByteArray encodeOrderedPresent(const R &record)
{
    return detail::encodeOrderedFields(record, true);
}

template <Record R>
R fromJson(const QJsonObject &object)
{
    if (R record{}; detail::readMembers(record, object)) {
        return record;
    }
    R record{};
    std::apply([&](const auto &...f) { (detail::readField(record, object, f), ...); }, R::fields());
    return record;
}

template <Record R>
JsonFields toJsonFields(const R &record)
{
    return std::apply([&](const auto &...f) { return JsonFields{detail::writeField(record, f)...}; }, R::fields());
}

template <Record R>
QJsonObject toJson(const R &record)
{
    QJsonObject object;
    for (const JsonField &f : toJsonFields(record)) {
        object.insert(f.key, f.value);
    }
    return object;
}

template <Record R>
QString text_form::toString(const R &record)
{
    QString text = latin1(R::typeName);
    if constexpr (R::kind == RecordKind::value) {
        text += u'(';
        bool first = true;
        std::apply([&](const auto &...f) { (detail::appendFieldText(text, first, record, f), ...); }, R::fields());
        text += u')';
    } else {
        // Records without a field-wise text form never show their fields.
        text += u'#' + QString::number(identityHash(&record));
    }
    return text;
}

template <ValueRecord R>
bool operator==(const R &a, const R &b)
{
    if (&a == &b) {
        return true;
    }
    return std::apply(
        [&](const auto &...f) {
            return (FieldCodec<typename std::remove_cvref_t<decltype(f)>::Type>::equal(a.*f.member, b.*f.member) &&
                    ...);
        },
        R::fields());
}

// Mixes in every field in declaration order, not the type: the hash of records whose own equality
// leaves the type out.
template <Record R>
size_t fieldsHash(const R &record, size_t seed)
{
    std::apply(
        [&](const auto &...f) {
            ((seed = FieldCodec<typename std::remove_cvref_t<decltype(f)>::Type>::hash(record.*f.member, seed)), ...);
        },
        R::fields());
    return seed;
}

// Mixes in the type and every field in declaration order.
template <ValueRecord R>
size_t qHash(const R &record, size_t seed)
{
    return fieldsHash(record, hashCombine(seed, ::qHash(latin1(R::typeName))));
}

// A copy of the record with the given members set: copyWith(r, &R::a, 1, &R::b, std::nullopt).
template <Record R, typename... Changes>
[[nodiscard]] R copyWith(const R &record, Changes &&...changes)
{
    static_assert(sizeof...(Changes) % 2 == 0, "copyWith takes pairs of a member and its value");
    R copy = record;
    detail::applyChanges(copy, std::forward<Changes>(changes)...);
    return copy;
}

} // namespace hv
