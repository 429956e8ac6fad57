/*
 * Pins schemaIdentifier() to a table of names and the signed 64-bit values they must give. The
 * _data slot fills the table, and the test slot then runs once per row and compares the two
 * exactly.
 */
#include <QTest>

#include "platform/object_store/schema.h"

using namespace Qt::StringLiterals;
using namespace hv;

// The identifiers the local database recognises its collections, embedded types and indexes by; a
// stored database stays readable only while each name still hashes to its constant.
class SchemaIdentifiersTest final : public QObject
{
    Q_OBJECT

private slots:
    void identifierIsTheHashOfTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("identifier");

        // The name is both the input and the row's tag, so a failure report says which identifier
        // moved.
        const auto row = [](const QString &name, qint64 identifier) {
            QTest::newRow(qPrintable(name)) << name << identifier;
        };
        // Collections.
        row(u"Prefecture"_s, 5751028188699119436);
        row(u"City"_s, 7924339642267295226);
        // Negative values are ordinary here: the identifier uses the sign bit of qint64 as well.
        row(u"Town1"_s, -7418051665148649839);
        row(u"Town2"_s, 5588034033401164218);
        row(u"RendezvousPoint"_s, 7793847648268231132);
        row(u"RendezvousPointImage"_s, 3776368347208014483);
        row(u"RendezvousPointFile"_s, -2921327047082517306);
        row(u"Location"_s, -8833727672639471650);
        row(u"LocationGroup"_s, 8690990031721363508);
        row(u"Caution"_s, 3000818792099748278);
        row(u"CautionImage"_s, 7467515903117105833);
        row(u"CautionFile"_s, 7041435209311867553);
        row(u"EmergencyUser"_s, 8987992168972361218);
        row(u"FlightMemo"_s, 2455055003231527552);
        row(u"Block1Part1"_s, 2224844587860639745);
        row(u"Block1Part2"_s, 6254575185171367186);
        row(u"Block1Part3"_s, 3143152944354897279);
        row(u"Block1Part4"_s, -6048830201895008026);
        row(u"Block1Part5"_s, -1443646443002846615);
        // Embedded types.
        row(u"DegMinSec"_s, -3935336355216921542);
        row(u"FileDetail"_s, 9170121816316965264);
        row(u"EmbeddedLocation"_s, 3126436996145364904);
        row(u"MemoLocation"_s, 6479340670535099694);
        row(u"Destination"_s, -1376359499316704103);
        // Indexes.
        row(u"cityCode"_s, 8629940939212169001);
        row(u"town1Code"_s, 3071749051297857143);
        row(u"town2Code"_s, 7496943262405219321);
    }

    void identifierIsTheHashOfTheName()
    {
        QFETCH(QString, name);
        QFETCH(qint64, identifier);
        // When this fails, the constant is the side to keep. Editing it to match a renamed type or
        // a changed hash would make the test pass while existing databases no longer match.
        QCOMPARE(schemaIdentifier(name), identifier);
    }
};

QTEST_GUILESS_MAIN(SchemaIdentifiersTest)
#include "tst_schema_identifiers.moc"
