#include <memory>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "search_address_fixture.h"
#include "support/panel_dropdown_look.h"
#include "ui/common/menu/search_address/search_address_list.h"
#include "ui/common/menu/search_address/search_address_view.h"
#include "ui/common/provider/side_panel_search_provider.h"

using namespace Qt::StringLiterals;
using hv::AddressLayer;
using Fixture = hv::test::SearchAddressFixture;

namespace {

struct Shown {
    Fixture fixture;
    std::unique_ptr<hv::SearchAddressView> view;

    Shown()
    {
        view = std::make_unique<hv::SearchAddressView>(*fixture.container);
        view->resize(480, 900);
        view->show();
    }
    hv::SearchAddressList *list() const { return view->findChild<hv::SearchAddressList *>(u"address_scroll_view"_s); }
    QStringList names() const
    {
        QStringList result;
        for (const hv::AddressRow &row : list()->rows()) {
            result << row.name;
        }
        return result;
    }
    void tap(const QString &name) const
    {
        const int row = int(names().indexOf(name));
        QVERIFY2(row >= 0, qPrintable(name));
        const QRect area = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, area.center());
    }
    QToolButton *back() const { return view->findChild<QToolButton *>(u"address_back_button"_s); }
    // The heads that can be pressed, with their offsets in rows.
    QString heads() const
    {
        QStringList enabled;
        for (int head = 0; head < int(hv::kAddressIndexHeads.size()); ++head) {
            auto *button = view->findChild<QAbstractButton *>(u"address_index_%1"_s.arg(head));
            if (button->isEnabled()) {
                enabled << button->text();
            }
        }
        return enabled.join(u' ');
    }
};

} // namespace

class TestSearchAddressView : public QObject
{
    Q_OBJECT

private slots:
    // The first opening takes the default prefecture and lists its cities with the heads that occur.
    void firstOpening()
    {
        Shown shown;
        auto *dropdown = shown.view->findChild<QComboBox *>(u"prefectures_dropdown_button"_s);
        QTRY_COMPARE(dropdown->currentText(), u"東京都"_s);
        QCOMPARE(dropdown->count(), 2);
        QTRY_COMPARE(shown.names(), QStringList({u"立川市"_s, u"八王子市"_s}));
        QTRY_COMPARE(shown.heads(), u"た は"_s);
        QVERIFY(shown.back()->isHidden());
        QCOMPARE(shown.view->findChild<QLabel *>(u"address_full_name"_s)->text(), u"東京都"_s);
    }

    // The prefecture dropdown draws as the side panel's other dropdowns: white, rounded, with the expand icon.
    void thePrefectureDropdownIsThePanels()
    {
        Shown shown;
        QVERIFY(QTest::qWaitForWindowExposed(shown.view.get()));
        auto *dropdown = shown.view->findChild<QComboBox *>(u"prefectures_dropdown_button"_s);
        QTRY_COMPARE(dropdown->currentText(), u"東京都"_s);
        const QString fault = hv::test::panelDropdownLookFault(dropdown);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Taps walk down; the lone nameless town2 is passed over; "戻る" walks up past it again; the blocks
    // disable every head and a tapped block is selected.
    void walk()
    {
        Shown shown;
        QTRY_COMPARE(shown.names().size(), 2);
        shown.tap(u"八王子市"_s);
        QTRY_COMPARE(shown.names(), QStringList({u"（大字なし）"_s, u"本町"_s, u"元町"_s}));
        QVERIFY(shown.back()->isVisible());
        QCOMPARE(shown.fixture.mapCentre(), Fixture::kCity);
        shown.tap(u"（大字なし）"_s);
        QTRY_COMPARE(shown.fixture.layer(), AddressLayer::blocks);
        QCOMPARE(shown.fixture.mapCentre(), Fixture::kSkipTown2);
        QTRY_COMPARE(shown.names(), QStringList({u"1番"_s}));
        QTRY_COMPARE(shown.heads(), QString());
        shown.tap(u"1番"_s);
        QTRY_VERIFY(shown.list()->rows().at(0).selected);
        QCOMPARE(shown.fixture.fullName(), u"東京都八王子市1番"_s);

        QTest::mouseClick(shown.back(), Qt::LeftButton);
        QTRY_COMPARE(shown.fixture.layer(), AddressLayer::town1);
        QTRY_COMPARE(shown.names(), QStringList({u"（大字なし）"_s, u"本町"_s, u"元町"_s}));
        QTRY_COMPARE(shown.heads(), u"は ま わ"_s);
    }

    // The dropdown starts again from the cities of the chosen prefecture.
    void prefectureChoice()
    {
        Shown shown;
        auto *dropdown = shown.view->findChild<QComboBox *>(u"prefectures_dropdown_button"_s);
        QTRY_COMPARE(dropdown->currentText(), u"東京都"_s);
        QTRY_COMPARE(shown.names().size(), 2);
        shown.tap(u"八王子市"_s);
        QTRY_COMPARE(shown.fixture.layer(), AddressLayer::town1);
        dropdown->setCurrentIndex(0);
        emit dropdown->activated(0);
        QCOMPARE(shown.fixture.layer(), AddressLayer::cities);
        QTRY_COMPARE(shown.names(), QStringList({u"川越市"_s}));
        QCOMPARE(dropdown->currentText(), u"埼玉県"_s);
    }

    // A pan while the tab is open leaves the map; showing the tab again brings it back.
    void reopeningRecentres()
    {
        Shown shown;
        QTRY_COMPARE(shown.names().size(), 2);
        shown.tap(u"八王子市"_s);
        QTRY_COMPARE(shown.names().size(), 3);
        QTest::qWait(50);
        shown.fixture.viewport->forceMove(36.0, 140.0);
        QTest::qWait(50);
        QCOMPARE(shown.fixture.mapCentre(), (Fixture::Point{36.0, 140.0}));
        shown.view->hide();
        shown.view->show();
        QTRY_COMPARE(shown.fixture.mapCentre(), Fixture::kCity);
    }

    // A session ends with the tab shown: the home clears the search while the old page's view still lives,
    // and that view's deferred steps must not set nobody's default; the next user's first opening starts
    // from their own base's prefecture.
    void nextUserAfterASessionEnd()
    {
        const auto userAt = [](const QString &code, const QString &name) {
            std::shared_ptr<hv::User> user = Fixture::signedInUser();
            user->accountAttribute = hv::AccountAttribute{};
            user->accountAttribute->location = std::make_shared<hv::Location>();
            user->accountAttribute->location->prefectureCode = code;
            user->accountAttribute->location->prefectureName = name;
            return user;
        };
        Fixture fixture(userAt(u"13"_s, u"東京都"_s));
        auto old = std::make_unique<hv::SearchAddressView>(*fixture.container);
        old->show();
        QTRY_COMPARE(fixture.container->read(hv::_selectedAddressPrefectureCodeProvider), u"13"_s);
        QTRY_VERIFY(!fixture.listing().list.rows.isEmpty());

        fixture.container->set(hv::loginUserProvider, hv::User::emptyUser());
        fixture.container->read(hv::sidePanelSearchProvider)->clearSearchedAddress();
        fixture.listing();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(fixture.container->read(hv::_selectedAddressPrefectureCodeProvider), QString());
        old.reset();

        fixture.container->set(hv::loginUserProvider, userAt(u"11"_s, u"埼玉県"_s));
        hv::SearchAddressView next(*fixture.container);
        next.show();
        auto *dropdown = next.findChild<QComboBox *>(u"prefectures_dropdown_button"_s);
        QTRY_COMPARE(dropdown->currentText(), u"埼玉県"_s);
        QCOMPARE(fixture.container->read(hv::_selectedAddressPrefectureCodeProvider), u"11"_s);
        QTRY_COMPARE(fixture.names(), QStringList{u"川越市"_s});
    }
};

QTEST_MAIN(TestSearchAddressView)
#include "tst_search_address_view.moc"
