/*
 * Turns a tree of filter conditions into parameterised SQLite text, and decides which queries are
 * cheap enough for a work-limited connection. The factories only build immutable nodes; names and
 * value types are checked against the schema later, when compileQuery walks the tree with
 * FilterCompiler. That walk appends SQL text and bound values side by side, so the values must be
 * added in the order in which their question marks appear. A condition that does not fit the
 * schema ends the walk with a DbError.
 */
#include "platform/object_store/filter.h"

#include <algorithm>

#include "platform/object_store/db_error.h"
#include "platform/object_store/schema.h"

using namespace Qt::StringLiterals;

namespace hv {

Filter Filter::eq(QString property, FilterValue value)
{
    return Filter(Node{Kind::Eq, std::move(property), {std::move(value)}, {}});
}

Filter Filter::wildcard(QString property, QString pattern)
{
    return Filter(Node{Kind::Wildcard, std::move(property), {std::move(pattern)}, {}});
}

Filter Filter::anyOf(QString property, QList<FilterValue> values)
{
    return Filter(Node{Kind::AnyOf, std::move(property), std::move(values), {}});
}

Filter Filter::allOf(QList<Filter> conditions)
{
    return Filter(Node{Kind::And, {}, {}, std::move(conditions)});
}

Filter Filter::negate(Filter condition)
{
    return Filter(Node{Kind::Not, {}, {}, {std::move(condition)}});
}

Filter Filter::embedded(QString property, Filter condition)
{
    return Filter(Node{Kind::Embedded, std::move(property), {}, {std::move(condition)}});
}

// Every condition compiles to an expression that is 1 exactly for the matching rows (possibly NULL
// otherwise), so a negation is `IS NOT 1` and keeps the rows where the condition is NULL.
class FilterCompiler final
{
public:
    // Keeps a reference to the caller's value list, which must outlive the compiler.
    FilterCompiler(const SchemaBase &schema, std::vector<SqlValue> &values)
        : _operation(u"query "_s + schema.name()), _values(values)
    {}

    // Where property names are looked up and how they are addressed: a plain column at the top, a
    // JSON path below it.
    struct Scope {
        const SchemaBase *schema;
        QByteArray column; // the JSON column of an embedded record; empty at the top
        QByteArray path;   // the JSON path of the embedded record inside that column
    };

    // Appends one self-contained expression for the node, recursing through allOf, negation and
    // embedded. A throw can leave the text and the values half written, so both must then be
    // discarded, as happens to compileQuery's local query.
    void compile(const Filter &filter, const Scope &scope, QByteArray &sql)
    {
        const Filter::Node &node = *filter._node;
        switch (node.kind) {
        case Filter::Kind::Eq:
            equality(node, scope, "IS", sql);
            return;
        case Filter::Kind::Wildcard:
            wildcard(node, scope, sql);
            return;
        case Filter::Kind::AnyOf:
            anyOf(node, scope, sql);
            return;
        case Filter::Kind::And:
            allOf(node, scope, sql);
            return;
        case Filter::Kind::Not:
            negation(node, scope, sql);
            return;
        case Filter::Kind::Embedded:
            embedded(node, scope, sql);
            return;
        }
    }

    const PropertyInfo &resolve(const SchemaBase &schema, const QString &name) const
    {
        const PropertyInfo *property = schema.property(name);
        if (!property) {
            throw DbError(_operation, u"Unknown property "_s + name);
        }
        return *property;
    }

private:
    [[noreturn]] void mismatch(const PropertyInfo &property) const
    {
        throw DbError(_operation, u"the value does not fit the property "_s + property.name);
    }

    // At the top this gives "name"; inside an embedded record it extracts from the JSON column,
    // where a missing key reads as NULL just like an empty column.
    QByteArray column(const Scope &scope, const PropertyInfo &property) const
    {
        const QByteArray name = property.name.toUtf8();
        if (scope.column.isEmpty()) {
            return '"' + name + '"';
        }
        return "json_extract(\"" + scope.column + "\", '" + scope.path + '.' + name + "')";
    }

    // Null is accepted for every property type, embedded records included. Otherwise the value
    // must hold the property's own type; the one widening is an integer given for a Double
    // property, so 2 binds as 2.0, while 2.0 for an Int64 property is refused.
    void bind(const PropertyInfo &property, const FilterValue &value)
    {
        if (std::holds_alternative<std::nullptr_t>(value)) {
            _values.emplace_back(nullptr);
            return;
        }
        switch (property.type) {
        case PropertyType::Text:
            if (const auto *text = std::get_if<QString>(&value)) {
                _values.emplace_back(*text);
                return;
            }
            break;
        case PropertyType::Int64:
            if (const auto *integer = std::get_if<qint64>(&value)) {
                _values.emplace_back(*integer);
                return;
            }
            break;
        case PropertyType::Double:
            if (const auto *real = std::get_if<double>(&value)) {
                _values.emplace_back(*real);
                return;
            }
            if (const auto *integer = std::get_if<qint64>(&value)) {
                _values.emplace_back(static_cast<double>(*integer));
                return;
            }
            break;
        case PropertyType::Bool:
            if (const auto *flag = std::get_if<bool>(&value)) {
                // SQLite has no boolean type; the column is INTEGER and json_extract also yields 1
                // or 0 for JSON booleans.
                _values.emplace_back(qint64(*flag ? 1 : 0));
                return;
            }
            break;
        case PropertyType::DateTime:
            // An invalid date-time is refused as a mismatch, not stored as null.
            if (const auto *dateTime = std::get_if<QDateTime>(&value); dateTime && dateTime->isValid()) {
                _values.emplace_back(store_detail::toMicros(*dateTime));
                return;
            }
            break;
        case PropertyType::Object:
        case PropertyType::ObjectList:
            break;
        }
        mismatch(property);
    }

    // The operator is IS or IS NOT instead of = or <>, because these treat NULL as an ordinary
    // value: a bound null finds the null rows, and the result is 1 or 0, never NULL.
    void equality(const Filter::Node &node, const Scope &scope, const char *op, QByteArray &sql)
    {
        const PropertyInfo &property = resolve(*scope.schema, node.property);
        bind(property, node.values.front());
        sql += '(' + column(scope, property) + ' ' + op + " ?)";
    }

    void wildcard(const Filter::Node &node, const Scope &scope, QByteArray &sql)
    {
        const PropertyInfo &property = resolve(*scope.schema, node.property);
        const auto *pattern = std::get_if<QString>(&node.values.front());
        if (property.type != PropertyType::Text || !pattern) {
            mismatch(property);
        }
        // "[" would open a character class; "*" and "?" stay wildcards.
        QString escaped = *pattern;
        // A class holding only "[" matches that character literally: "a[1*" becomes "a[[]1*". The
        // replacement does not rescan its own output.
        escaped.replace(u'[', u"[[]"_s);
        _values.emplace_back(std::move(escaped));
        sql += '(' + column(scope, property) + " GLOB ?)";
    }

    void anyOf(const Filter::Node &node, const Scope &scope, QByteArray &sql)
    {
        const PropertyInfo &property = resolve(*scope.schema, node.property);
        const QByteArray target = column(scope, property);
        qsizetype present = 0;
        bool withNull = false;
        // Nulls get no placeholder, since IN never yields 1 for a NULL operand; they are tested
        // with IS NULL instead. The values "A", null, "B" give present = 2 and (x IN (?,?) OR x IS
        // NULL).
        for (const FilterValue &value : node.values) {
            if (std::holds_alternative<std::nullptr_t>(value)) {
                withNull = true;
                continue;
            }
            bind(property, value);
            ++present;
        }
        QByteArray in = target + " IN (";
        for (qsizetype i = 0; i < present; ++i) {
            in += i == 0 ? "?" : ",?";
        }
        in += ')';
        if (present > 0 && withNull) {
            sql += '(' + in + " OR " + target + " IS NULL)";
        } else if (present > 0) {
            sql += '(' + in + ')';
        } else if (withNull) {
            sql += '(' + target + " IS NULL)";
        } else {
            // An empty list matches no row, so its negation matches every row.
            sql += "(0)";
        }
    }

    void allOf(const Filter::Node &node, const Scope &scope, QByteArray &sql)
    {
        // With no conditions everything matches; an empty pair of parentheses would be a syntax
        // error.
        if (node.children.isEmpty()) {
            sql += "(1)";
            return;
        }
        // The parentheses keep the AND chain together when a negation appends IS NOT 1 to it.
        sql += '(';
        for (qsizetype i = 0; i < node.children.size(); ++i) {
            if (i > 0) {
                sql += " AND ";
            }
            compile(node.children[i], scope, sql);
        }
        sql += ')';
    }

    void negation(const Filter::Node &node, const Scope &scope, QByteArray &sql)
    {
        const Filter &inner = node.children.front();
        // `IS NOT ?` can still use an index and keeps NULL rows by itself.
        if (inner.kind() == Filter::Kind::Eq) {
            equality(*inner._node, scope, "IS NOT", sql);
            return;
        }
        // Plain NOT would leave NULL as NULL and drop the row. For x IN (?) with x null, the inner
        // result is NULL, and NULL IS NOT 1 is 1, so the row stays.
        sql += '(';
        compile(inner, scope, sql);
        sql += " IS NOT 1)";
    }

    void embedded(const Filter::Node &node, const Scope &scope, QByteArray &sql)
    {
        const PropertyInfo &property = resolve(*scope.schema, node.property);
        // Lists of records are refused as well, as a path through them would need an array index.
        if (property.type != PropertyType::Object) {
            throw DbError(_operation, u"the property "_s + property.name + u" is not an embedded record"_s);
        }
        const QByteArray name = property.name.toUtf8();
        // The first level names the column and starts at "$"; deeper levels keep the column and
        // extend the path. Property c inside b inside column a becomes json_extract("a", '$.b.c').
        const Scope inner = scope.column.isEmpty() ? Scope{property.embedded, name, "$"}
                                                   : Scope{property.embedded, scope.column, scope.path + '.' + name};
        compile(node.children.front(), inner, sql);
    }

    QString _operation;
    std::vector<SqlValue> &_values;
};

// The filter's values come first and the limit and offset last, matching the order of the
// placeholders in the text.
SqlQuery compileQuery(const SchemaBase &schema, const QByteArray &columns, const QueryShape &shape)
{
    SqlQuery query;
    FilterCompiler compiler(schema, query.values);
    query.sql.reserve(256);
    query.sql += "SELECT " + columns + " FROM \"" + schema.name().toUtf8() + '"';
    if (shape.filter) {
        query.sql += " WHERE ";
        compiler.compile(*shape.filter, {&schema, {}, {}}, query.sql);
    }
    query.sql += " ORDER BY ";
    if (!shape.sortProperty.isEmpty()) {
        // The sort name goes into the text as an identifier, which cannot be a bound parameter, so
        // it must resolve to a declared property first.
        const PropertyInfo &property = compiler.resolve(schema, shape.sortProperty);
        if (property.type == PropertyType::Object || property.type == PropertyType::ObjectList) {
            throw DbError(u"query "_s + schema.name(), u"cannot sort by the embedded property "_s + property.name);
        }
        query.sql += '"' + property.name.toUtf8() + (shape.descending ? "\" DESC, " : "\" ASC, ");
    }
    // The unique id breaks ties between equal sort values, so that consecutive pages neither
    // repeat nor skip rows of unchanged data.
    query.sql += "\"id\" ASC LIMIT ? OFFSET ?";
    // SQLite reads a negative LIMIT as no limit; it is bound even then because OFFSET needs a
    // LIMIT before it.
    query.values.emplace_back(shape.limit < 0 ? qint64(-1) : shape.limit);
    query.values.emplace_back(std::max<qint64>(shape.offset, 0));
    return query;
}

// Looks only at the shape and does not resolve names; compileQuery does that. forEachRow refuses a
// query that fails this test while its connection's work is limited.
bool isIndexedLookup(const SchemaBase &schema, const QueryShape &shape)
{
    if (shape.filter == nullptr || !shape.sortProperty.isEmpty() || shape.offset > 0) {
        return false;
    }
    const auto indexedEquality = [&schema](const Filter &filter) {
        const Filter::Node &node = *filter._node;
        return node.kind == Filter::Kind::Eq &&
               std::any_of(schema.indexes().begin(), schema.indexes().end(),
                           [&node](const IndexInfo &index) { return index.property == node.property; });
    };
    const Filter::Node &node = *shape.filter->_node;
    if (node.kind != Filter::Kind::And) {
        return indexedEquality(*shape.filter);
    }
    // One indexed equality is enough to narrow the rows, and the others are checked on those. An
    // empty allOf passes the first test but fails the second, so a full scan is not taken for a
    // lookup; a nested allOf also gives false.
    return std::all_of(node.children.begin(), node.children.end(),
                       [](const Filter &child) { return child.kind() == Filter::Kind::Eq; }) &&
           std::any_of(node.children.begin(), node.children.end(), indexedEquality);
}

} // namespace hv
