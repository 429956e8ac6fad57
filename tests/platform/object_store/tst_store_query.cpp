/*
 * Checks what the object store's filters, sorting and property reads return, and that conditions
 * on an indexed property really use the index. One store is filled once with seven toys, and the
 * tests after that only read it, so expected ids can be written as literals. Most tests build a
 * Filter, run it in a read transaction and compare ids or the error raised. The last test instead
 * compiles the query to SQL and asks SQLite for its plan over a separate connection.
 */
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include "platform/object_store/filter.h"
#include "support/await_task.h"
#include "support/toy_schema.h"

using namespace Qt::StringLiterals;
using namespace hv;
using namespace hv::test;

// Lets a Filter travel through the QTest data tables, which keep their cells by meta type. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(hv::Filter)

namespace {

// Held in UTC so that the date-time row can search for the same instant written in local time.
const QDateTime kRegistered(QDate(2024, 4, 1), QTime(9, 0), Qt::UTC);

DegMinSec degrees(qint64 degree, qint64 minute)
{
    return DegMinSec{.degree = degree, .minute = minute, .second = 0.0};
}

// Ids 1 to 7, in this order.
QList<std::shared_ptr<Toy>> fixtureToys()
{
    // The toys carry no ids, so their place in this list decides them, and the expected ids below
    // depend on it. The gaps matter as well: toys 3 and 7 have no status, toy 4 has no position,
    // and only toy 1 has a label, a latitude and a registration time.
    return {
        std::make_shared<Toy>(Toy{.label = u"a*b"_s,
                                  .latitude = 35.0,
                                  .name = u"Alpha"_s,
                                  .position = degrees(35, 40),
                                  .registeredAt = kRegistered,
                                  .status = 0}),
        std::make_shared<Toy>(Toy{.name = u"alpha"_s, .position = degrees(36, 0), .status = 2}),
        std::make_shared<Toy>(Toy{.name = u"Beta"_s, .position = degrees(35, 10)}),
        std::make_shared<Toy>(Toy{.name = u"Alpha"_s, .status = 1}),
        std::make_shared<Toy>(Toy{.name = u"[x]ray"_s, .position = degrees(35, 20), .status = 0}),
        std::make_shared<Toy>(Toy{.name = u"x' OR '1'='1"_s, .position = degrees(35, 30), .status = 0}),
        std::make_shared<Toy>(Toy{.name = u"B?ta"_s, .position = degrees(35, 50)}),
    };
}

Filter eq(const QString &property, FilterValue value)
{
    return Filter::eq(property, std::move(value));
}

// Returns the plan lines SQLite reports for the query, without running it. The parameters stay
// unbound, which is enough for planning.
QStringList queryPlan(const QString &path, const SqlQuery &query)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = "EXPLAIN QUERY PLAN " + query.sql;
    QStringList plan;
    // If preparing fails, the statement stays null, finalizing it does nothing, and the empty plan
    // makes the caller's check fail.
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // Column 3 of EXPLAIN QUERY PLAN holds the readable description of a step.
            plan.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 3))));
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return plan;
}

} // namespace

class StoreQueryTest final : public QObject
{
    Q_OBJECT

private:
    // Declared before the store, so it is destroyed after it and the folder outlives the store
    // that lives in it.
    QTemporaryDir _dir;
    std::shared_ptr<ObjectStore> _store;

    // Waits for the read to finish and hands back its result. An error thrown inside the callback
    // comes out of this call, which the failure tests rely on.
    template <class Fn>
    auto read(Fn fn)
    {
        return awaitTask(_store->read(std::move(fn)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _store = openToyStore(_dir.path());
        const auto toys = fixtureToys();
        // The store is new, so the toys receive ids 1 to 7. A later test that wrote to this store
        // would upset the expected ids of the others.
        awaitTask(_store->write([toys](WriteTxn &txn) { txn.collection(toySchema()).putAll(toys); }));
    }

    // Waits for the close, so the store is done with its files before the folder is removed.
    void cleanupTestCase() { awaitTask(_store->close()); }

    void filtersMatchInAscendingIdOrder_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<QList<qint64>>("expected");

        QTest::newRow("equality on the indexed property") << eq(u"name"_s, u"Alpha"_s) << QList<qint64>{1, 4};
        // The values are given as Beta, Alpha, yet the result follows the ids and not the order of
        // the values.
        QTest::newRow("any of on the indexed property")
            << Filter::anyOf(u"name"_s, {u"Beta"_s, u"Alpha"_s}) << QList<qint64>{1, 3, 4};
        QTest::newRow("equality on an integer") << eq(u"status"_s, 0) << QList<qint64>{1, 5, 6};
        // A plain "= NULL" matches no row in SQL, so equality with null has to find the rows
        // without a status, 3 and 7.
        QTest::newRow("equality with null") << eq(u"status"_s, nullptr) << QList<qint64>{3, 7};
        // In SQL, NOT (status = 2) is null for a row without a status and would drop it. Here
        // negation is the exact complement: everything but toy 2.
        QTest::newRow("not equal keeps null rows")
            << Filter::negate(eq(u"status"_s, 2)) << QList<qint64>{1, 3, 4, 5, 6, 7};
        // SQL's IN has the same trouble with null, so the null in the list must be matched
        // separately from the 2.
        QTest::newRow("any of with null") << Filter::anyOf(u"status"_s, {2, nullptr}) << QList<qint64>{2, 3, 7};
        // An empty list of alternatives matches nothing, whereas an empty allOf, further down,
        // matches every record.
        QTest::newRow("any of nothing") << Filter::anyOf(u"name"_s, {}) << QList<qint64>{};
        QTest::newRow("all of") << Filter::allOf({eq(u"name"_s, u"Alpha"_s), eq(u"status"_s, 1)}) << QList<qint64>{4};
        QTest::newRow("all of nothing") << Filter::allOf({}) << QList<qint64>{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("wildcard is case-sensitive") << Filter::wildcard(u"name"_s, u"alp*"_s) << QList<qint64>{2};
        QTest::newRow("star is a wildcard") << Filter::wildcard(u"name"_s, u"*ph*"_s) << QList<qint64>{1, 2, 4};
        QTest::newRow("question mark is a wildcard") << Filter::wildcard(u"name"_s, u"B?ta"_s) << QList<qint64>{3, 7};
        // SQLite's GLOB would read "[x]" as a set of characters and find toy 6, whose name starts
        // with x. Only the star and the question mark may act as wildcards.
        QTest::newRow("bracket is literal") << Filter::wildcard(u"name"_s, u"[x]*"_s) << QList<qint64>{5};
        // Toy 1 has the only label, "a*b". The others have none, and a missing text counts as not
        // matching, so the negation keeps them.
        QTest::newRow("negated wildcard keeps rows without the text")
            << Filter::negate(Filter::wildcard(u"label"_s, u"a*"_s)) << QList<qint64>{2, 3, 4, 5, 6, 7};
        // The quotes must stay part of the value. Pasted into the SQL as they are, they would
        // change the condition instead of finding toy 6.
        QTest::newRow("quotes in an equality value") << eq(u"name"_s, u"x' OR '1'='1"_s) << QList<qint64>{6};
        QTest::newRow("quotes in a wildcard value")
            << Filter::wildcard(u"name"_s, u"*' OR '1'='1*"_s) << QList<qint64>{6};
        QTest::newRow("embedded condition")
            << Filter::embedded(u"position"_s, eq(u"degree"_s, 35)) << QList<qint64>{1, 3, 5, 6, 7};
        // Toy 2 lies at degree 36 and toy 4 has no position at all; both count as not being at
        // degree 35.
        QTest::newRow("negated embedded condition keeps rows without the record")
            << Filter::negate(Filter::embedded(u"position"_s, eq(u"degree"_s, 35))) << QList<qint64>{2, 4};
        // The fixture never sets hasLabel; the value follows from whether the label is there.
        QTest::newRow("computed bool") << eq(u"hasLabel"_s, true) << QList<qint64>{1};
        QTest::newRow("date-time") << eq(u"registeredAt"_s, kRegistered.toLocalTime()) << QList<qint64>{1};
        QTest::newRow("double compared with an integer") << eq(u"latitude"_s, 35) << QList<qint64>{1};
    }

    void filtersMatchInAscendingIdOrder()
    {
        QFETCH(Filter, filter);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(read([filter](ReadTxn &txn) { return txn.collection(toySchema()).where(filter).ids(); }), expected);
    }

    void allRecordsComeInAscendingIdOrder()
    {
        const auto toys = read([](ReadTxn &txn) { return txn.collection(toySchema()).query().findAll(); });
        QList<qint64> ids;
        for (const auto &toy : toys) {
            // A toy read back without its id shows up as -1 and fails the comparison below.
            ids.append(toy->toyId.value_or(-1));
        }
        QCOMPARE(ids, QList<qint64>({1, 2, 3, 4, 5, 6, 7}));
    }

    void embeddedConditionWithDescendingSortOffsetAndLimit()
    {
        // Names descending in code-unit order: "x' OR..." (6), "[x]ray" (5), "Beta" (3), "B?ta" (7), "Alpha" (1).
        const auto [ids, names] = read([](ReadTxn &txn) {
            auto query = txn.collection(toySchema()).where(Filter::embedded(u"position"_s, eq(u"degree"_s, 35)));
            // Sorting comes first, then the offset, then the limit: from 6, 5, 3, 7, 1 the offset
            // drops 6 and the limit keeps 5, 3, 7.
            query.sortBy(u"name"_s, true).offset(1).limit(3);
            QStringList found;
            for (const auto &toy : query.findAll()) {
                found.append(toy->name);
            }
            // The same query object runs a second time here, so findAll and ids must agree on
            // order, offset and limit.
            return std::pair(query.ids(), found);
        });
        QCOMPARE(ids, QList<qint64>({5, 3, 7}));
        QCOMPARE(names, QStringList({u"[x]ray"_s, u"Beta"_s, u"B?ta"_s}));
    }

    void equalNamesSortByAscendingId()
    {
        const auto ids =
            read([](ReadTxn &txn) { return txn.collection(toySchema()).query().sortBy(u"name"_s).limit(3).ids(); });
        QCOMPARE(ids, QList<qint64>({1, 4, 7})); // "Alpha" (1, 4), then "B?ta"
    }

    void propertyByOrdinal()
    {
        const auto [names, statuses, labelled] = read([](ReadTxn &txn) {
            auto query = txn.collection(toySchema()).where(Filter::anyOf(u"name"_s, {u"Alpha"_s, u"Beta"_s}));
            // The filter selects toys 1, 3 and 4, and the three lists line up by row. Toy 3 has no
            // status, which comes back as an invalid QVariant and keeps its place in the list.
            return std::tuple(query.property(7), query.property(11), query.property(4));
        });
        QCOMPARE(names, QList<QVariant>({u"Alpha"_s, u"Beta"_s, u"Alpha"_s}));
        QCOMPARE(statuses, QList<QVariant>({qint64(0), QVariant(), qint64(1)}));
        QCOMPARE(labelled, QList<QVariant>({true, false, false}));
    }

    void unknownOrdinalFails_data()
    {
        QTest::addColumn<int>("ordinal");
        QTest::newRow("32") << 32;
        // The valid ordinals end at 12.
        QTest::newRow("one past the last") << 13;
        QTest::newRow("negative") << -1;
    }

    void unknownOrdinalFails()
    {
        QFETCH(int, ordinal);
        try {
            read([ordinal](ReadTxn &txn) { return txn.collection(toySchema()).query().property(ordinal); });
            // Reached only if the read returns without throwing.
            QFAIL("no error");
        } catch (const DbError &error) {
            QCOMPARE(error.message(), u"Unknown property with id "_s + QString::number(ordinal));
        }
    }

    void badConditionsFail_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<QString>("sort");

        // Matches everything, so in the rows that use it only the sort can be at fault. An empty
        // sort text means that no sort is applied.
        const Filter any = Filter::allOf({});
        QTest::newRow("unknown property") << eq(u"nope"_s, 1) << QString();
        QTest::newRow("unknown sort property") << any << u"nope"_s;
        QTest::newRow("sort by an embedded record") << any << u"position"_s;
        QTest::newRow("unknown embedded property") << Filter::embedded(u"position"_s, eq(u"nope"_s, 1)) << QString();
        QTest::newRow("embedded condition on a text") << Filter::embedded(u"name"_s, eq(u"degree"_s, 1)) << QString();
        QTest::newRow("embedded condition on a list")
            << Filter::embedded(u"files"_s, eq(u"url"_s, u"u"_s)) << QString();
        // Texts and integers are not converted into each other, although an integer is accepted
        // for a double, as the latitude row above shows.
        QTest::newRow("text value for an integer") << eq(u"status"_s, u"1"_s) << QString();
        QTest::newRow("integer value for a text") << eq(u"name"_s, 1) << QString();
        QTest::newRow("wildcard on an integer") << Filter::wildcard(u"status"_s, u"1*"_s) << QString();
        QTest::newRow("equality on an embedded record") << eq(u"position"_s, 35) << QString();
    }

    void badConditionsFail()
    {
        QFETCH(Filter, filter);
        QFETCH(QString, sort);
        try {
            read([filter, sort](ReadTxn &txn) {
                auto query = txn.collection(toySchema()).where(filter);
                if (!sort.isEmpty()) {
                    query.sortBy(sort);
                }
                return query.ids();
            });
            QFAIL("no error");
        } catch (const DbError &error) {
            // Whatever is wrong with the condition, the error names the operation and the
            // collection in the same way.
            QCOMPARE(error.operation(), u"query Toy"_s);
        }
    }

    void indexedConditionsSearchTheIndex_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::newRow("equality") << eq(u"name"_s, u"Alpha"_s);
        QTest::newRow("any of") << Filter::anyOf(u"name"_s, {u"Alpha"_s, u"Beta"_s});
        // The negated status condition gets no help from the name index; joining it with allOf
        // must not stop the name condition from using that index.
        QTest::newRow("inside all of") << Filter::allOf(
            {Filter::anyOf(u"name"_s, {u"Alpha"_s}), Filter::negate(eq(u"status"_s, 2))});
    }

    void indexedConditionsSearchTheIndex()
    {
        QFETCH(Filter, filter);
        // The shape holds only a pointer to the filter, so the filter has to stay alive while the
        // query is compiled.
        const SqlQuery query = compileQuery(toySchema(), "\"id\"", QueryShape{.filter = &filter});
        const QStringList plan = queryPlan(_store->path(), query);
        // SQLite prints "(name=?)" only when it searches the index for a value, not when it scans
        // it from end to end. Starting the text at INDEX lets it match a covering index too.
        QVERIFY2(plan.join(u'\n').contains(u"INDEX Toy_name (name=?)"), qPrintable(plan.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(StoreQueryTest)
#include "tst_store_query.moc"
