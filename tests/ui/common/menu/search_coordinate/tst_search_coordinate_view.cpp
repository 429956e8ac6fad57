#include <memory>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "model/entity/user.h"
#include "model/map/map_painter_information.h"
#include "state/provider_container.h"
#include "support/fake_clock.h"
#include "support/panel_dropdown_look.h"
#include "ui/common/menu/dms_field_box.h"
#include "ui/common/menu/search_coordinate/search_coordinate_notifier.h"
#include "ui/common/menu/search_coordinate/search_coordinate_view.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/map/lat_lon_pin_notifier.h"

using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<hv::User> userWithBase()
{
    auto base = std::make_shared<hv::Location>();
    base->latitudeDms = hv::DegMinSec{36, 10, 0.0};
    base->longitudeDms = hv::DegMinSec{140, 20, 0.0};
    auto user = std::make_shared<hv::User>();
    user->userId = u"u1"_s;
    user->accountAttribute = hv::AccountAttribute{};
    user->accountAttribute->location = base;
    return user;
}

// The view shown in a 400 px column over a replaced viewport, as the side panel shows it at 1920 x 1080.
struct ViewRig {
    ViewRig()
    {
        view = new hv::SearchCoordinateView(container, &window);
        window.resize(400, 1080);
        view->resize(368, 1000);
        window.show();
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    hv::DmsFieldBox *field(const QString &name) { return view->findChild<hv::DmsFieldBox *>(name); }
    QAbstractButton *button(const QString &name) { return view->findChild<QAbstractButton *>(name); }
    hv::SearchCoordinateNotifier &notifier() { return container.notifier(hv::searchCoordinateProvider); }
    QString text(hv::CoordinateField field) { return notifier().text(field); }
    void choose(const QString &name, const QString &item)
    {
        QComboBox *dropdown = field(name)->dropdown();
        emit dropdown->activated(dropdown->findText(item));
        settle();
    }

    hv::test::FakeClock clock;
    std::shared_ptr<hv::MapPainterInformation> viewport = std::make_shared<hv::MapPainterInformation>(34.0, 135.0);
    hv::ProviderContainer container{clock,
                                    {hv::mapPainterInformationProvider.overrideWithValue(viewport),
                                     hv::loginUserProvider.overrideWithValue(userWithBase())}};
    int pinStores = 0;
    hv::ProviderSubscription pins =
        container.listen(hv::latLonPinProvider, [this](const auto &, const auto &) { ++pinStores; });
    QWidget window;
    hv::SearchCoordinateView *view = nullptr;
};

} // namespace

class TestSearchCoordinateView : public QObject
{
    Q_OBJECT

private slots:
    // Shown: dropdowns of the padded ranges after an empty item, the base's degrees filled in; a search
    // through the dropdowns moves the map; "リセット" empties the entry and fills the degrees again.
    void dropdownsSearchAndReset()
    {
        ViewRig rig;
        QComboBox *latitude = rig.field(u"latitudeDegreeField"_s)->dropdown();
        QCOMPARE(latitude->count(), 28);
        QCOMPARE(latitude->itemText(0), QString());
        QCOMPARE(latitude->itemText(1), u"20"_s);
        QCOMPARE(latitude->itemText(27), u"46"_s);
        QComboBox *minute = rig.field(u"latitudeMinuteField"_s)->dropdown();
        QCOMPARE(minute->itemText(1), u"00"_s);
        QCOMPARE(minute->count(), 61);
        QCOMPARE(latitude->size(), QSize(96, 46));
        QVERIFY(minute->maxVisibleItems() < 60);
        QVERIFY(minute->maxVisibleItems() * minute->view()->sizeHintForRow(0) <= 600);
        QCOMPARE(latitude->currentText(), u"36"_s);
        QCOMPARE(rig.field(u"longitudeDegreeField"_s)->dropdown()->currentText(), u"140"_s);
        QCOMPARE(minute->currentIndex(), 0);

        rig.choose(u"latitudeDegreeField"_s, u"35"_s);
        rig.choose(u"latitudeMinuteField"_s, u"30"_s);
        rig.choose(u"longitudeDegreeField"_s, u"139"_s);
        QTest::mouseClick(rig.button(u"coordinateSearchButton"_s), Qt::LeftButton);
        rig.settle();
        QCOMPARE(rig.viewport->centerLat(), 35.5);
        QCOMPARE(rig.viewport->centerLon(), 139.0);
        QCOMPARE(rig.container.read(hv::searchedCoordinateLatitudeProvider), std::optional<double>(35.5));

        // An emptied degree stays empty once edited, and the search is withdrawn.
        rig.choose(u"latitudeDegreeField"_s, QString());
        QCOMPARE(rig.text(hv::CoordinateField::latitudeDegree), QString());
        QVERIFY(!rig.button(u"coordinateSearchButton"_s)->isEnabled());

        QTest::mouseClick(rig.button(u"coordinateResetButton"_s), Qt::LeftButton);
        rig.settle();
        QCOMPARE(rig.container.read(hv::searchedCoordinateLatitudeProvider), std::nullopt);
        QCOMPARE(latitude->currentText(), u"36"_s);
        QCOMPARE(minute->currentIndex(), 0);
        QCOMPARE(rig.text(hv::CoordinateField::latitudeMinute), QString());
        QCOMPARE(rig.text(hv::CoordinateField::longitudeDegree), u"140"_s);
        QVERIFY(rig.button(u"coordinateSearchButton"_s)->isEnabled());
    }

    // The six dropdowns draw as the side panel's other dropdowns: white, rounded, with the expand icon; in text mode
    // their text boxes are as white and rounded.
    void theDropdownsAreThePanels()
    {
        ViewRig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        const QList<hv::DmsFieldBox *> boxes = rig.view->findChildren<hv::DmsFieldBox *>();
        QCOMPARE(boxes.size(), 6);
        for (hv::DmsFieldBox *box : boxes) {
            const QString fault = hv::test::panelDropdownLookFault(box->dropdown());
            QVERIFY2(fault.isEmpty(), qPrintable(box->objectName() + u": "_s + fault));
        }
        QTest::mouseClick(rig.button(u"textEditModeSwitch"_s), Qt::LeftButton);
        rig.settle();
        for (hv::DmsFieldBox *box : boxes) {
            const QString fault = hv::test::panelInputLookFault(box->textBox());
            QVERIFY2(fault.isEmpty(), qPrintable(box->objectName() + u": "_s + fault));
        }
    }

    // After a pan a dropdown choice brings the map back to the searched point; the pan alone does not.
    void choiceRecentres()
    {
        ViewRig rig;
        rig.choose(u"latitudeDegreeField"_s, u"35"_s);
        QTest::mouseClick(rig.button(u"coordinateSearchButton"_s), Qt::LeftButton);
        rig.settle();
        QCOMPARE(rig.viewport->centerLat(), 35.0);
        rig.viewport->move(rig.viewport->scale(), 300.0, 100.0);
        rig.settle();
        QVERIFY(rig.viewport->centerLat() != 35.0);
        rig.choose(u"latitudeSecondField"_s, u"00"_s);
        QCOMPARE(rig.viewport->centerLat(), 35.0);
        QCOMPARE(rig.viewport->centerLon(), 140.0);
    }

    // Text mode: digits only; Tab pads and checks without marking the view edited (so an emptied degree is
    // filled again), a tap marks it (so it stays empty); back in dropdowns an unpadded "5" selects nothing.
    void textMode()
    {
        ViewRig rig;
        QTest::mouseClick(rig.button(u"textEditModeSwitch"_s), Qt::LeftButton);
        rig.settle();
        QVERIFY(rig.field(u"latitudeMinuteField"_s)->isTextEditMode());
        QLineEdit *minute = rig.field(u"latitudeMinuteField"_s)->textBox();
        QVERIFY(minute->isVisible());
        QCOMPARE(minute->height(), 42);

        minute->setFocus();
        QTest::keyClicks(minute, u"a5"_s);
        QCOMPARE(rig.text(hv::CoordinateField::latitudeMinute), u"5"_s);
        // A press outside a focused box checks the entry (the switch's included), so leave it by the keyboard.
        minute->clearFocus();
        QTest::mouseClick(rig.button(u"textEditModeSwitch"_s), Qt::LeftButton);
        rig.settle();
        QCOMPARE(rig.field(u"latitudeMinuteField"_s)->dropdown()->currentIndex(), -1);
        QTest::mouseClick(rig.button(u"textEditModeSwitch"_s), Qt::LeftButton);
        rig.settle();

        QLineEdit *degree = rig.field(u"latitudeDegreeField"_s)->textBox();
        degree->setFocus();
        degree->selectAll();
        QTest::keyClick(degree, Qt::Key_Backspace);
        QTest::keyClick(degree, Qt::Key_Tab);
        rig.settle();
        QCOMPARE(rig.text(hv::CoordinateField::latitudeMinute), u"05"_s);
        QCOMPARE(rig.text(hv::CoordinateField::latitudeDegree), u"36"_s);
        QVERIFY(!rig.container.read(hv::searchCoordinateViewFlagsProvider).isEdited);

        QTest::mouseClick(degree, Qt::LeftButton);
        degree->selectAll();
        QTest::keyClick(degree, Qt::Key_Backspace);
        QTest::keyClick(degree, Qt::Key_Tab);
        rig.settle();
        QCOMPARE(rig.text(hv::CoordinateField::latitudeDegree), QString());
        QCOMPARE(degree->text(), QString());
        QVERIFY(!rig.button(u"coordinateSearchButton"_s)->isEnabled());
    }

    // Tab and Shift+Tab check the entry wherever the focus is in the view: a box, the switch, the buttons.
    void tabAnywhereChecks_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("shift");
        QTest::newRow("box, Shift+Tab") << u"latitudeDegreeField"_s << true;
        QTest::newRow("switch, Tab") << u"textEditModeSwitch"_s << false;
        QTest::newRow("switch, Shift+Tab") << u"textEditModeSwitch"_s << true;
        QTest::newRow("リセット, Tab") << u"coordinateResetButton"_s << false;
        QTest::newRow("検索, Shift+Tab") << u"coordinateSearchButton"_s << true;
    }
    void tabAnywhereChecks()
    {
        QFETCH(QString, part);
        QFETCH(bool, shift);
        ViewRig rig;
        QTest::mouseClick(rig.button(u"textEditModeSwitch"_s), Qt::LeftButton);
        rig.settle();
        rig.notifier().editField(hv::CoordinateField::latitudeMinute, u"5"_s);
        hv::DmsFieldBox *box = rig.field(part);
        QWidget *target = box ? static_cast<QWidget *>(box->textBox()) : rig.view->findChild<QWidget *>(part);
        QVERIFY(target);
        // Shift+Tab arrives as Backtab with the shift key held.
        QTest::keyClick(target, shift ? Qt::Key_Backtab : Qt::Key_Tab, shift ? Qt::ShiftModifier : Qt::NoModifier);
        rig.settle();
        QCOMPARE(rig.text(hv::CoordinateField::latitudeMinute), u"05"_s);
        QVERIFY(!rig.container.read(hv::searchCoordinateViewFlagsProvider).isEdited);
    }

    // A press beside the focused box counts as a tap outside it: the entry is checked and the view edited.
    void pressBesideTheFocusedBox()
    {
        ViewRig rig;
        QVERIFY(QTest::qWaitForWindowActive(&rig.window));
        QTest::mouseClick(rig.button(u"textEditModeSwitch"_s), Qt::LeftButton);
        rig.settle();
        QLineEdit *second = rig.field(u"longitudeSecondField"_s)->textBox();
        second->setFocus();
        QTest::keyClicks(second, u"7"_s);
        QVERIFY(!rig.container.read(hv::searchCoordinateViewFlagsProvider).isEdited);
        QTest::mouseClick(rig.view, Qt::LeftButton, {}, QPoint(5, rig.view->height() - 5));
        QCOMPARE(rig.text(hv::CoordinateField::longitudeSecond), u"07"_s);
        QVERIFY(rig.container.read(hv::searchCoordinateViewFlagsProvider).isEdited);
        QVERIFY(!second->hasFocus());
    }

    // A new showing starts with dropdowns and the search offered; the entry is kept.
    void reopenedView()
    {
        ViewRig rig;
        QTest::mouseClick(rig.button(u"textEditModeSwitch"_s), Qt::LeftButton);
        rig.choose(u"longitudeDegreeField"_s, QString());
        QVERIFY(!rig.button(u"coordinateSearchButton"_s)->isEnabled());
        delete rig.view;
        rig.settle();
        QVERIFY(!rig.container.exists(hv::searchCoordinateViewFlagsProvider));
        rig.view = new hv::SearchCoordinateView(rig.container, &rig.window);
        rig.view->show();
        rig.settle();
        QVERIFY(!rig.field(u"latitudeDegreeField"_s)->isTextEditMode());
        QVERIFY(rig.button(u"coordinateSearchButton"_s)->isEnabled());
        QCOMPARE(rig.text(hv::CoordinateField::latitudeDegree), u"36"_s);
        QCOMPARE(rig.text(hv::CoordinateField::longitudeDegree), QString());
    }
};

QTEST_MAIN(TestSearchCoordinateView)
#include "tst_search_coordinate_view.moc"
