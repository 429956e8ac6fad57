/*
 * Supplies the non-template parts of schemas: name hashing, declaration checks, a size estimate,
 * and the conversions between record values and columns. The builder in the header fills a schema
 * unchecked and then runs the validation once, so a finished schema has sorted, unique property
 * names that its codecs can address by ordinal. While records are written and read, those codecs
 * call the date-time and JSON helpers below, which hold no state.
 */
#include "platform/object_store/schema.h"

#include <QJsonDocument>
#include <QSet>

#include <xxhash.h>

#include "platform/object_store/db_error.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Names reach SQL text as quoted identifiers and JSON paths, so they are kept to plain identifiers.
bool isPlainIdentifier(QStringView name)
{
    if (name.isEmpty()) {
        return false;
    }
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        // Digits are accepted after the first character only: "town2Code" passes, "2town" does
        // not. Letters outside ASCII are refused as well.
        if (!letter && !(i > 0 && c >= u'0' && c <= u'9')) {
            return false;
        }
    }
    return true;
}

} // namespace

qint64 schemaIdentifier(QStringView name)
{
    const QByteArray utf8 = name.toUtf8();
    // The cast keeps the 64 bits, so a hash of 2^63 or more becomes a negative identifier.
    return static_cast<qint64>(XXH3_64bits(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

SchemaBase::SchemaBase(Kind kind, QString name, qint64 identifier)
    : _kind(kind), _name(std::move(name)), _identifier(identifier)
{}

// The pointer refers to an element of this schema's own vector, so it must not outlive the schema.
const PropertyInfo *SchemaBase::property(QStringView name) const
{
    for (const PropertyInfo &property : _properties) {
        if (property.name == name) {
            return &property;
        }
    }
    return nullptr;
}

qint64 SchemaBase::fixedSize() const
{
    qint64 size = 0;
    for (const PropertyInfo &property : _properties) {
        switch (property.type) {
        case PropertyType::Bool:
            size += 1;
            break;
        case PropertyType::Int64:
        case PropertyType::Double:
        case PropertyType::DateTime:
            size += 8;
            break;
        case PropertyType::Text:
        case PropertyType::Object:
        case PropertyType::ObjectList:
            // Covers the slot only; the codecs' variableSize adds the content. A bool, an integer
            // and a text give 1 + 8 + 3 = 12 here, and a text of 5 UTF-16 units adds 3 + 15 later.
            size += 3;
            break;
        }
    }
    return size;
}

void SchemaBase::validate(int idRules) const
{
    const QString operation = u"schema "_s + _name;
    // Throws on every call, so each check below can rely on the earlier ones having passed.
    const auto refuse = [&operation](const QString &message) { throw DbError(operation, message); };

    if (!isPlainIdentifier(_name)) {
        refuse(u"the name is not a plain identifier"_s);
    }
    if (_identifier != schemaIdentifier(_name)) {
        refuse(u"the identifier is not the hash of the name"_s);
    }
    if (_kind == Kind::Collection && idRules != 1) {
        refuse(u"a collection needs exactly one id rule"_s);
    }
    if (_kind == Kind::Embedded && (idRules != 0 || !_indexes.empty())) {
        refuse(u"an embedded type has no id and no index"_s);
    }

    for (std::size_t i = 0; i < _properties.size(); ++i) {
        const QString &name = _properties[i].name;
        if (!isPlainIdentifier(name) || name == u"id") {
            refuse(u"the property name "_s + name + u" is not usable"_s);
        }
        // The strict comparison also refuses duplicates. It goes by UTF-16 code unit, so "Zip"
        // must come before "area".
        if (i > 0 && !(_properties[i - 1].name < name)) {
            refuse(u"the property "_s + name + u" is out of order"_s);
        }
    }

    QSet<QString> indexed;
    for (const IndexInfo &index : _indexes) {
        const PropertyInfo *indexedProperty = property(index.property);
        if (!indexedProperty || indexedProperty->type != PropertyType::Text) {
            refuse(u"the index "_s + index.property + u" is not on a text property"_s);
        }
        if (index.identifier != schemaIdentifier(index.property)) {
            refuse(u"the identifier of the index "_s + index.property + u" is not the hash of its name"_s);
        }
        if (indexed.contains(index.property)) {
            refuse(u"the index "_s + index.property + u" is declared twice"_s);
        }
        indexed.insert(index.property);
    }
}

namespace store_detail {

qint64 toMicros(const QDateTime &value)
{
    return value.toMSecsSinceEpoch() * 1000;
}

// Division alone rounds toward zero: -1500 gives -1, and the negative remainder lowers it to -2.
// An exact -2000 stays at -2.
QDateTime fromMicros(qint64 micros)
{
    // Floor division, so that instants before 1970 keep their millisecond.
    const qint64 millis = micros / 1000 - (micros % 1000 < 0 ? 1 : 0);
    return QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
}

void bindJson(SqlStatement &statement, int index, const QJsonValue &json)
{
    if (json.isObject()) {
        // The JSON bytes are a temporary that ends with this statement, hence the copying bind.
        statement.bindUtf8Copy(index, QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    } else if (json.isArray()) {
        statement.bindUtf8Copy(index, QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    } else {
        statement.bindNull(index);
    }
}

QJsonValue columnJson(const SqlStatement &statement, int column, const QString &typeName)
{
    if (statement.isNull(column)) {
        return QJsonValue(QJsonValue::Null);
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(statement.utf8(column), &error);
    if (error.error != QJsonParseError::NoError) {
        throw DbError(u"read "_s + typeName, u"the stored embedded value is not valid JSON"_s);
    }
    // A parsed document is an array or an object. If its shape does not match the property, the
    // codec's fromJson yields the null value instead of throwing.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

std::optional<qint64> jsonInt64(const QJsonValue &json)
{
    if (!json.isDouble()) {
        return std::nullopt;
    }
    // toInteger() keeps integers above 2^53 exact; a fraction is truncated toward zero. Anything it cannot
    // give exactly comes back as the fallback and goes through the double below.
    constexpr qint64 kNotExact = std::numeric_limits<qint64>::min();
    const qint64 exact = json.toInteger(kNotExact);
    // A stored minimum equals the fallback too; it is exact as a double, so the path below still
    // returns it.
    if (exact != kNotExact) {
        return exact;
    }
    const double value = std::trunc(json.toDouble());
    // The upper bound is exclusive because 2^63 does not fit a qint64, and casting it would be
    // undefined. The negated test also turns away NaN. So 35.7 gives 35, while 1e19 gives nothing.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) {
        return std::nullopt;
    }
    return static_cast<qint64>(value);
}

} // namespace store_detail

} // namespace hv
