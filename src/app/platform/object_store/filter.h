#pragma once

#include <memory>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace hv {

class SchemaBase;
struct QueryShape;

// A value in a condition; std::nullptr_t stands for null.
using FilterValue = std::variant<std::nullptr_t, QString, qint64, double, bool, QDateTime>;

// A query condition over a collection's properties, named as in its schema:
//
//     Filter::allOf({Filter::anyOf(u"locationName"_s, {u"A"_s, u"B"_s}),
//                    Filter::wildcard(u"gpsNumber"_s, u"*" + typed + u"*"),
//                    Filter::negate(Filter::eq(u"rendezvousPointStatus"_s, 2))})
//     Filter::embedded(u"location"_s, Filter::eq(u"locationId"_s, 5))
//
// Text comparisons are case-sensitive. A record matches `negate(f)` exactly when it does not match `f`,
// so a record whose property is null passes `negate(eq(p, 2))`.
class Filter final
{
public:
    enum class Kind { Eq, Wildcard, AnyOf, And, Not, Embedded };

    static Filter eq(QString property, FilterValue value);
    // "*" matches any run of characters and "?" any one character; everything else stands for itself.
    static Filter wildcard(QString property, QString pattern);
    static Filter anyOf(QString property, QList<FilterValue> values);
    static Filter allOf(QList<Filter> conditions);
    static Filter negate(Filter condition);
    // A condition on the properties of an embedded record.
    static Filter embedded(QString property, Filter condition);

    Kind kind() const { return _node->kind; }

private:
    friend class FilterCompiler;
    friend bool isIndexedLookup(const SchemaBase &schema, const QueryShape &shape);
    struct Node {
        Kind kind;
        QString property;
        QList<FilterValue> values;
        QList<Filter> children;
    };
    explicit Filter(Node node) : _node(std::make_shared<const Node>(std::move(node))) {}

    std::shared_ptr<const Node> _node;
};

// A value bound into SQL: null, text, integer or real.
using SqlValue = std::variant<std::nullptr_t, QString, qint64, double>;

struct SqlQuery {
    QByteArray sql;
    std::vector<SqlValue> values;
};

struct QueryShape {
    const Filter *filter = nullptr; // null: every record
    QString sortProperty{};         // empty: ascending id only
    bool descending = false;
    qint64 offset = 0;
    qint64 limit = -1; // negative: no limit
};

// Builds `SELECT <columns> FROM "<collection>" [WHERE ...] ORDER BY ..., "id" ASC LIMIT ? OFFSET ?`.
// Names are resolved against the schema (an unknown one is a DbError) and every value becomes a bound
// parameter whose type is checked against its property.
SqlQuery compileQuery(const SchemaBase &schema, const QByteArray &columns, const QueryShape &shape);

// True for a query whose work SQLite bounds by an index: in id order from the first row, with a filter that
// is an equality on an indexed property, alone or together with further equalities.
bool isIndexedLookup(const SchemaBase &schema, const QueryShape &shape);

} // namespace hv
