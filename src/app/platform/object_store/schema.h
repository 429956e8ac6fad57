#pragma once

// How a record kind is laid out in the local object store. A schema is built once, kept in a
// function-local static and handed to ObjectStore::open (collections) or to an owner's property
// (embedded types):
//
//     const Schema<Town2> &town2Schema()
//     {
//         static const Schema<Town2> schema =
//             SchemaBuilder<Town2>::collection(u"Town2"_s, 5588034033401164218)
//                 .idFromCode([](const Town2 &town) { return addressCodeId(town.town2Code); })
//                 .property(u"cityCode"_s, &Town2::cityCode)
//                 .computed(u"isValidLatitudeLongitude"_s, &Town2::isValidLatitudeLongitude)
//                 .property(u"latitudeDms"_s, &Town2::latitudeDms, degMinSecSchema())
//                 .property(u"town2Code"_s, &Town2::town2Code)
//                 .index(u"town2Code"_s, 7496943262405219321)
//                 .build();
//         return schema;
//     }
//
// Properties are listed in ascending name order; the position is the ordinal. The stored type follows
// the member (QString, qint64, double, bool, QDateTime, an embedded record or a list of them: QList or
// ConstList, of records or of shared pointers to them), and
// `std::optional` or `std::shared_ptr` makes it nullable. Embedded records and lists take the embedded
// type's schema, built with `SchemaBuilder<E>::embedded(name, identifier)`. build() refuses unsorted
// names, identifiers that are not the hash of their names, and indexes on anything but a text.

#include <cmath>
#include <concepts>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>

#include "common/util/record.h"
#include "platform/object_store/sql_connection.h"

namespace hv {

// The id that asks the store for the next free id.
inline constexpr qint64 kAutoIncrement = std::numeric_limits<qint64>::min();
// An integer property holding this value is stored as null (reads back as null, or 0 when not nullable).
inline constexpr qint64 kNullInt64 = std::numeric_limits<qint64>::min();

// XXH3-64 (seed 0) of the name's UTF-8 bytes, read as a signed integer.
qint64 schemaIdentifier(QStringView name);

enum class PropertyType { Text, Int64, Double, Bool, DateTime, Object, ObjectList };

// What an id field does besides giving the id: `ReadBack` fills it from the stored id when reading, and
// `Attach` writes an id the store chose back into the caller's record after the commit.
enum class IdField : unsigned { Plain = 0, ReadBack = 1, Attach = 2, ReadBackAndAttach = 3 };

class SchemaBase;

struct PropertyInfo {
    QString name;
    PropertyType type = PropertyType::Text;
    bool nullable = false;
    bool computed = false;                // written from a getter, never read back
    const SchemaBase *embedded = nullptr; // the element schema of an Object or ObjectList property
};

struct IndexInfo {
    QString property;
    qint64 identifier = 0;
};

// A collection's record declares its kind (record.h): plain records are compared by identity, so they are
// shared by pointer; value records (and those with an equality of their own) travel by value.
template <class R>
concept DeclaresRecordKind = requires
{
    {
        R::kind
        } -> std::convertible_to<RecordKind>;
};
template <DeclaresRecordKind R>
inline constexpr bool kSharedRecord = R::kind == RecordKind::plain;
template <DeclaresRecordKind R>
using Stored = std::conditional_t<kSharedRecord<R>, std::shared_ptr<R>, R>;
// A record that may be absent: a null pointer, or an empty optional for value records.
template <DeclaresRecordKind R>
using MaybeStored = std::conditional_t<kSharedRecord<R>, std::shared_ptr<R>, std::optional<R>>;

class SchemaBase
{
public:
    enum class Kind { Collection, Embedded };

    const QString &name() const { return _name; }
    qint64 identifier() const { return _identifier; }
    Kind kind() const { return _kind; }
    const std::vector<PropertyInfo> &properties() const { return _properties; }
    const std::vector<IndexInfo> &indexes() const { return _indexes; }
    // The property of that name, or nullptr.
    const PropertyInfo *property(QStringView name) const;
    // The fixed part of the size estimate: 1 byte per bool, 8 per number or date-time, 3 per text,
    // object or list slot.
    qint64 fixedSize() const;

protected:
    SchemaBase(Kind kind, QString name, qint64 identifier);
    ~SchemaBase() = default;
    SchemaBase(SchemaBase &&) = default;
    SchemaBase &operator=(SchemaBase &&) = default;

    // Throws DbError unless the declaration is sound (see the header comment).
    void validate(int idRules) const;

    Kind _kind;
    QString _name;
    qint64 _identifier;
    std::vector<PropertyInfo> _properties;
    std::vector<IndexInfo> _indexes;
};

template <class R>
class Schema;
template <class R>
class SchemaBuilder;

namespace store_detail {

qint64 toMicros(const QDateTime &value);
QDateTime fromMicros(qint64 micros);
// Embedded records and lists are stored as JSON text: an object or an array, or NULL for null.
void bindJson(SqlStatement &statement, int index, const QJsonValue &json);
QJsonValue columnJson(const SqlStatement &statement, int column, const QString &typeName);

// How a member holds its value: directly, or nullable through std::optional or std::shared_ptr.
template <class T>
struct Holder {
    using Base = T;
    static constexpr bool kNullable = false;
    static const T *get(const T &value) { return &value; }
    static T make(T value) { return value; }
    static T null()
    {
        if constexpr (std::is_same_v<T, QDateTime>) {
            return fromMicros(0);
        } else {
            return T{};
        }
    }
    static QVariant variant(const T &value) { return QVariant::fromValue(value); }
};

template <class T>
struct Holder<std::optional<T>> {
    using Base = T;
    static constexpr bool kNullable = true;
    static const T *get(const std::optional<T> &value) { return value ? &*value : nullptr; }
    static std::optional<T> make(T value) { return value; }
    static std::optional<T> null() { return std::nullopt; }
    static QVariant variant(const std::optional<T> &value) { return value ? QVariant::fromValue(*value) : QVariant(); }
};

template <class T>
struct Holder<std::shared_ptr<T>> {
    using Base = T;
    static constexpr bool kNullable = true;
    static const T *get(const std::shared_ptr<T> &value) { return value.get(); }
    static std::shared_ptr<T> make(T value) { return std::make_shared<T>(std::move(value)); }
    static std::shared_ptr<T> null() { return nullptr; }
    static QVariant variant(const std::shared_ptr<T> &value) { return value ? QVariant::fromValue(value) : QVariant(); }
};

template <class B>
inline constexpr bool kIsScalar = std::is_same_v<B, QString> || std::is_same_v<B, qint64> ||
                                  std::is_same_v<B, double> || std::is_same_v<B, bool> || std::is_same_v<B, QDateTime>;

template <class B>
constexpr PropertyType scalarType()
{
    if constexpr (std::is_same_v<B, QString>) {
        return PropertyType::Text;
    } else if constexpr (std::is_same_v<B, qint64>) {
        return PropertyType::Int64;
    } else if constexpr (std::is_same_v<B, double>) {
        return PropertyType::Double;
    } else if constexpr (std::is_same_v<B, bool>) {
        return PropertyType::Bool;
    } else {
        return PropertyType::DateTime;
    }
}

// The smallest integer, NaN and an invalid date-time are the stored forms of null.
template <class B>
bool isStoredNull(const B &value)
{
    if constexpr (std::is_same_v<B, qint64>) {
        return value == kNullInt64;
    } else if constexpr (std::is_same_v<B, double>) {
        return std::isnan(value);
    } else if constexpr (std::is_same_v<B, QDateTime>) {
        return !value.isValid();
    } else {
        return false;
    }
}

template <class B>
void bindScalar(SqlStatement &statement, int index, const B &value, bool copyText)
{
    if constexpr (std::is_same_v<B, QString>) {
        if (copyText) {
            statement.bindTextCopy(index, value);
        } else {
            statement.bindText(index, value);
        }
    } else if constexpr (std::is_same_v<B, qint64>) {
        statement.bindInt64(index, value);
    } else if constexpr (std::is_same_v<B, double>) {
        statement.bindDouble(index, value);
    } else if constexpr (std::is_same_v<B, bool>) {
        statement.bindInt64(index, value ? 1 : 0);
    } else {
        statement.bindInt64(index, toMicros(value));
    }
}

template <class B>
B readScalar(const SqlStatement &statement, int column)
{
    if constexpr (std::is_same_v<B, QString>) {
        return statement.text(column);
    } else if constexpr (std::is_same_v<B, qint64>) {
        return statement.int64(column);
    } else if constexpr (std::is_same_v<B, double>) {
        return statement.real(column);
    } else if constexpr (std::is_same_v<B, bool>) {
        return statement.int64(column) != 0;
    } else {
        return fromMicros(statement.int64(column));
    }
}

template <class B>
QJsonValue scalarToJson(const B &value)
{
    if constexpr (std::is_same_v<B, QDateTime>) {
        return QJsonValue(toMicros(value));
    } else {
        return QJsonValue(value);
    }
}

std::optional<qint64> jsonInt64(const QJsonValue &json);

// Embedded JSON is read by the property's type: QJsonDocument writes 35.0 as 35 and NaN as null.
template <class B>
std::optional<B> scalarFromJson(const QJsonValue &json)
{
    if constexpr (std::is_same_v<B, QString>) {
        if (json.isString()) {
            return json.toString();
        }
    } else if constexpr (std::is_same_v<B, qint64>) {
        return jsonInt64(json);
    } else if constexpr (std::is_same_v<B, double>) {
        if (json.isDouble()) {
            return json.toDouble();
        }
    } else if constexpr (std::is_same_v<B, bool>) {
        if (json.isBool()) {
            return json.toBool();
        }
    } else {
        if (const auto micros = jsonInt64(json)) {
            return fromMicros(*micros);
        }
    }
    return std::nullopt;
}

template <class T>
struct ScalarCodec {
    using H = Holder<T>;
    using B = typename H::Base;
    static_assert(kIsScalar<B>, "a property is a QString, qint64, double, bool or QDateTime, possibly optional; "
                                "embedded records need their schema");
    static constexpr PropertyType kType = scalarType<B>();
    static constexpr bool kNullable = H::kNullable;
    // What a non-nullable property reads where nothing is stored (a NULL column, a missing or null key of
    // an embedded object); without it, the type's empty value.
    std::optional<B> readDefault{};

    static bool absent(const B *value) { return !value || isStoredNull(*value); }
    T nothingStored() const { return readDefault ? H::make(*readDefault) : H::null(); }

    void bind(SqlStatement &statement, int index, const T &value, bool copyText) const
    {
        const B *base = H::get(value);
        if (absent(base)) {
            statement.bindNull(index);
        } else {
            bindScalar(statement, index, *base, copyText);
        }
    }
    T read(const SqlStatement &statement, int column) const
    {
        if (statement.isNull(column)) {
            return nothingStored();
        }
        return H::make(readScalar<B>(statement, column));
    }
    QJsonValue toJson(const T &value) const
    {
        const B *base = H::get(value);
        return absent(base) ? QJsonValue(QJsonValue::Null) : scalarToJson(*base);
    }
    T fromJson(const QJsonValue &json) const
    {
        auto base = scalarFromJson<B>(json);
        return base && !isStoredNull(*base) ? H::make(std::move(*base)) : nothingStored();
    }
    qint64 variableSize(const T &value) const
    {
        if constexpr (std::is_same_v<B, QString>) {
            const B *base = H::get(value);
            return base ? 3 + 3 * base->size() : 0;
        } else {
            return 0;
        }
    }
    QVariant variant(const T &value) const { return absent(H::get(value)) ? QVariant() : H::variant(value); }
};

template <class T, class E>
struct ObjectCodec {
    using H = Holder<T>;
    static constexpr PropertyType kType = PropertyType::Object;
    static constexpr bool kNullable = H::kNullable;
    const Schema<E> *schema;

    void bind(SqlStatement &statement, int index, const T &value, bool) const
    {
        bindJson(statement, index, toJson(value));
    }
    T read(const SqlStatement &statement, int column) const
    {
        return fromJson(columnJson(statement, column, schema->name()));
    }
    QJsonValue toJson(const T &value) const
    {
        const E *object = H::get(value);
        return object ? QJsonValue(schema->toJson(*object)) : QJsonValue(QJsonValue::Null);
    }
    T fromJson(const QJsonValue &json) const
    {
        if (!json.isObject()) {
            return H::null();
        }
        E object{};
        schema->readJson(json.toObject(), object);
        return H::make(std::move(object));
    }
    qint64 variableSize(const T &value) const
    {
        const E *object = H::get(value);
        return object ? 3 + schema->estimateSize(*object) : 0;
    }
    QVariant variant(const T &value) const { return H::get(value) ? H::variant(value) : QVariant(); }
};

template <class T, class E>
struct ListCodec {
    using H = Holder<T>;
    using List = typename H::Base;
    using Element = typename List::value_type;
    using EH = Holder<Element>;
    static_assert(std::is_same_v<typename EH::Base, E>, "a list property holds the embedded type or pointers to it");
    static constexpr PropertyType kType = PropertyType::ObjectList;
    static constexpr bool kNullable = H::kNullable;
    const Schema<E> *schema;

    QJsonArray array(const List &list) const
    {
        QJsonArray result;
        for (const Element &element : list) {
            const E *object = EH::get(element);
            result.append(object ? QJsonValue(schema->toJson(*object)) : QJsonValue(QJsonValue::Null));
        }
        return result;
    }
    void bind(SqlStatement &statement, int index, const T &value, bool) const
    {
        bindJson(statement, index, toJson(value));
    }
    T read(const SqlStatement &statement, int column) const
    {
        return fromJson(columnJson(statement, column, schema->name()));
    }
    QJsonValue toJson(const T &value) const
    {
        const List *list = H::get(value);
        return list ? QJsonValue(array(*list)) : QJsonValue(QJsonValue::Null);
    }
    // An absent element reads as the embedded type's default, never as a null element.
    T fromJson(const QJsonValue &json) const
    {
        if (!json.isArray()) {
            return H::null();
        }
        const QJsonArray elements = json.toArray();
        QList<Element> list;
        list.reserve(elements.size());
        for (const QJsonValue &element : elements) {
            E object{};
            if (element.isObject()) {
                schema->readJson(element.toObject(), object);
            }
            list.append(EH::make(std::move(object)));
        }
        return H::make(List(std::move(list)));
    }
    qint64 variableSize(const T &value) const
    {
        const List *list = H::get(value);
        if (!list) {
            return 0;
        }
        qint64 size = 3;
        for (const Element &element : *list) {
            const E *object = EH::get(element);
            size += 3 + (object ? schema->estimateSize(*object) : 0);
        }
        return size;
    }
    QVariant variant(const T &value) const { return H::get(value) ? H::variant(value) : QVariant(); }
};

// One property of R, typed away so that a schema can hold a list of them.
template <class R>
class PropertyCodec
{
public:
    virtual ~PropertyCodec() = default;
    virtual void bind(SqlStatement &statement, int index, const R &record) const = 0;
    virtual void read(const SqlStatement &statement, int column, R &record) const = 0;
    virtual QJsonValue toJson(const R &record) const = 0;
    virtual void readJson(const QJsonValue &json, R &record) const = 0;
    virtual qint64 variableSize(const R &record) const = 0;
    virtual QVariant columnValue(const SqlStatement &statement, int column) const = 0;
};

template <class R, class T, class Codec>
class MemberProperty final : public PropertyCodec<R>
{
public:
    MemberProperty(T R::*member, Codec codec) : _member(member), _codec(codec) {}

    void bind(SqlStatement &statement, int index, const R &record) const override
    {
        _codec.bind(statement, index, record.*_member, false);
    }
    void read(const SqlStatement &statement, int column, R &record) const override
    {
        record.*_member = _codec.read(statement, column);
    }
    QJsonValue toJson(const R &record) const override { return _codec.toJson(record.*_member); }
    void readJson(const QJsonValue &json, R &record) const override { record.*_member = _codec.fromJson(json); }
    qint64 variableSize(const R &record) const override { return _codec.variableSize(record.*_member); }
    QVariant columnValue(const SqlStatement &statement, int column) const override
    {
        return _codec.variant(_codec.read(statement, column));
    }

private:
    T R::*_member;
    Codec _codec;
};

template <class R, class F, class Codec>
class ComputedProperty final : public PropertyCodec<R>
{
public:
    ComputedProperty(F value, Codec codec) : _value(std::move(value)), _codec(codec) {}

    void bind(SqlStatement &statement, int index, const R &record) const override
    {
        _codec.bind(statement, index, std::invoke(_value, record), true);
    }
    void read(const SqlStatement &, int, R &) const override {}
    QJsonValue toJson(const R &record) const override { return _codec.toJson(std::invoke(_value, record)); }
    void readJson(const QJsonValue &, R &) const override {}
    qint64 variableSize(const R &record) const override { return _codec.variableSize(std::invoke(_value, record)); }
    QVariant columnValue(const SqlStatement &statement, int column) const override
    {
        return _codec.variant(_codec.read(statement, column));
    }

private:
    F _value;
    Codec _codec;
};

} // namespace store_detail

template <class R>
class Schema final : public SchemaBase
{
public:
    using Record = R;

    // An upper bound of the bytes the written record needs.
    qint64 estimateSize(const R &record) const
    {
        qint64 size = fixedSize();
        for (const auto &codec : _codecs) {
            size += codec->variableSize(record);
        }
        return size;
    }

    // The rest serves the store.
    qint64 idOf(const R &record) const { return _id(record); }
    bool attaches() const { return static_cast<bool>(_attach); }
    void attach(R &record, qint64 id) const { _attach(record, id); }

    // Binds every property, computed ones included, from `firstIndex` on in ordinal order.
    void bindProperties(SqlStatement &statement, int firstIndex, const R &record) const
    {
        for (const auto &codec : _codecs) {
            codec->bind(statement, firstIndex++, record);
        }
    }
    // Reads the stored (not computed) properties from `firstColumn` on in ordinal order.
    void readProperties(const SqlStatement &statement, int firstColumn, qint64 id, R &record) const
    {
        for (std::size_t i = 0; i < _codecs.size(); ++i) {
            if (!_properties[i].computed) {
                _codecs[i]->read(statement, firstColumn++, record);
            }
        }
        if (_readBack) {
            _readBack(record, id);
        }
    }
    QVariant columnValue(int ordinal, const SqlStatement &statement, int column) const
    {
        return _codecs[static_cast<std::size_t>(ordinal)]->columnValue(statement, column);
    }

    // The embedded JSON form: one key per property name, computed ones included.
    QJsonObject toJson(const R &record) const
    {
        QJsonObject object;
        for (std::size_t i = 0; i < _codecs.size(); ++i) {
            object.insert(_properties[i].name, _codecs[i]->toJson(record));
        }
        return object;
    }
    void readJson(const QJsonObject &object, R &record) const
    {
        for (std::size_t i = 0; i < _codecs.size(); ++i) {
            if (!_properties[i].computed) {
                _codecs[i]->readJson(object.value(_properties[i].name), record);
            }
        }
    }

private:
    friend class SchemaBuilder<R>;
    Schema(Kind kind, QString name, qint64 identifier) : SchemaBase(kind, std::move(name), identifier) {}

    std::vector<std::unique_ptr<const store_detail::PropertyCodec<R>>> _codecs;
    std::function<qint64(const R &)> _id;
    std::function<void(R &, qint64)> _readBack;
    std::function<void(R &, qint64)> _attach;
};

template <class R>
class SchemaBuilder final
{
public:
    static SchemaBuilder collection(QString name, qint64 identifier)
    {
        return SchemaBuilder(SchemaBase::Kind::Collection, std::move(name), identifier);
    }
    static SchemaBuilder embedded(QString name, qint64 identifier)
    {
        return SchemaBuilder(SchemaBase::Kind::Embedded, std::move(name), identifier);
    }

    // The id computed from the record's code; the function may throw, which fails the write.
    template <class F>
    SchemaBuilder &idFromCode(F code)
    {
        ++_idRules;
        _schema._id = [code = std::move(code)](const R &record) -> qint64 { return code(record); };
        return *this;
    }
    // As idFromCode, but a record whose code gives no id gets the next free one.
    template <class F>
    SchemaBuilder &idFromCodeElseAuto(F code)
    {
        ++_idRules;
        _schema._id = [code = std::move(code)](const R &record) -> qint64 {
            const std::optional<qint64> id = code(record);
            return id ? *id : kAutoIncrement;
        };
        return *this;
    }
    // Every write adds a record under the next free id.
    SchemaBuilder &autoId()
    {
        ++_idRules;
        _schema._id = [](const R &) { return kAutoIncrement; };
        return *this;
    }
    // The id is the field's value; a null field gets the next free id.
    template <class T>
    SchemaBuilder &idField(T R::*field, IdField rules = IdField::Plain)
    {
        using H = store_detail::Holder<T>;
        static_assert(std::is_same_v<typename H::Base, qint64>, "an id field is a qint64, possibly optional");
        ++_idRules;
        _schema._id = [field](const R &record) {
            const qint64 *id = H::get(record.*field);
            return id ? *id : kAutoIncrement;
        };
        const auto store = [field](R &record, qint64 id) { record.*field = H::make(id); };
        const auto bits = static_cast<unsigned>(rules);
        if (bits & static_cast<unsigned>(IdField::ReadBack)) {
            _schema._readBack = store;
        }
        if (bits & static_cast<unsigned>(IdField::Attach)) {
            _schema._attach = store;
        }
        return *this;
    }

    template <class T>
    SchemaBuilder &property(QString name, T R::*member)
    {
        using Codec = store_detail::ScalarCodec<T>;
        add<Codec>(std::move(name), false, nullptr,
                   std::make_unique<store_detail::MemberProperty<R, T, Codec>>(member, Codec{}));
        return *this;
    }
    // As above, with the value read where nothing is stored: a NULL column, or a key that an embedded
    // object lacks or holds null. Only for a property that cannot be null.
    template <class T>
    SchemaBuilder &property(QString name, T R::*member, std::type_identity_t<T> readDefault)
    {
        using Codec = store_detail::ScalarCodec<T>;
        static_assert(!Codec::kNullable, "a nullable property reads null where nothing is stored");
        add<Codec>(std::move(name), false, nullptr,
                   std::make_unique<store_detail::MemberProperty<R, T, Codec>>(
                       member, Codec{.readDefault = std::move(readDefault)}));
        return *this;
    }
    // An embedded record (E, optional or shared_ptr) or a list of them (QList of E or of shared_ptr<E>).
    template <class T, class E>
    SchemaBuilder &property(QString name, T R::*member, const Schema<E> &embedded)
    {
        using Base = typename store_detail::Holder<T>::Base;
        using Codec =
            std::conditional_t<std::is_same_v<Base, E>, store_detail::ObjectCodec<T, E>, store_detail::ListCodec<T, E>>;
        add<Codec>(std::move(name), false, &embedded,
                   std::make_unique<store_detail::MemberProperty<R, T, Codec>>(member, Codec{&embedded}));
        return *this;
    }
    // A value computed from the record when it is written (a getter or a function of the record); it is
    // stored and can be queried, but never read back.
    template <class F>
    SchemaBuilder &computed(QString name, F value)
    {
        using T = std::decay_t<std::invoke_result_t<const F &, const R &>>;
        using Codec = store_detail::ScalarCodec<T>;
        add<Codec>(std::move(name), true, nullptr,
                   std::make_unique<store_detail::ComputedProperty<R, F, Codec>>(std::move(value), Codec{}));
        return *this;
    }
    // A hash index on a text property, named after it.
    SchemaBuilder &index(QString property, qint64 identifier)
    {
        _schema._indexes.push_back({std::move(property), identifier});
        return *this;
    }

    Schema<R> build()
    {
        _schema.validate(_idRules);
        return std::move(_schema);
    }

private:
    SchemaBuilder(SchemaBase::Kind kind, QString name, qint64 identifier) : _schema(kind, std::move(name), identifier)
    {}

    template <class Codec>
    void add(QString name, bool computed, const SchemaBase *embedded,
             std::unique_ptr<const store_detail::PropertyCodec<R>> codec)
    {
        _schema._properties.push_back({std::move(name), Codec::kType, Codec::kNullable, computed, embedded});
        _schema._codecs.push_back(std::move(codec));
    }

    Schema<R> _schema;
    int _idRules = 0;
};

} // namespace hv
