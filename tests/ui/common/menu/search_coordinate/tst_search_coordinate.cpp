/*
 * Tests how six typed texts (degree, minute and second of a latitude, then of a longitude) become
 * a point on the map. One test feeds texts straight to the checking function. The others, apart
 * from the session reset, drive the notifier through a rig whose container holds a replaced
 * viewport and user, then read back the viewport's centre, the stored point, the entry's texts and
 * the view flags. A test enters texts first and then searches, because recentring has nothing to
 * return to before a search has stored a point.
 */
#include <optional>

#include <QStringList>
#include <QTest>

#include "model/entity/user.h"
#include "model/map/map_painter_information.h"
#include "state/form/text_controller.h"
#include "state/provider_container.h"
#include "support/fake_clock.h"
#include "ui/common/menu/search_coordinate/search_coordinate_notifier.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/provider/side_panel_search_provider.h"
#include "ui/map/lat_lon_pin_notifier.h"

using namespace Qt::StringLiterals;

namespace {

// Places follow the field order, so index 0 is the latitude degree and index 3 the longitude
// degree. The loop runs to the list's length, so a list must not be longer than the six places.
hv::CoordinateTexts textsOf(const QStringList &list)
{
    hv::CoordinateTexts texts;
    for (qsizetype i = 0; i < list.size(); ++i) {
        texts[std::size_t(i)] = list[i];
    }
    return texts;
}

QStringList listOf(const hv::CoordinateTexts &texts)
{
    return QStringList(texts.begin(), texts.end());
}

// An absent part prints as -1, which keeps it apart from a part that counts as 0. Whole seconds
// print without decimals, so 35, 5 and 0.0 give "35 5 0".
QString dmsText(const hv::DegMinSec &value)
{
    return u"%1 %2 %3"_s.arg(value.degree.value_or(-1)).arg(value.minute.value_or(-1)).arg(value.second.value_or(-1));
}

// Has an id but no account attribute, so this user is signed in without a base.
std::shared_ptr<hv::User> signedInUser()
{
    auto user = std::make_shared<hv::User>();
    user->userId = u"u1"_s;
    return user;
}

// Passing nullopt leaves out that degree alone. The minutes 10 and 20 are set so that a default
// that copied more than the degrees would show up in the expected texts.
std::shared_ptr<hv::User> userWithBase(std::optional<qint64> latitudeDegree, std::optional<qint64> longitudeDegree)
{
    auto base = std::make_shared<hv::Location>();
    base->latitudeDms = hv::DegMinSec{latitudeDegree, 10, 0.0};
    base->longitudeDms = hv::DegMinSec{longitudeDegree, 20, 0.0};
    auto user = signedInUser();
    user->accountAttribute = hv::AccountAttribute{};
    user->accountAttribute->location = base;
    return user;
}

// The map's viewport and the signed-in user replaced; the coordinate view's flags held as a shown view holds
// them, and the stores into the map's pin list counted (each one repaints the map).
struct CoordinateRig {
    // The container's overrides read viewport, which works because members are initialised in the
    // order they are declared and viewport comes before container.
    explicit CoordinateRig(std::shared_ptr<hv::User> user = signedInUser())
        : container(clock, {hv::mapPainterInformationProvider.overrideWithValue(viewport),
                            hv::loginUserProvider.overrideWithValue(std::move(user))})
    {}

    hv::SearchCoordinateNotifier &notifier() { return container.notifier(hv::searchCoordinateProvider); }
    hv::SearchCoordinateViewFlags flags() { return container.read(hv::searchCoordinateViewFlagsProvider); }
    QStringList texts() { return listOf(notifier().state().texts); }
    // Takes six texts in field order and sends each through editField, as typing would, so they
    // stay unpadded until a check or a search.
    void enter(const QStringList &texts)
    {
        for (const hv::CoordinateField field : hv::kCoordinateFields) {
            notifier().editField(field, texts[qsizetype(hv::fieldIndex(field))]);
        }
    }

    // Declared ahead of the container so that it is built first and destroyed last.
    hv::test::FakeClock clock;
    // The starting centre 34.0, 135.0 is what a test compares with to show that the map did not
    // move.
    std::shared_ptr<hv::MapPainterInformation> viewport = std::make_shared<hv::MapPainterInformation>(34.0, 135.0);
    hv::ProviderContainer container;
    int pinStores = 0;
    // The callback captures this to reach pinStores, so a rig must not be copied or moved after it
    // is built.
    hv::ProviderSubscription pins =
        container.listen(hv::latLonPinProvider, [this](const auto &, const auto &) { ++pinStores; });
    // The empty callback is enough: the subscription itself keeps the flags alive. Without a
    // listener they could be dropped between two reads and a mark set by touch() would be lost.
    hv::ProviderSubscription heldFlags =
        container.listen(hv::searchCoordinateViewFlagsProvider, [](const auto &, const auto &) {});
};

} // namespace

class TestSearchCoordinate : public QObject
{
    Q_OBJECT

private slots:
    // Six texts in, the normalised texts, the cleared parts (by index) and the result out.
    void verifySearchValues_data()
    {
        // Each row streams its values in the order of these columns, and the names must match
        // those fetched in the test. An empty result means that no point came out.
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QList<int>>("cleared");
        QTest::addColumn<QString>("result");
        const QList<int> none;
        QTest::newRow("padded, empty counts 0")
            << QStringList{u"35"_s, u"5"_s, u""_s, u"139"_s, u"0"_s, u"59"_s}
            << QStringList{u"35"_s, u"05"_s, u""_s, u"139"_s, u"00"_s, u"59"_s} << none << u"35 5 0 / 139 0 59"_s;
        // Only a single digit is padded: "005" just loses its zeros and becomes "5". "000" ends up
        // empty without being reported, while "123" is reported as cleared at index 5.
        QTest::newRow("leading zeros of longer texts")
            << QStringList{u"35"_s, u"005"_s, u"059"_s, u"139"_s, u"000"_s, u"123"_s}
            << QStringList{u"35"_s, u"5"_s, u"59"_s, u"139"_s, u""_s, u""_s} << QList<int>{5} << u"35 5 59 / 139 0 0"_s;
        // 59 is the highest minute or second. Clearing one does not withhold the point, since both
        // degrees are still valid.
        QTest::newRow("60 cleared, counts 0") << QStringList{u"35"_s, u"60"_s, u"30"_s, u"139"_s, u"20"_s, u"60"_s}
                                              << QStringList{u"35"_s, u""_s, u"30"_s, u"139"_s, u"20"_s, u""_s}
                                              << QList<int>{1, 5} << u"35 0 30 / 139 20 0"_s;
        // Together with the next row this fixes the bounds as inclusive: 20 to 46 for latitude and
        // 122 to 154 for longitude.
        QTest::newRow("lowest degrees") << QStringList{u"20"_s, u""_s, u""_s, u"122"_s, u""_s, u""_s}
                                        << QStringList{u"20"_s, u""_s, u""_s, u"122"_s, u""_s, u""_s} << none
                                        << u"20 0 0 / 122 0 0"_s;
        QTest::newRow("highest degrees") << QStringList{u"46"_s, u""_s, u""_s, u"154"_s, u""_s, u""_s}
                                         << QStringList{u"46"_s, u""_s, u""_s, u"154"_s, u""_s, u""_s} << none
                                         << u"46 0 0 / 154 0 0"_s;
        QTest::newRow("below the ranges")
            << QStringList{u"19"_s, u"10"_s, u""_s, u"121"_s, u""_s, u""_s}
            << QStringList{u""_s, u"10"_s, u""_s, u""_s, u""_s, u""_s} << QList<int>{0, 3} << QString();
        QTest::newRow("above the ranges")
            << QStringList{u"47"_s, u""_s, u""_s, u"155"_s, u""_s, u""_s}
            << QStringList{u""_s, u""_s, u""_s, u""_s, u""_s, u""_s} << QList<int>{0, 3} << QString();
        // One bad degree is enough to withhold the whole point, though the good one keeps its
        // text.
        QTest::newRow("one degree out") << QStringList{u"35"_s, u""_s, u""_s, u"155"_s, u""_s, u""_s}
                                        << QStringList{u"35"_s, u""_s, u""_s, u""_s, u""_s, u""_s} << QList<int>{3}
                                        << QString();
        // An empty degree is reported as cleared even though its text does not change, unlike an
        // empty minute or second, which counts as 0.
        QTest::newRow("empty degree cleared")
            << QStringList{u""_s, u""_s, u""_s, u"139"_s, u""_s, u""_s}
            << QStringList{u""_s, u""_s, u""_s, u"139"_s, u""_s, u""_s} << QList<int>{0} << QString();
        QTest::newRow("degree stays as typed")
            << QStringList{u"035"_s, u""_s, u""_s, u"0139"_s, u""_s, u""_s}
            << QStringList{u"035"_s, u""_s, u""_s, u"0139"_s, u""_s, u""_s} << none << u"35 0 0 / 139 0 0"_s;
        // The result would read 35 0 0 even if the failed conversion were taken for 0, so it is
        // index 1 in the cleared list that tells the two apart.
        QTest::newRow("25-digit minute is out of range, not 0")
            << QStringList{u"35"_s, u"1234567890123456789012345"_s, u""_s, u"139"_s, u""_s, u""_s}
            << QStringList{u"35"_s, u""_s, u""_s, u"139"_s, u""_s, u""_s} << QList<int>{1} << u"35 0 0 / 139 0 0"_s;
        QTest::newRow("25-digit degree cleared")
            << QStringList{u"3500000000000000000000035"_s, u""_s, u""_s, u"139"_s, u""_s, u""_s}
            << QStringList{u""_s, u""_s, u""_s, u"139"_s, u""_s, u""_s} << QList<int>{0} << QString();
    }
    void verifySearchValues()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, expected);
        QFETCH(QList<int>, cleared);
        QFETCH(QString, result);
        const hv::CoordinateCheck check = hv::verifySearchValues(textsOf(texts));
        QCOMPARE(listOf(check.texts), expected);
        QList<int> clearedIndices;
        // The order counts in the comparison, so the fields must be reported in ascending order,
        // as in {1, 5}.
        for (const hv::CoordinateField field : check.cleared) {
            clearedIndices << int(hv::fieldIndex(field));
        }
        QCOMPARE(clearedIndices, cleared);
        QCOMPARE(check.latLon ? dmsText(check.latLon->first) + u" / "_s + dmsText(check.latLon->second) : QString(),
                 result);
    }

    // 35° 30′ with empty seconds: the map centred on 35.5 at the same zoom, the point stored for the pin,
    // the map's own pin gone; empty parts stay empty.
    void searchMovesTheMap()
    {
        CoordinateRig rig;
        rig.enter({u"35"_s, u"30"_s, u""_s, u"139"_s, u"20"_s, u""_s});
        // Read before the search, because the search must keep whatever zoom the map already has.
        const int zoom = rig.viewport->zoomLevel();
        rig.notifier().search();
        QCOMPARE(rig.viewport->centerLat(), 35.5);
        QCOMPARE(rig.viewport->centerLon(), 139.0 + 20.0 / 60.0);
        QCOMPARE(rig.viewport->zoomLevel(), zoom);
        QCOMPARE(rig.container.read(hv::searchedCoordinateLatitudeProvider), std::optional<double>(35.5));
        QCOMPARE(rig.container.read(hv::searchedCoordinateLongitudeProvider),
                 std::optional<double>(139.0 + 20.0 / 60.0));
        QCOMPARE(rig.pinStores, 1);
        QCOMPARE(rig.texts(), (QStringList{u"35"_s, u"30"_s, u""_s, u"139"_s, u"20"_s, u""_s}));
        QVERIFY(rig.flags().enableSearchInCoordinate);
    }

    // A search with a degree out of range (the button still offered after reopening) only clears it and
    // withdraws the search; the map stays. A rebuild follows the clearing, not the padding.
    void searchWithADegreeOutOfRange()
    {
        CoordinateRig rig;
        rig.enter({u"47"_s, u"5"_s, u""_s, u"139"_s, u""_s, u""_s});
        // Read after the entry, so the later comparison covers the search alone. That search both
        // clears "47" and pads "5", yet the count rises by one.
        const quint64 replacements = rig.notifier().state().replacements;
        rig.notifier().search();
        QCOMPARE(rig.viewport->centerLat(), 34.0);
        QCOMPARE(rig.pinStores, 0);
        QCOMPARE(rig.container.read(hv::searchedCoordinateLatitudeProvider), std::nullopt);
        QCOMPARE(rig.texts(), (QStringList{u""_s, u"05"_s, u""_s, u"139"_s, u""_s, u""_s}));
        QCOMPARE(rig.notifier().state().replacements, replacements + 1);
        QVERIFY(!rig.flags().enableSearchInCoordinate);

        // Tab checks without marking the view edited; a choice marks it.
        rig.notifier().check();
        QVERIFY(!rig.flags().isEdited);
        // The longitude degree 139 survived the search, so a valid latitude degree is all that is
        // needed for the search to be offered again.
        rig.notifier().choose(hv::CoordinateField::latitudeDegree, u"35"_s);
        QVERIFY(rig.flags().isEdited);
        QVERIFY(rig.flags().enableSearchInCoordinate);
    }

    // The default degrees go into an empty latitude degree of a view not edited: the base's degrees, else
    // 37 and 139; nothing while nobody is signed in.
    void defaultDegrees_data()
    {
        QTest::addColumn<std::shared_ptr<hv::User>>("user");
        QTest::addColumn<QString>("latitudeDegree");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QStringList>("expected");
        const auto base = userWithBase(36, 140);
        QTest::newRow("base") << base << QString() << false << QStringList{u"36"_s, u"140"_s};
        QTest::newRow("no user's base") << signedInUser() << QString() << false << QStringList{u"37"_s, u"139"_s};
        // A view left over from a session that ended fills nothing in for nobody.
        QTest::newRow("nobody signed in") << hv::User::emptyUser() << QString() << false << QStringList{u""_s, u""_s};
        // Each degree falls back on its own: the latitude takes 37 while the longitude still comes
        // from the base.
        QTest::newRow("base without latitude degree")
            << userWithBase(std::nullopt, 140) << QString() << false << QStringList{u"37"_s, u"140"_s};
        QTest::newRow("edited") << base << QString() << true << QStringList{u""_s, u""_s};
        // The latitude degree decides for both: once it is entered, the longitude stays empty
        // although the base has 140.
        QTest::newRow("latitude degree entered") << base << u"40"_s << false << QStringList{u"40"_s, u""_s};
    }
    void defaultDegrees()
    {
        QFETCH(std::shared_ptr<hv::User>, user);
        QFETCH(QString, latitudeDegree);
        QFETCH(bool, edited);
        QFETCH(QStringList, expected);
        CoordinateRig rig(user);
        // Runs for the empty text too, so the rows that expect defaults also show that editField
        // does not mark the view edited.
        rig.notifier().editField(hv::CoordinateField::latitudeDegree, latitudeDegree);
        if (edited) {
            rig.notifier().touch();
        }
        rig.notifier().applyDefaultDegrees();
        QCOMPARE((QStringList{rig.notifier().text(hv::CoordinateField::latitudeDegree),
                              rig.notifier().text(hv::CoordinateField::longitudeDegree)}),
                 expected);
    }

    // "リセット": the pin's point goes at once, the entry after a zero delay (it may run while a view is
    // built), the search is offered again and the defaults may fill the degrees again.
    void resetEmptiesTheEntry()
    {
        CoordinateRig rig(userWithBase(36, 140));
        rig.enter({u"35"_s, u"30"_s, u"10"_s, u"139"_s, u"20"_s, u""_s});
        rig.notifier().touch();
        rig.notifier().search();
        // 155 lies above the highest longitude degree, so the search is withdrawn and the reset
        // has something to restore.
        rig.notifier().choose(hv::CoordinateField::longitudeDegree, u"155"_s);
        QVERIFY(!rig.flags().enableSearchInCoordinate);

        rig.notifier().reset();
        QCOMPARE(rig.container.read(hv::searchedCoordinateLatitudeProvider), std::nullopt);
        QCOMPARE(rig.container.read(hv::searchedCoordinateLongitudeProvider), std::nullopt);
        QVERIFY(!rig.flags().isEdited);
        // Still the old text, because the entry is emptied only when the event loop runs. The
        // retrying comparison below lets it run.
        QCOMPARE(rig.notifier().text(hv::CoordinateField::latitudeMinute), u"30"_s);
        QTRY_COMPARE(rig.texts(), QStringList(6, QString()));
        QVERIFY(rig.flags().enableSearchInCoordinate);
        QCOMPARE(rig.notifier().controller(hv::CoordinateField::latitudeMinute)->text(), QString());
        rig.notifier().applyDefaultDegrees();
        QCOMPARE(rig.texts(), (QStringList{u"36"_s, u""_s, u""_s, u"140"_s, u""_s, u""_s}));
    }

    // After a pan the map returns to the searched point; at the point nothing is stored again.
    void recentre()
    {
        CoordinateRig rig;
        rig.enter({u"35"_s, u"30"_s, u""_s, u"139"_s, u""_s, u""_s});
        // The entry is complete here but has not been searched, so there is no point to return to
        // and nothing is stored.
        rig.notifier().recentre();
        QCOMPARE(rig.pinStores, 0);
        rig.notifier().search();
        rig.notifier().recentre();
        QCOMPARE(rig.pinStores, 1);
        rig.viewport->move(rig.viewport->scale(), 200.0, 50.0);
        // Makes sure the pan really moved the centre, otherwise the checks after the next recentre
        // would pass without it doing anything.
        QVERIFY(rig.viewport->centerLat() != 35.5);
        rig.notifier().recentre();
        QCOMPARE(rig.viewport->centerLat(), 35.5);
        QCOMPARE(rig.viewport->centerLon(), 139.0);
        QCOMPARE(rig.pinStores, 2);
    }

    // The session reset clears the point; the entry only once a view has created it.
    void sessionResetWithoutTheView()
    {
        // Uses a bare container and sets the point directly, since entering or searching through
        // the notifier would create the very entry that must not exist at the end.
        hv::test::FakeClock clock;
        hv::ProviderContainer container(clock);
        container.set(hv::searchedCoordinateLatitudeProvider, std::optional<double>(35.6));
        container.read(hv::sidePanelSearchProvider)->clearSearchedCoordinate();
        QCOMPARE(container.read(hv::searchedCoordinateLatitudeProvider), std::nullopt);
        QVERIFY(!container.exists(hv::searchCoordinateProvider));
    }
};

// Runs with a core application only, which gives the delayed reset its event loop. A test that
// builds widgets cannot be added here.
QTEST_GUILESS_MAIN(TestSearchCoordinate)
#include "tst_search_coordinate.moc"
