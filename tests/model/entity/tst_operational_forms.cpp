/*
 * Turns hand-built form states into request bodies and compares the encoded JSON, mostly byte for
 * byte, so that key order and the choice between null, empty text and zero are fixed. States are
 * changed through copyWith, which returns a new one, and a point body exists when its state has a
 * base, so the helpers start from a state that has one. Some tests follow a stored record into a
 * state and on into a body. The remaining ones cover search and memo records and the readable text
 * forms.
 */
#include <memory>

#include <QJsonDocument>
#include <QTest>

#include "model/entity/add_location_entity.h"
#include "model/entity/add_modify_caution_entity.h"
#include "model/entity/add_modify_rendezvous_point_entity.h"
#include "model/entity/api_flight_memo.h"
#include "model/entity/api_flight_memos.h"
#include "model/entity/editing_location_group_entity.h"
#include "model/entity/rendezvous_point_search.h"
#include "support/fake_clock.h"

using namespace Qt::StringLiterals;
using namespace hv;

namespace {

// A position with no values still goes out as an object with three null members, not as a bare
// null. The expected texts below splice this in between raw literals, so its spacing must match
// the encoder exactly.
const QByteArray kNullPosition = R"({"degree":null,"minute":null,"second":null})";

// Two calls with the same id give two separate objects. Form states compare their base by
// identity, so a test that compares bases has to keep the pointer it passed in, as
// fillFromStoredPoint does with its list.
std::shared_ptr<Location> base(qint64 id = 3)
{
    return std::make_shared<Location>(Location{.locationId = id, .locationName = u"A病院"_s});
}

EditingRendezvousPointEntity stateWithBase()
{
    return EditingRendezvousPointEntity{}.copyWith(&EditingRendezvousPointEntity::location, base());
}

// Wraps the conversion for tests that expect it to succeed. The state must hold a base: without
// one, qFatal ends the whole run instead of failing a single test.
AddModifyRendezvousPointEntity pointBody(const EditingRendezvousPointEntity &state,
                                         const RendezvousPointFormTexts &texts = {})
{
    // The two empty arguments are the ids of the vicinity photos and of the reference files, in
    // that order; fileIdsKeepTheirOrder fills them.
    auto body = AddModifyRendezvousPointEntity::fromEditingRendezvousPointEntity(state, texts, {}, {});
    if (!body) {
        qFatal("no body for a state with a base");
    }
    return *body;
}

// Reads the value back from the encoded text and not from the struct, so the caller sees the JSON
// type that is really sent. A key missing from the body gives Undefined, which differs from Null.
QJsonValue bodyValue(const AddModifyRendezvousPointEntity &body, const QString &key)
{
    return QJsonDocument::fromJson(encodeOrdered(body)).object().value(key);
}

} // namespace

// QTest runs the private slots as tests. A slot ending in _data fills the rows for the slot of the
// same name without that ending, so the two must be renamed together.
class OperationalFormsTest final : public QObject
{
    Q_OBJECT

private slots:
    // With two texts filled in, the body still carries its full set of keys. Texts left blank go
    // out as "", whereas an unset elevation and fireHeadquarters go out as null. The codes start
    // at 0, and the bubble colour is the text "0", not a number.
    void newPointBody()
    {
        // The space inside the GPS number is deliberate input: "G 1" has to reach the body
        // unchanged.
        const RendezvousPointFormTexts texts{.rendezvousPointName = u"グラウンド"_s, .gpsNumber = u"G 1"_s};
        QCOMPARE(encodeOrdered(pointBody(stateWithBase(), texts)),
                 R"({"rendezvousPointId":null,"rendezvousPointName":"グラウンド","rendezvousPointNameRubi":"",)"
                 R"("rendezvousPointType":0,"rendezvousPointStatus":0,"locationId":3,"gpsNumber":"G 1","mapPage":"",)"
                 R"("owner":"","phoneNumber":"","fireHeadquarters":null,"prefectureCode":"","cityCode":"",)"
                 R"("address":"","surfaceAndSpace":"","remarks":"","registeredAt":"","naming":"","precausions":"",)"
                 R"("elevation":null,"latitudeDms":)" +
                     kNullPosition + R"(,"longitudeDms":)" + kNullPosition +
                     R"(,"adiz":0,"vicinityPhotoFileIds":[],"referenceFileIds":[],)"
                     R"("rendezvousPointBubbleBackgroundColor":"0"})");
    }

    // A default state has no base, so the conversion returns an empty result instead of a body
    // without a usable locationId. Callers have to test the result before reading it.
    void noBodyWithoutBase()
    {
        QVERIFY(!AddModifyRendezvousPointEntity::fromEditingRendezvousPointEntity({}, {}, {}, {}));
    }

    // The two rows together tell the three numeric codes apart: the first gives type 0 against
    // status 1, the second gives status 2 against adiz 0, so swapping two of these fields fails at
    // least one row.
    void codesInTheBody_data()
    {
        QTest::addColumn<RendezvousPointType>("type");
        QTest::addColumn<RendezvousPointStatus>("status");
        QTest::addColumn<Adiz>("adiz");
        QTest::addColumn<RendezvousPointBubbleBackgroundColor>("color");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("none, suspend, Y, redPurple")
            << RendezvousPointType::none << RendezvousPointStatus::suspend << Adiz::Y
            << RendezvousPointBubbleBackgroundColor::redPurple
            << R"({"rendezvousPointType":0,"rendezvousPointStatus":1,"adiz":1,"color":"10"})"_ba;
        QTest::newRow("highway, disabled, N, yellowGreen")
            << RendezvousPointType::highway << RendezvousPointStatus::disabled << Adiz::N
            << RendezvousPointBubbleBackgroundColor::yellowGreen
            << R"({"rendezvousPointType":2,"rendezvousPointStatus":2,"adiz":0,"color":"4"})"_ba;
    }

    void codesInTheBody()
    {
        QFETCH(RendezvousPointType, type);
        QFETCH(RendezvousPointStatus, status);
        QFETCH(Adiz, adiz);
        QFETCH(RendezvousPointBubbleBackgroundColor, color);
        QFETCH(QByteArray, expected);

        using E = EditingRendezvousPointEntity;
        // One copyWith call takes several pairs of member pointer and new value.
        const auto body =
            pointBody(stateWithBase().copyWith(&E::rendezvousPointType, type, &E::rendezvousPointStatus, status,
                                               &E::adiz, adiz, &E::rendezvousPointBubbleBackgroundColor, color));
        // The short key "color" matches the row texts and is not the key used in the body.
        // Comparing objects ignores key order, which newPointBody covers.
        const QJsonObject codes{{u"rendezvousPointType"_s, body.rendezvousPointType},
                                {u"rendezvousPointStatus"_s, body.rendezvousPointStatus},
                                {u"adiz"_s, body.adiz},
                                {u"color"_s, body.rendezvousPointBubbleBackgroundColor}};
        QCOMPARE(codes, QJsonDocument::fromJson(expected).object());
        // The comparison above reads the struct; this one checks that the colour is still a string
        // once encoded.
        QCOMPARE(bodyValue(body, u"rendezvousPointBubbleBackgroundColor"_s).type(), QJsonValue::String);
    }

    // Elevation text is read as a whole number: "00120" gives 120, while "12a" and empty text give
    // null instead of a partial 12 or a 0. A missing date goes out as "", not null.
    void registerDateAndElevation_data()
    {
        QTest::addColumn<QDateTime>("registerDate"); // invalid: none
        QTest::addColumn<QString>("elevation");
        QTest::addColumn<QByteArray>("expected");

        // The expected day is the local one. Converting to UTC before cutting the time off would
        // give 31 March in a zone ten hours ahead, since 9:30 there is 23:30 the day before.
        const QDateTime april(QDate(2024, 4, 1), QTime(9, 30), Qt::LocalTime);
        QTest::newRow("dated, 120") << april << u"120"_s << R"({"registeredAt":"2024-04-01","elevation":120})"_ba;
        QTest::newRow("undated, 12a") << QDateTime() << u"12a"_s << R"({"registeredAt":"","elevation":null})"_ba;
        QTest::newRow("leading zeros") << april << u"00120"_s << R"({"registeredAt":"2024-04-01","elevation":120})"_ba;
        QTest::newRow("empty elevation") << april << QString()
                                         << R"({"registeredAt":"2024-04-01","elevation":null})"_ba;
    }

    void registerDateAndElevation()
    {
        QFETCH(QDateTime, registerDate);
        QFETCH(QString, elevation);
        QFETCH(QByteArray, expected);

        // The table marks "no date" with an invalid QDateTime. It has to become an empty optional
        // here, because an optional holding an invalid date would still count as set.
        const auto state =
            stateWithBase().copyWith(&EditingRendezvousPointEntity::registerDate,
                                     registerDate.isValid() ? std::optional(registerDate) : std::optional<QDateTime>());
        const auto body = pointBody(state, {.elevation = elevation});
        // An Undefined value is not stored in a QJsonObject, so a key missing from the body makes
        // the comparison fail and cannot pass for null.
        const QJsonObject fields{{u"registeredAt"_s, bodyValue(body, u"registeredAt"_s)},
                                 {u"elevation"_s, bodyValue(body, u"elevation"_s)}};
        QCOMPARE(fields, QJsonDocument::fromJson(expected).object());
    }

    // The form opens on a stored point: codes decoded with their fallbacks, seconds cut, 22.9 s sent as 22.
    void fillFromStoredPoint()
    {
        // Type 5, the missing status and colour "12" are there to reach the fallbacks, and the
        // longitude leaves out its seconds to show that a gap is kept.
        const RendezvousPoint point{.rendezvousPointId = 8,
                                    .rendezvousPointType = 5,
                                    .rendezvousPointStatus = std::nullopt,
                                    .gpsNumber = u"G"_s,
                                    .latitudeDms = DegMinSec{.degree = 35, .minute = 41, .second = 22.9},
                                    .longitudeDms = DegMinSec{.degree = 139, .minute = 45},
                                    .adiz = 1,
                                    .rendezvousPointBubbleBackgroundColor = u"12"_s};
        const auto offered = ConstList<std::shared_ptr<Location>>{base(3), base(4)};
        using E = EditingRendezvousPointEntity;
        // Both flags start as true so that the test can tell a reset flag from an untouched one.
        const E before = E{}.copyWith(&E::isReadyToSend, true, &E::isDuplicatedGpsNumber, true, &E::locations, offered);

        // Filling clears isReadyToSend but leaves isDuplicatedGpsNumber and the offered bases as
        // they were. The chosen base is passed separately, since the stored point brings no
        // Location.
        const E filled = before.filledFrom(point, offered.at(1));
        QCOMPARE(filled.isReadyToSend, false);
        QCOMPARE(filled.isDuplicatedGpsNumber, true);
        QCOMPARE(filled.rendezvousPointId, std::optional<qint64>(8));
        // A stored point without a status becomes disabled, although a fresh form starts as
        // enabled, as textForms shows.
        QCOMPARE(filled.rendezvousPointStatus, RendezvousPointStatus::disabled);
        QCOMPARE(filled.rendezvousPointType, RendezvousPointType::none);
        QCOMPARE(filled.adiz, Adiz::Y);
        QCOMPARE(filled.rendezvousPointBubbleBackgroundColor, RendezvousPointBubbleBackgroundColor::white);
        QCOMPARE(filled.location, offered.at(1));
        QCOMPARE(filled.locations, offered);
        // Seconds are cut, not rounded: 22.9 gives 22. Missing seconds stay unset and are sent as
        // null, not as 0.
        QCOMPARE(filled.latitudeSec, std::optional<qint64>(22));
        QCOMPARE(filled.longitudeSec, std::nullopt);

        const auto body = pointBody(filled);
        QCOMPARE(encodeOrdered(body.latitudeDms), R"({"degree":35,"minute":41,"second":22})"_ba);
        QCOMPARE(encodeOrdered(body.longitudeDms), R"({"degree":139,"minute":45,"second":null})"_ba);
        // The base id comes from the Location in the state, here the second one offered, with id
        // 4.
        QCOMPARE(body.locationId, 4);
        QCOMPARE(body.rendezvousPointId, std::optional<qint64>(8));
    }

    // The ids are given as p2, p1 so that sorting them would show. Matching both lists in one
    // piece of text also catches photo and reference ids that change places.
    void fileIdsKeepTheirOrder()
    {
        const auto body = AddModifyRendezvousPointEntity::fromEditingRendezvousPointEntity(
            stateWithBase(), {}, {u"p2"_s, u"p1"_s}, {u"d1"_s});
        QVERIFY(body);
        QVERIFY(encodeOrdered(*body).contains(R"("vicinityPhotoFileIds":["p2","p1"],"referenceFileIds":["d1"])"));
    }

    // The stored remarks "r" do not appear in the expected state; the body takes its remarks from
    // the form texts instead. The name is the same in the state and the texts, so this test does
    // not tell which of them is sent.
    void cautionForm()
    {
        const Caution stored{.cautionId = 5,
                             .cautionName = u"崖"_s,
                             .remarks = u"r"_s,
                             .latitudeDms = DegMinSec{.degree = 35, .minute = 41, .second = 22.9}};
        const EditingCautionEntity state = EditingCautionEntity::fromCaution(stored);
        // The extra parentheses keep the commas inside the braces from splitting the macro
        // arguments.
        QCOMPARE(state,
                 (EditingCautionEntity{
                     .cautionId = 5, .cautionName = u"崖"_s, .latitudeDeg = 35, .latitudeMin = 41, .latitudeSec = 22}));
        QCOMPARE(
            encodeOrdered(AddModifyCautionEntity::fromEditingCautionEntity(state, {u"崖"_s, u"注意"_s}, {}, {u"d"_s})),
            R"({"cautionId":5,"cautionName":"崖","remarks":"注意","latitudeDms":{"degree":35,"minute":41,"second":22},)"
            R"("longitudeDms":)" +
                kNullPosition + R"(,"cautionVicinityPhotoFileIds":[],"cautionReferenceFileIds":["d"]})");

        // A caution with nothing set gives a null id, which marks a new one, and empty texts.
        const auto newBody =
            AddModifyCautionEntity::fromEditingCautionEntity(EditingCautionEntity::fromCaution(Caution{}), {}, {}, {});
        QCOMPARE(encodeOrdered(newBody), R"({"cautionId":null,"cautionName":"","remarks":"","latitudeDms":)" +
                                             kNullPosition + R"(,"longitudeDms":)" + kNullPosition +
                                             R"(,"cautionVicinityPhotoFileIds":[],"cautionReferenceFileIds":[]})");
    }

    // Adding and modifying share the same text except for the id. An unset flight speed goes out
    // as 0, and an unset id in the modify body as -1, not null.
    void locationBodies()
    {
        const EditingLocationEntity onlyName{.locationName = u"A病院"_s};
        const QByteArray addText =
            R"({"locationName":"A病院","prefectureCode":"","baseHospitalName":"","latitudeDms":)" + kNullPosition +
            R"(,"longitudeDms":)" + kNullPosition +
            R"(,"managementCodeMajor":"","managementCodeSub":"","flightSpeed":0})";
        QCOMPARE(encodeOrdered(AddLocationEntity::fromEditingLocationEntity(onlyName)), addText);
        // Dropping the opening brace of the add text lets the id be put in front of it, which
        // works as long as locationId stays the first key.
        QCOMPARE(encodeOrdered(ModifyLocationEntity::fromEditingLocationEntity(onlyName)),
                 R"({"locationId":-1,)" + addText.mid(1));

        const EditingLocationEntity placed{.locationId = 7, .latitudeDeg = 35, .latitudeMin = 40, .latitudeSec = 52};
        const auto modify = ModifyLocationEntity::fromEditingLocationEntity(placed);
        QCOMPARE(modify.locationId, 7);
        QCOMPARE(encodeOrdered(modify.latitudeDms), R"({"degree":35,"minute":40,"second":52})"_ba);
    }

    // Flags that were not set go out as false, and the base ids keep the order 3, 1 in which they
    // were chosen.
    void groupBody()
    {
        const EditingLocationGroupEntity state{.locationGroupName = u"G"_s, .locationIds = {3, 1}};
        QCOMPARE(encodeOrdered(AddLocationGroupEntity::fromLocationGroup(state)),
                 R"({"locationGroupName":"G","isRendezvousPointDisplayGroup":false,"isCsManagementGroup":false,)"
                 R"("locationIds":[3,1]})"_ba);
    }

    // Search filters that are not set are written as null and not left out, so the request has the
    // same keys whatever is searched for.
    void searchRequest()
    {
        const RendezvousPointSearch search{.page = 2, .sortType = 0};
        QCOMPARE(encodeOrdered(search),
                 R"({"page":2,"locationGroupId":null,"locationId":null,"gpsNumber":null,"fireHeadquarters":null,)"
                 R"("rendezvousPointName":null,"address":null,"rendezvousPointStatus":null,"sortType":0})"_ba);

        // This text is compared space for space: some lines have a space after the comma and some
        // do not, and it ends in four spaces without a line break.
        const RendezvousPointSearch first{.page = 1, .locationId = 4, .address = u"港区"_s, .sortType = 3};
        QCOMPARE(first.debugToString(), u"    page: 1, \n"
                                        u"    locationGroupId: null,\n"
                                        u"    locationId: 4,\n"
                                        u"    gpsNumber: null,\n"
                                        u"    fireHeadquarters: null, \n"
                                        u"    rendezvousPointName: null, \n"
                                        u"    addredd: 港区, \n"
                                        u"    rendezvousPointStatus: null,\n"
                                        u"    "_s);
    }

    // The fake clock fixes "today". The time 10:15 is dropped, so takeoffDate is local midnight,
    // written without a zone suffix.
    void newMemoBody()
    {
        const test::FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(10, 15), Qt::LocalTime));
        const ApiFlightMemo memo =
            ApiFlightMemo::today(MemoLocation{.locationId = 3, .locationName = u"A"_s, .flightSpeed = 120}, clock);
        QCOMPARE(encodeOrdered(memo),
                 R"({"flightMemoId":null,"location":{"locationId":3,"locationName":"A","flightSpeed":120,)"
                 R"("latitude":0,"longitude":0},"takeoffDate":"2024-05-01T00:00:00.000","remarks":"",)"
                 R"("destinations":[]})"_ba);
    }

    // Whole doubles print as 0.0 here but as 0 in JSON, and enum values carry their type name. The
    // startsWith checks fix the order and defaults of the leading fields, leaving the rest open.
    void textForms()
    {
        QVERIFY(text_form::toString(EditingRendezvousPointEntity{})
                    .startsWith(u"EditingRendezvousPointEntity(isReadyToSend: false, isDuplicatedGpsNumber: false, "
                                u"rendezvousPointId: null, rendezvousPointStatus: RendezvousPointStatus.enabled, "
                                u"registerDate: null, adiz: Adiz.N, rendezvousPointType: RendezvousPointType.none"));
        QCOMPARE(text_form::toString(Destination{}),
                 u"Destination(rendezvousPointName: -, latitude: 0.0, longitude: 0.0)"_s);
        QCOMPARE(text_form::toString(MemoLocation{.locationId = 3}),
                 u"MemoLocation(locationId: 3, locationName: , flightSpeed: 0, latitude: 0.0, longitude: 0.0)"_s);
        QCOMPARE(text_form::toString(ApiFlightMemos{}), u"ApiFlightMemos(flightMemos: [])"_s);
        QVERIFY(text_form::toString(AddModifyCautionEntity{}).startsWith(u"AddModifyCautionEntity(cautionId: null, "));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(OperationalFormsTest)
#include "tst_operational_forms.moc"
