/*
 * Checks the side panel's address and coordinate searches through their providers: how the full
 * address name is joined, what clearing each search resets, and that a logout resets them along
 * with the rendezvous-point form. Each test builds its own container on a local fake clock, so no
 * search state passes from one to the next. Values go in by setting providers directly or by
 * walking the notifiers as a user would; then a clear or a logout runs and the providers are read
 * back.
 */
#include <optional>

#include <QTest>

#include "model/map/map_painter_information.h"
#include "state/provider_container.h"
#include "state/session_state_notifier.h"
#include "support/app_fixture.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "ui/common/menu/rp_search/rp_search_condition_notifier.h"
#include "ui/common/menu/search_address/search_address_notifier.h"
#include "ui/common/menu/search_coordinate/search_coordinate_notifier.h"
#include "ui/common/provider/side_panel_search_provider.h"

using namespace Qt::StringLiterals;

class TestSidePanelSearch : public QObject
{
    Q_OBJECT

private slots:
    // The five names joined, the placeholders of a town without 大字 or 字 left out (full-width and ASCII
    // parentheses as the address data writes them).
    void fullAddressName_data()
    {
        QTest::addColumn<QString>("town1");
        QTest::addColumn<QString>("town2");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all") << u"本町"_s << u"一丁目"_s << u"東京都八王子市本町一丁目1番"_s;
        // The first town drops out and the rest closes up without a gap: 東京都, 八王子市, 一丁目, 1番.
        QTest::newRow("no 大字") << u"（大字なし）"_s << u"一丁目"_s << u"東京都八王子市一丁目1番"_s;
        QTest::newRow("no 字") << u"本町"_s << u"(字・地番なし)"_s << u"東京都八王子市本町1番"_s;
        // Each placeholder is known in one spelling only: 大字なし with full-width parentheses, 字・地番なし
        // with ASCII ones. Here the two are swapped, so both count as ordinary names and stay.
        QTest::newRow("other parentheses kept")
            << u"(大字なし)"_s << u"（字・地番なし）"_s << u"東京都八王子市(大字なし)（字・地番なし）1番"_s;
    }
    void fullAddressName()
    {
        QFETCH(QString, town1);
        QFETCH(QString, town2);
        QFETCH(QString, expected);
        hv::test::FakeClock clock;
        hv::ProviderContainer container(clock);
        container.set(hv::_selectedAddressPrefectureNameProvider, u"東京都"_s);
        container.set(hv::_selectedAddressCityNameProvider, u"八王子市"_s);
        container.set(hv::_selectedAddressTown1NameProvider, town1);
        container.set(hv::_selectedAddressTown2NameProvider, town2);
        // The prefecture, city and block are the same in every row; only the two town names vary.
        container.set(hv::_selectedAddressBlock1NameProvider, u"1番"_s);
        QCOMPARE(container.read(hv::selectedFullAddressNameProvider), expected);
    }

    // The session resets clear the searched points, so the address and coordinate pins go; each clears only
    // its own search.
    void resetsClearTheSearchedPoints()
    {
        hv::test::FakeClock clock;
        hv::ProviderContainer container(clock);
        container.set(hv::searchedAddressLatitudeProvider, std::optional<double>(35.5));
        container.set(hv::searchedAddressLongitudeProvider, std::optional<double>(139.5));
        // With a city set the full name is not empty, so the empty name expected after the clear
        // shows that the name parts are reset as well as the point.
        container.set(hv::_selectedAddressCityNameProvider, u"八王子市"_s);
        container.set(hv::searchedCoordinateLatitudeProvider, std::optional<double>(35.6));
        container.set(hv::searchedCoordinateLongitudeProvider, std::optional<double>(139.6));
        const std::shared_ptr<hv::SidePanelSearch> search = container.read(hv::sidePanelSearchProvider);

        search->clearSearchedAddress();
        QCOMPARE(container.read(hv::searchedAddressLatitudeProvider), std::nullopt);
        QCOMPARE(container.read(hv::searchedAddressLongitudeProvider), std::nullopt);
        QCOMPARE(container.read(hv::selectedFullAddressNameProvider), QString());
        // The coordinate search still holds its 35.6 after the address was cleared; it goes only
        // with its own clear below.
        QCOMPARE(container.read(hv::searchedCoordinateLatitudeProvider), std::optional<double>(35.6));

        search->clearSearchedCoordinate();
        QCOMPARE(container.read(hv::searchedCoordinateLatitudeProvider), std::nullopt);
        QCOMPARE(container.read(hv::searchedCoordinateLongitudeProvider), std::nullopt);
    }

    // The address reset puts the whole walk back: codes, level, direction and the points on the way down.
    void addressResetClearsTheWalk()
    {
        hv::test::FakeClock clock;
        // There is no map in this test, so a default MapPainterInformation takes its provider's
        // place.
        hv::ProviderContainer container(clock, {hv::mapPainterInformationProvider.overrideWithValue(
                                                   std::make_shared<hv::MapPainterInformation>())});
        hv::SearchAddressNotifier &notifier = container.notifier(hv::searchAddressNotifierProvider);
        notifier.choosePrefecture(u"13"_s, u"東京都"_s);
        // The codes nest: 13201 starts with the prefecture's 13, and 13201001 in the next tap
        // starts with 13201.
        notifier.tapRow(hv::AddressRow{{}, u"13201"_s, u"八王子市"_s, {}, false, 35.66, 139.31});
        notifier.tapRow(hv::AddressRow{{}, u"13201001"_s, u"本町"_s, {}, false, 35.67, 139.32});
        // Two taps lead down past 本町 and this climbs one level, to town1. The reset thus starts
        // from a walk that is neither at its beginning nor purely downward.
        notifier.back();
        QCOMPARE(container.read(hv::nowAddressLayerProvider), hv::AddressLayer::town1);

        container.read(hv::sidePanelSearchProvider)->clearSearchedAddress();
        // Loops over pointers to the four code providers, so that a code left behind at one level
        // fails even when the others were cleared.
        for (const auto *code : {&hv::_selectedAddressPrefectureCodeProvider, &hv::_selectedAddressCityCodeProvider,
                                 &hv::_selectedAddressTown1CodeProvider, &hv::_selectedAddressTown2CodeProvider}) {
            QCOMPARE(container.read(*code), QString());
        }
        // A fresh walk stands at cities, not at town1 where this one was left.
        QCOMPARE(container.read(hv::nowAddressLayerProvider), hv::AddressLayer::cities);
        // Compares with a default state as a whole, so a leftover in what its equality covers
        // fails without being named here.
        QCOMPARE(container.read(hv::searchAddressNotifierProvider), hv::SearchAddressState{});
        QCOMPARE(container.read(hv::selectedFullAddressNameProvider), QString());
        QCOMPARE(container.read(hv::searchedAddressLatitudeProvider), std::nullopt);
    }

    // However a session ends (the menu's logout, a forced one, a refused token all end it through the
    // session), the rendezvous-point form, the address walk and the coordinate entry start again, so no group,
    // place or point of the last user carries over to the next.
    void aSessionEndResetsEverySearch()
    {
        // Declared first, so the fixture is in place before the container and the login and goes
        // away after them.
        hv::test::AppFixture app;
        hv::test::FakeClock clock;
        hv::ProviderContainer container(clock, {hv::mapPainterInformationProvider.overrideWithValue(
                                                   std::make_shared<hv::MapPainterInformation>())});
        hv::test::awaitTask(
            container.notifier(hv::sessionStateProvider)
                .login(
                    {.accessToken = u"tok"_s, .companyId = u"C001"_s, .userId = u"u1"_s, .role = u"heli_general"_s}));
        hv::RpSearchConditionNotifier &form = container.notifier(hv::rpSearchConditionProvider);
        // Two fields of the form are changed, so that the comparison with a default state after
        // the logout has something to find.
        form.selectLocationGroup(u"7"_s);
        form.setGpsNumber(u"12"_s);
        hv::SearchAddressNotifier &address = container.notifier(hv::searchAddressNotifierProvider);
        address.choosePrefecture(u"13"_s, u"東京都"_s);
        address.tapRow(hv::AddressRow{{}, u"13201"_s, u"八王子市"_s, {}, false, 35.66, 139.31});
        hv::SearchCoordinateNotifier &coordinate = container.notifier(hv::searchCoordinateProvider);
        // The typed text and the searched point are kept apart: this fills the first, the next
        // line the second, and both are checked after the logout.
        coordinate.editField(hv::CoordinateField::latitudeDegree, u"35"_s);
        container.set(hv::searchedCoordinateLatitudeProvider, std::optional<double>(35.6));

        // No clear is called by hand here; ending the session alone has to set off the resets.
        hv::test::awaitTask(container.notifier(hv::sessionStateProvider).logout());
        QVERIFY(container.read(hv::rpSearchConditionProvider) == hv::RpSearchConditionState{});
        QCOMPARE(container.read(hv::_selectedAddressPrefectureCodeProvider), QString());
        QCOMPARE(container.read(hv::nowAddressLayerProvider), hv::AddressLayer::cities);
        QCOMPARE(container.read(hv::searchedAddressLatitudeProvider), std::nullopt);
        QCOMPARE(container.read(hv::searchedCoordinateLatitudeProvider), std::nullopt);
        // Polled rather than compared once, since the entry's text may be reset only after the
        // logout has finished.
        QTRY_COMPARE(coordinate.text(hv::CoordinateField::latitudeDegree), QString());
    }
};

QTEST_GUILESS_MAIN(TestSidePanelSearch)
#include "tst_side_panel_search.moc"
