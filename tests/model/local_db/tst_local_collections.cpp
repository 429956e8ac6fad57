/*
 * Checks how address records and offline-login users are kept in the local store: which id a code
 * leads to, which fields read back as null, and how conditions, order and paging work. Each test
 * opens a new temporary store with ten schemas, writes in one transaction and compares what later
 * reads return. Most of the collections here take the id from the record's code, so putting a code
 * again replaces its row, while users get automatic ids. Some records are decoded from JSON first,
 * to cover fields that a server reply leaves out.
 */
#include <QTest>

#include "common/util/address_code.h"
#include "model/entity/block1.h"
#include "model/entity/city.h"
#include "model/entity/emergency_user.h"
#include "model/entity/prefecture.h"
#include "model/entity/town1.h"
#include "model/entity/town2.h"
#include "model/local_db/local_db_collections.h"
#include "support/json_fixture.h"
#include "support/temporary_store.h"
#include "support/toy_schema.h"

using namespace Qt::StringLiterals;
using namespace hv;
using namespace hv::test;

namespace {

// Holds the addresses of the schemas, so the accessors have to return references to objects that
// outlive the list. The list is built on the first call and shared by the stores of all tests.
const QList<const SchemaBase *> &tenSchemas()
{
    static const QList<const SchemaBase *> schemas{
        &prefectureSchema(),
        &citySchema(),
        &town1Schema(),
        &town2Schema(),
        &emergencyUserSchema(),
        &block1PartSchema<Block1Partition::part1>(),
        &block1PartSchema<Block1Partition::part2>(),
        &block1PartSchema<Block1Partition::part3>(),
        &block1PartSchema<Block1Partition::part4>(),
        &block1PartSchema<Block1Partition::part5>(),
    };
    return schemas;
}

std::shared_ptr<Prefecture> prefecture(const QString &code, const QString &name)
{
    return std::make_shared<Prefecture>(Prefecture{.prefectureCode = code, .prefectureName = name});
}

// Without a name argument the name is a null QString, which is enough for tests that look only at
// codes and ids.
std::shared_ptr<Town1> town1(const QString &code, const QString &cityCode, const QString &name = QString())
{
    return std::make_shared<Town1>(Town1{.town1Code = code, .cityCode = cityCode, .town1Name = name});
}

// The record type fixes the partition, not the code. Codes beginning with 13 do belong to this
// one, as changeListBlockStoredInItsPartition shows by converting such a block.
std::shared_ptr<Block1Part2> block(const QString &code, const QString &town2Code = u"13101001001"_s)
{
    auto record = std::make_shared<Block1Part2>();
    record->block1Code = code;
    record->town2Code = town2Code;
    return record;
}

std::shared_ptr<EmergencyUser> emergencyUser(const QString &companyId, const QString &userId)
{
    return std::make_shared<EmergencyUser>(EmergencyUser{.userId = userId, .companyId = companyId});
}

const Schema<Block1Part2> &part2()
{
    return block1PartSchema<Block1Partition::part2>();
}

} // namespace

class LocalCollectionsTest final : public QObject
{
    Q_OBJECT

private:
    // Replaced for each test, so ids and row counts start from an empty store.
    std::unique_ptr<TemporaryStore> _store;

private slots:
    // Opening builds the ten schemas, whose identifiers the builder checks against their names.
    void init() { _store = std::make_unique<TemporaryStore>(tenSchemas()); }
    void cleanup() { _store.reset(); }

    void cityWithoutCoordinatesReadsNulls()
    {
        // The reply leaves out the coordinates and the reading on purpose; decoding must accept
        // that and pass the gaps on as nulls.
        const auto reply = fromJson<ApiCities>(
            jsonObject(R"({"cities": [{"cityCode": "13101", "prefectureCode": "13", "cityName": "千代田区"}]})"));
        _store->write([reply](WriteTxn &txn) { txn.collection(citySchema()).putAll(reply.cities); });
        // The id is the city code read as a number, so "13101" is found under 13101.
        const auto city = _store->read([](ReadTxn &txn) { return txn.collection(citySchema()).get(13101); });
        QVERIFY(city);
        QCOMPARE(city->cityName, u"千代田区"_s);
        // Null, not 0: a coordinate of 0 is a real place and could not be told from a missing one.
        QVERIFY(!city->latitude);
        QVERIFY(!city->longitude);
        QVERIFY(!city->cityNameRuby);
    }

    // Both puts lead to id 13, so the second replaces the first. The single id shows that no row
    // was added, and the name shows which record stayed.
    void prefectureCodeIsItsId()
    {
        _store->write([](WriteTxn &txn) {
            auto prefectures = txn.collection(prefectureSchema());
            prefectures.put(prefecture(u"13"_s, u"東京"_s));
            prefectures.put(prefecture(u"13"_s, u"東京都"_s));
        });
        QCOMPARE(_store->ids(prefectureSchema()), QList<qint64>{13});
        QCOMPARE(_store->all(prefectureSchema()).at(0)->prefectureName, u"東京都"_s);
    }

    void prefecturesReadInNumericOrder()
    {
        _store->write([](WriteTxn &txn) {
            txn.collection(prefectureSchema())
                .putAll({prefecture(u"13"_s, u"東京都"_s), prefecture(u"01"_s, u"北海道"_s),
                         prefecture(u"47"_s, u"沖縄県"_s)});
        });
        // Written as 13, 01, 47 but read by id as 1, 13, 47. The code keeps its leading zero,
        // because it is stored as text beside the numeric id.
        QStringList codes;
        for (const auto &stored : _store->all(prefectureSchema())) {
            codes.append(stored->prefectureCode);
        }
        QCOMPARE(codes, (QStringList{u"01"_s, u"13"_s, u"47"_s}));
        QCOMPARE(_store->ids(prefectureSchema()), (QList<qint64>{1, 13, 47}));
    }

    // A code that is not a number has no id of its own: each write adds a record.
    void nonNumericPrefectureCodeAddsRecords()
    {
        _store->write([](WriteTxn &txn) {
            auto prefectures = txn.collection(prefectureSchema());
            prefectures.put(prefecture(u"X1"_s, u"a"_s));
            prefectures.put(prefecture(u"X1"_s, u"b"_s));
        });
        QCOMPARE(_store->all(prefectureSchema()).size(), 2);
    }

    // The condition compares text: "1" does not find "01", although both would give the number 1.
    void prefectureConditionIsExact()
    {
        const auto city = std::make_shared<City>(
            City{.cityCode = u"01101"_s, .prefectureCode = u"01"_s, .cityName = u"札幌市中央区"_s});
        _store->write([city](WriteTxn &txn) { txn.collection(citySchema()).put(city); });
        const auto found = [this](const QString &code) {
            return _store->read([code](ReadTxn &txn) {
                return txn.collection(citySchema()).where(City::prefectureCodeEqualTo(code)).findAll().size();
            });
        };
        QCOMPARE(found(u"1"_s), 0);
        QCOMPARE(found(u"01"_s), 1);
    }

    // Letter case makes no difference to the id, so "13101a12" replaces "13101A12" and two rows
    // remain of three puts. A code of digits alone is its own number, and the one with a letter
    // packs into a far larger id.
    void townIdsFollowTheirCodes()
    {
        _store->write([](WriteTxn &txn) {
            auto towns = txn.collection(town1Schema());
            towns.put(town1(u"13101A12"_s, u"13101"_s, u"first"_s));
            towns.put(town1(u"13101a12"_s, u"13101"_s, u"second"_s));
            towns.put(town1(u"13101001"_s, u"13101"_s));
        });
        QCOMPARE(_store->ids(town1Schema()), (QList<qint64>{13101001, 433233969622811636}));
        // Reading follows the ids, so the town with the letter is at index 1; it carries the name
        // from the second put.
        QCOMPARE(_store->all(town1Schema()).at(1)->town1Name, u"second"_s);
    }

    // Nullability is per field: Town2's name is nullable, Town1's reading is not.
    void absentTextsReadBackByField()
    {
        const auto reply = fromJson<ApiTown2Diff>(
            jsonObject(R"({"town2s": [{"town2Code": "13101001001", "town1Code": "13101001"}]})"));
        _store->write([reply](WriteTxn &txn) {
            txn.collection(town2Schema()).putAll(reply.town2s);
            txn.collection(town1Schema()).put(town1(u"13101001"_s, u"13101"_s));
        });
        // Sets the column to NULL with raw SQL, because the record's own text field is not
        // nullable.
        rawExecute(_store->path(), R"(UPDATE "Town1" SET "town1NameRuby" = NULL)");

        const auto town2 = _store->all(town2Schema()).at(0);
        QVERIFY(!town2->town2Name);
        QVERIFY(!town2->town2NameRuby);
        const auto stored1 = _store->all(town1Schema()).at(0);
        // In Qt a null QString equals an empty one, so this asks for empty text and does not tell
        // the two apart.
        QCOMPARE(stored1->town1NameRuby, QString());
    }

    // Put out of order and with one town of another city, which the condition drops. The digit
    // code comes first, then A01 before C03, so the packed ids keep the order of the letters.
    void cityConditionInIdOrder()
    {
        _store->write([](WriteTxn &txn) {
            txn.collection(town1Schema())
                .putAll({town1(u"13101C03"_s, u"13101"_s), town1(u"13102001"_s, u"13102"_s),
                         town1(u"13101002"_s, u"13101"_s), town1(u"13101A01"_s, u"13101"_s)});
        });
        const auto found = _store->read([](ReadTxn &txn) {
            return txn.collection(town1Schema()).where(Town1::cityCodeEqualTo(u"13101"_s)).findAll();
        });
        QStringList codes;
        for (const auto &town : found) {
            codes.append(town->town1Code);
        }
        QCOMPARE(codes, (QStringList{u"13101002"_s, u"13101A01"_s, u"13101C03"_s}));
    }

    // The computed flag is stored so it can be queried; it is recomputed when read.
    void validityIsStored()
    {
        auto inside = town1(u"13101001"_s, u"13101"_s);
        inside->latitude = 35.68;
        inside->longitude = 139.76;
        // Has a longitude but was given no latitude, so its flag must be false and the query must
        // leave it out.
        auto outside = town1(u"13101002"_s, u"13101"_s);
        outside->longitude = 139.76;
        _store->write([inside, outside](WriteTxn &txn) { txn.collection(town1Schema()).putAll({inside, outside}); });
        const auto valid = _store->read([](ReadTxn &txn) {
            return txn.collection(town1Schema()).where(Filter::eq(u"isValidLatitudeLongitude"_s, true)).ids();
        });
        QCOMPARE(valid, QList<qint64>{13101001});
    }

    void unpackableTownCodeFailsThePut()
    {
        // The good town comes first, so the empty table at the end proves that a bad code leaves
        // nothing of its batch behind.
        const QList<std::shared_ptr<Town1>> towns{town1(u"13101001"_s, u"13101"_s), town1(u"13101#12"_s, u"13101"_s)};
        try {
            _store->write([towns](WriteTxn &txn) { txn.collection(town1Schema()).putAll(towns); });
            QFAIL("the put succeeded");
        } catch (const AddressCodeError &error) {
            // The message ends with the character that could not be packed and the whole code it
            // came from.
            QCOMPARE(error.message(), u"英字位置で不正文字: # / 13101#12"_s);
        }
        QVERIFY(_store->ids(town1Schema()).isEmpty());
    }

    // A block code of 16 digits still fits into a signed 64-bit id, which has room for 18 digits
    // of any value. The second put replaces the first.
    void blockCodeIsItsId()
    {
        _store->write([](WriteTxn &txn) {
            auto blocks = txn.collection(part2());
            blocks.put(block(u"1310100100100001"_s));
            blocks.put(block(u"1310100100100001"_s));
        });
        QCOMPARE(_store->ids(part2()), QList<qint64>{1310100100100001});
    }

    void blockPagesAgreeWithTheirIds()
    {
        _store->write([](WriteTxn &txn) {
            txn.collection(part2()).putAll({block(u"1310100100100005"_s), block(u"1310100100100001"_s),
                                            block(u"13101A12B34C5678"_s), block(u"1310100100100003"_s),
                                            block(u"1310100100100002"_s)});
        });
        // Records and ids are read in one transaction, so no write can come between the two pages.
        const auto [records, pageIds] = _store->read([](ReadTxn &txn) {
            const auto blocks = txn.collection(part2());
            return std::pair(Block1Part::anyId(blocks, 1, 3), Block1Part::idProperty(blocks, 1, 3));
        });
        // The page skips one row and takes three. By id the blocks end in 1, 2, 3 and 5, followed
        // by the code with letters, so the page holds 2, 3 and 5.
        QCOMPARE(pageIds, (QList<qint64>{1310100100100002, 1310100100100003, 1310100100100005}));
        QCOMPARE(records.size(), 3);
        for (qsizetype i = 0; i < records.size(); ++i) {
            // Checks pair by pair that both queries use the same order; a caller may then match a
            // record with the id at the same index.
            QCOMPARE(addressCodeId(records.at(i)->block1Code), pageIds.at(i));
        }
    }

    // A block from a change list goes to its partition's collection, without coordinates.
    void changeListBlockStoredInItsPartition()
    {
        const auto reply = fromJson<ApiBlock1Diff>(jsonObject(R"({"block1s": [{"block1Code": "1310100100100001",
            "town2Code": "13101001001", "block1Name": "一丁目"}], "page": 1})"));
        // The result is empty if there is no record to store; otherwise it holds one of several
        // partition types.
        const auto record = reply.block1s.at(0)->convertToSubIsarEntity();
        QVERIFY(record);
        // std::get throws if the block was given to another partition, so this line checks the
        // choice as well.
        const auto stored = std::get<std::shared_ptr<Block1Part2>>(*record);
        _store->write([stored](WriteTxn &txn) { txn.collection(part2()).put(stored); });

        const auto found = _store->read([](ReadTxn &txn) {
            return txn.collection(part2()).where(Block1Part::town2CodeEqualTo(u"13101001001"_s)).findAll();
        });
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0)->block1Name, u"一丁目"_s);
        QVERIFY(!found.at(0)->latitude);
        QVERIFY(!found.at(0)->longitude);
        // The stored code has no carriage return, and the condition does not trim its argument, so
        // nothing is found.
        QVERIFY(_store
                    ->read([](ReadTxn &txn) {
                        return txn.collection(part2()).where(Block1Part::town2CodeEqualTo(u"13101001001\r"_s)).ids();
                    })
                    .isEmpty());
    }

    // Offline-login users have automatic ids; the lookup ANDs two exact conditions.
    void emergencyUsers()
    {
        const auto user = emergencyUser(u"c1"_s, u"u1"_s);
        _store->write([user](WriteTxn &txn) {
            auto users = txn.collection(emergencyUserSchema());
            // The same object put twice makes two rows, ids 1 and 2, because no id is derived from
            // the company or the user. The other user then gets 3.
            users.put(user);
            users.put(user);
            users.put(emergencyUser(u"c1"_s, u"u2"_s));
        });
        QCOMPARE(_store->ids(emergencyUserSchema()), (QList<qint64>{1, 2, 3}));
        const auto lookUp = [this](const QString &companyId, const QString &userId) {
            return _store->read([companyId, userId](ReadTxn &txn) {
                return txn.collection(emergencyUserSchema())
                    .where(Filter::allOf(
                        {EmergencyUser::companyIdEqualTo(companyId), EmergencyUser::userIdEqualTo(userId)}))
                    .ids();
            });
        };
        QCOMPARE(lookUp(u"c1"_s, u"u2"_s), QList<qint64>{3});
        // The case of the company matters: "C1" does not find the rows stored with "c1".
        QVERIFY(lookUp(u"C1"_s, u"u1"_s).isEmpty());
    }
};

// Supplies main with an event loop and no GUI; the include below brings in the meta-object code of
// the class above.
QTEST_GUILESS_MAIN(LocalCollectionsTest)
#include "tst_local_collections.moc"
