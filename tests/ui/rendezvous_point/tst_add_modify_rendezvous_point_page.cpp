// The rendezvous-point form against a scripted server: its title and button, the save and its failures (the
// red note of a GPS number in use, the error dialog of any other failure), and the base appended when the
// point's base is not offered.
#include <memory>
#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "common/constant/dialog_action_type.h"
#include "model/entity/auth.h"
#include "state/form/text_controller.h"
#include "state/shared_preference.h"
#include "support/await_task.h"
#include "support/scripted_server_rig.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/provider/location_notifier.h"
#include "ui/rendezvous_point/add_modify_rendezvous_point_page.h"
#include "ui/rendezvous_point/editing_rendezvous_point_notifier.h"

using namespace Qt::StringLiterals;
using hv::AddModifyRendezvousPointPage;
using hv::DialogActionType;
using hv::Location;
using hv::RendezvousPoint;
using hv::test::ReplyScript;

namespace {

using Bases = QList<std::shared_ptr<Location>>;

std::shared_ptr<Location> base(qint64 id, const QString &name)
{
    return std::make_shared<Location>(Location{.locationId = id, .locationName = name});
}

} // namespace

class TestAddModifyRendezvousPointPage final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::ScriptedServerRig> _rig;
    std::optional<QCoro::Task<std::optional<DialogActionType>>> _closed;

    AddModifyRendezvousPointPage *open(std::shared_ptr<const RendezvousPoint> point)
    {
        hv::test::awaitTask(hv::SharedPreference::login(hv::Auth{.role = u"heli_data_admin"_s}));
        hv::test::awaitTask(_rig->container().notifier(hv::locationNotifierProvider).fetchLocations());
        auto *page = new AddModifyRendezvousPointPage(_rig->container(), std::move(point));
        _closed.emplace(
            _rig->navigator().push<DialogActionType>(page, hv::RouteOptions::dialog().withDismissable(false)));
        [&] { QVERIFY(QTest::qWaitForWindowExposed(page)); }();
        return page;
    }
    hv::EditingRendezvousPointNotifier &form()
    {
        return _rig->container().notifier(hv::editingRendezvousPointProvider);
    }
    static QAbstractButton *submit(QWidget *page) { return page->findChild<QAbstractButton *>(u"submitButton"_s); }
    void fill()
    {
        auto &f = form();
        f.onLocationChanged(f.state().locations[0]);
        f.rendezvousPointNameEditController()->setText(u"北広場"_s);
        f.gpsNumberEditController()->setText(u"A100"_s);
        f.onPrefectureChanged(hv::Prefecture{u"01"_s, u"北海道"_s});
        f.onCityChanged(hv::City{.cityCode = u"01101"_s, .prefectureCode = u"01"_s, .cityName = u"札幌市"_s});
        for (auto *box :
             {f.latitudeDegEditController(), f.latitudeMinEditController(), f.latitudeSecEditController()}) {
            box->setText(u"43"_s);
        }
        f.longitudeDegEditController()->setText(u"141"_s);
        f.longitudeMinEditController()->setText(u"2"_s);
        f.longitudeSecEditController()->setText(u"3"_s);
    }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }
    void init()
    {
        _rig.emplace(std::vector{hv::locationNotifierProvider.overrideWith([](hv::Ref) {
            return std::make_unique<hv::LocationNotifier>([]() -> QCoro::Task<hv::Result<Bases>> {
                co_return hv::Success<Bases>{Bases{base(1, u"札幌"_s), base(2, u"旭川"_s)}};
            });
        })});
        // The fire headquarters of every prefecture; the saves are queued by each test.
        _rig->server.setDefault(ReplyScript::json(200, R"({"fireHeadquartersList":["札幌市消防局"]})"));
    }
    void cleanup()
    {
        _closed.reset();
        _rig.reset();
    }

    // "DuplicateGpsNumber" shows the red note and no dialog, an edit keeps it; a 500 shows one error dialog and
    // hides it; a save closes with add.
    void savesAndTellsItsFailures()
    {
        AddModifyRendezvousPointPage *page = open(nullptr);
        QVERIFY(page->findChild<QLabel *>(u"title"_s)->text() == u"RPを登録"_s);
        QCOMPARE(submit(page)->text(), u"登録する"_s);
        QVERIFY(!submit(page)->isEnabled());
        fill();
        // The prefecture's fire headquarters are asked first.
        QTRY_COMPARE(_rig->server.requests().size(), 1);
        QVERIFY(submit(page)->isEnabled());

        _rig->server.enqueue(ReplyScript::json(409, R"({"errors":[{"code":"DuplicateGpsNumber"}]})"));
        _rig->window().click(submit(page));
        QTRY_VERIFY(page->findChild<QLabel *>(u"duplicatedGpsNumber"_s)->isVisible());
        QCOMPARE(_rig->window().routesShowing<hv::ErrorDialog>(), 0);
        QVERIFY(!submit(page)->isEnabled());
        QCOMPARE(_rig->server.requests().constLast().method, QByteArray("POST"));
        form().gpsNumberEditController()->setText(u"A101"_s);
        QVERIFY(page->findChild<QLabel *>(u"duplicatedGpsNumber"_s)->isVisible());
        QVERIFY(submit(page)->isEnabled());

        _rig->server.enqueue(ReplyScript::json(500, R"({"errors":[{"code":"InternalError"}]})"));
        _rig->window().click(submit(page));
        QTRY_COMPARE(_rig->window().routesShowing<hv::ErrorDialog>(), 1);
        QVERIFY(page->findChild<QLabel *>(u"duplicatedGpsNumber"_s)->isHidden());
        _rig->navigator().close(_rig->window().top());
        QTRY_COMPARE(_rig->window().routesShowing<hv::ErrorDialog>(), 0);

        form().onUnnessesarryTextChanged();
        _rig->server.enqueue(ReplyScript::json(200, R"({"rendezvousPointId":9,"rendezvousPointName":"北広場"})"));
        _rig->window().click(submit(page));
        QCOMPARE(hv::test::awaitTask(std::move(*_closed)), std::optional<DialogActionType>(DialogActionType::add));
    }

    // A modify form opens not ready; the point's base, not among the offered ones, is appended last.
    void modifyAppendsAnUnofferedBase()
    {
        AddModifyRendezvousPointPage *page = open(std::make_shared<const RendezvousPoint>(
            RendezvousPoint{.rendezvousPointId = 4, .rendezvousPointName = u"河川敷"_s, .locationName = u"札幌"_s}));
        QCOMPARE(page->findChild<QLabel *>(u"title"_s)->text(), u"RPを編集"_s);
        QCOMPARE(submit(page)->text(), u"変更する"_s);
        QTRY_COMPARE(page->findChild<QLineEdit *>(u"rendezvousPointNameInput"_s)->text(), u"河川敷"_s);
        auto *bases = page->findChild<QComboBox *>(u"locationDropdown"_s);
        QCOMPARE(bases->currentText(), u"札幌"_s);
        form().onLocationChanged(base(7, u"函館"_s));
        QCOMPARE(bases->count(), 3);
        QCOMPARE(bases->currentIndex(), 2);
        QVERIFY(!submit(page)->isEnabled());
    }
};

QTEST_MAIN(TestAddModifyRendezvousPointPage)
#include "tst_add_modify_rendezvous_point_page.moc"
