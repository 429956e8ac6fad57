// The rendezvous-point form's choice fields: the city order and labels, the date picker's range, the kind's
// note and a status the field does not offer.
#include <memory>
#include <optional>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/constant/rendezvous_point_bubble_background_color.h"
#include "model/entity/auth.h"
#include "state/shared_preference.h"
#include "support/await_task.h"
#include "support/scripted_server_rig.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/navigator.h"
#include "ui/rendezvous_point/editing_rendezvous_point_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_register_date_field.h"
#include "ui/rendezvous_point/rendezvous_point_select_fields.h"

using namespace Qt::StringLiterals;
using hv::City;

namespace {

// What the user does on the picker's opened day before OK.
enum class DayGesture { none, click, enter };

std::shared_ptr<City> city(const QString &code, const QString &name, std::optional<QString> ruby)
{
    return std::make_shared<City>(
        City{.cityCode = code, .prefectureCode = u"01"_s, .cityName = name, .cityNameRuby = std::move(ruby)});
}

// Signs in as a data administrator; the form's state lives while the subscription returned does.
[[nodiscard]] hv::ProviderSubscription signInToTheForm(hv::test::ScriptedServerRig &rig)
{
    hv::test::awaitTask(hv::SharedPreference::login(hv::Auth{.role = u"heli_data_admin"_s}));
    return rig.container().listen(hv::editingRendezvousPointProvider, [](const auto &, const auto &) {});
}

// A page of the date field alone, shown; nullptr when it never showed.
QWidget *showDateField(hv::test::ScriptedServerRig &rig)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new hv::SelectRegisterDateField(rig.container()));
    rig.navigator().open(page, hv::RouteOptions::page());
    return QTest::qWaitForWindowExposed(page) ? page : nullptr;
}

// Clicks the field's date button and waits for the picker on top of the window; nullptr when it does not come.
QWidget *openPicker(hv::test::ScriptedServerRig &rig, QWidget *page)
{
    rig.window().click(page->findChild<QPushButton *>(u"registerDateButton"_s));
    QWidget *picker = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] { return (picker = rig.window().top()) && picker->objectName() == u"registerDatePicker"_s; });
    return shown ? picker : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(DayGesture)

class TestRendezvousPointSelectFields final : public QObject
{
    Q_OBJECT

private slots:
    // By reading in code units (あ before い), then by code; no reading sorts first, by code.
    void citiesByReadingThenCode()
    {
        const QList<std::shared_ptr<City>> sorted =
            hv::sortedCities({city(u"3"_s, u"い市"_s, u"い"_s), city(u"9"_s, u"無名"_s, std::nullopt),
                              city(u"2"_s, u"あ市"_s, u"あ"_s), city(u"1"_s, u"無二"_s, u""_s)});
        QStringList labels;
        for (const auto &c : sorted) {
            labels << hv::cityLabel(*c);
        }
        QCOMPARE(labels, (QStringList{u"無二"_s, u"無名"_s, u"あ市 （あ）"_s, u"い市 （い）"_s}));
    }

    void pickerRangeSpansThreeYears_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::newRow("15 May 2025") << QDateTime(QDate(2025, 5, 15), QTime(12, 0));
        QTest::newRow("New Year's Eve, late") << QDateTime(QDate(2025, 12, 31), QTime(23, 59));
    }

    void pickerRangeSpansThreeYears()
    {
        QFETCH(QDateTime, now);
        const auto range = hv::registerDateRange(now);
        QCOMPARE(range.first, QDate(2024, 1, 1));
        QCOMPARE(range.second, QDate(2026, 12, 31));
    }

    // The date button pushes the picker as a route, over the range of the container's clock: on 15 May 2025
    // 2024-01-01 to 2026-12-31. It opens on the shown date (the nearest end for one outside the range); OK
    // stores the picked day at local midnight, a cancel changes nothing.
    void thePickerIsARouteOverTheClocksRange()
    {
        hv::installAppLookAndFeel(*qApp);
        hv::test::ScriptedServerRig rig({}, QDateTime(QDate(2025, 5, 15), QTime(12, 0)));
        const hv::ProviderSubscription keep = signInToTheForm(rig);
        auto &form = rig.container().notifier(hv::editingRendezvousPointProvider);
        QWidget *page = showDateField(rig);
        QVERIFY(page);
        auto *button = page->findChild<QPushButton *>(u"registerDateButton"_s);
        QCOMPARE(button->text(), u"2025/05/15"_s);

        const auto openCalendar = [&]() -> QCalendarWidget * {
            QWidget *picker = openPicker(rig, page);
            return picker ? picker->findChild<QCalendarWidget *>(u"registerDateCalendar"_s) : nullptr;
        };
        QCalendarWidget *calendar = openCalendar();
        QVERIFY(calendar);
        QCOMPARE(calendar->minimumDate(), QDate(2024, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate(2026, 12, 31));
        QCOMPARE(calendar->selectedDate(), QDate(2025, 5, 15));
        calendar->setSelectedDate(QDate(2024, 2, 3));
        rig.window().click(rig.window().top()->findChild<QWidget *>(u"okButton"_s));
        QTRY_COMPARE(form.state().registerDate, std::optional<QDateTime>(QDate(2024, 2, 3).startOfDay()));
        QTRY_COMPARE(button->text(), u"2024/02/03"_s);

        form.onRegisterDateChanged(QDate(2020, 6, 1).startOfDay());
        calendar = openCalendar();
        QVERIFY(calendar);
        QCOMPARE(calendar->selectedDate(), QDate(2024, 1, 1));
        rig.window().click(rig.window().top()->findChild<QWidget *>(u"cancelButton"_s));
        QTRY_COMPARE(rig.window().top(), page);
        QCOMPARE(form.state().registerDate, std::optional<QDateTime>(QDate(2020, 6, 1).startOfDay()));
        QCOMPARE(button->text(), u"2020/06/01"_s);
    }

    // As the picker opens, "OK" holds the focus and shows it, so Enter pressing it is no surprise; Tab moves the
    // mark on to the next button.
    void thePickerShowsWhichButtonHoldsTheFocus()
    {
        hv::installAppLookAndFeel(*qApp);
        hv::test::ScriptedServerRig rig({}, QDateTime(QDate(2025, 5, 15), QTime(12, 0)));
        const hv::ProviderSubscription keep = signInToTheForm(rig);
        QWidget *page = showDateField(rig);
        QVERIFY(page);
        QWidget *picker = openPicker(rig, page);
        QVERIFY(picker);
        auto *ok = picker->findChild<QWidget *>(u"okButton"_s);
        auto *cancel = picker->findChild<QWidget *>(u"cancelButton"_s);
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        QTRY_COMPARE(QApplication::focusWidget(), ok);
        const QImage okFocused = ok->grab().toImage();
        const QImage cancelPlain = cancel->grab().toImage();
        // Backwards from "OK" the next in the chain is "キャンセル".
        rig.window().press(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), cancel);
        QVERIFY2(ok->grab().toImage() != okFocused, "OK looked the same with and without the focus");
        QVERIFY2(cancel->grab().toImage() != cancelPlain, "キャンセル looked the same with and without the focus");
    }

    // A stored date that carries a zone opens the picker on the day the button shows, in both test zones.
    void thePickerOpensOnTheShownDayOfAZonedDate_data()
    {
        QTest::addColumn<QDateTime>("stored");
        QTest::newRow("UTC, late") << QDateTime(QDate(2025, 3, 10), QTime(23, 0), Qt::UTC);
        QTest::newRow("+09:00, early") << QDateTime(QDate(2025, 3, 10), QTime(1, 0), Qt::OffsetFromUTC, 9 * 3600);
    }
    void thePickerOpensOnTheShownDayOfAZonedDate()
    {
        QFETCH(QDateTime, stored);
        hv::installAppLookAndFeel(*qApp);
        hv::test::ScriptedServerRig rig({}, QDateTime(QDate(2025, 5, 15), QTime(12, 0)));
        const hv::ProviderSubscription keep = signInToTheForm(rig);
        rig.container().notifier(hv::editingRendezvousPointProvider).onRegisterDateChanged(stored);
        QWidget *page = showDateField(rig);
        QVERIFY(page);
        auto *button = page->findChild<QPushButton *>(u"registerDateButton"_s);
        QCOMPARE(button->text(), u"2025/03/10"_s);
        QWidget *picker = openPicker(rig, page);
        QVERIFY(picker);
        QCOMPARE(picker->findChild<QCalendarWidget *>(u"registerDateCalendar"_s)->selectedDate(), QDate(2025, 3, 10));
    }

    // The picker opens on the held date, highlighted and selected, in the Japanese calendar's names and week order
    // without week numbers, also in a window made before the program's locale was set (as the runner's is). OK
    // without a pick stores the held day; for a held date outside the range it keeps the held date as it is. A
    // click or Enter on the day it opened on picks that day.
    void thePickerShowsTheHeldDateInJapanese_data()
    {
        QTest::addColumn<QDateTime>("held");
        QTest::addColumn<QDate>("selected");
        QTest::addColumn<QString>("month");
        QTest::addColumn<DayGesture>("gesture");
        QTest::addColumn<QDateTime>("afterOk");
        const QDateTime inRange = QDate(2026, 12, 10).startOfDay();
        const QDateTime early = QDateTime(QDate(2020, 6, 1), QTime(9, 30));
        const DayGesture none = DayGesture::none;
        QTest::newRow("none: today") << QDateTime() << QDate(2026, 12, 17) << u"12月"_s << none
                                     << QDate(2026, 12, 17).startOfDay();
        QTest::newRow("in the range") << inRange << QDate(2026, 12, 10) << u"12月"_s << none << inRange;
        QTest::newRow("first day") << QDate(2025, 1, 1).startOfDay() << QDate(2025, 1, 1) << u"1月"_s << none
                                   << QDate(2025, 1, 1).startOfDay();
        QTest::newRow("before the range") << early << QDate(2025, 1, 1) << u"1月"_s << none << early;
        QTest::newRow("held before the range, the opened day clicked, OK")
            << early << QDate(2025, 1, 1) << u"1月"_s << DayGesture::click << QDate(2025, 1, 1).startOfDay();
        QTest::newRow("held before the range, Enter on the opened day, OK")
            << early << QDate(2025, 1, 1) << u"1月"_s << DayGesture::enter << QDate(2025, 1, 1).startOfDay();
        QTest::newRow("after the range") << QDate(2028, 3, 3).startOfDay() << QDate(2027, 12, 31) << u"12月"_s << none
                                         << QDate(2028, 3, 3).startOfDay();
    }
    void thePickerShowsTheHeldDateInJapanese()
    {
        QFETCH(QDateTime, held);
        QFETCH(QDate, selected);
        QFETCH(QString, month);
        QFETCH(DayGesture, gesture);
        QFETCH(QDateTime, afterOk);
        hv::installAppLookAndFeel(*qApp);
        const QLocale japanese;
        QLocale::setDefault(QLocale::c());
        hv::test::ScriptedServerRig rig({}, QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
        QLocale::setDefault(japanese);
        const hv::ProviderSubscription keep = signInToTheForm(rig);
        auto &form = rig.container().notifier(hv::editingRendezvousPointProvider);
        if (held.isValid()) {
            form.onRegisterDateChanged(held);
        }
        QWidget *page = showDateField(rig);
        QVERIFY(page);
        QWidget *picker = openPicker(rig, page);
        QVERIFY(picker);
        auto *calendar = picker->findChild<QCalendarWidget *>(u"registerDateCalendar"_s);
        QCOMPARE(calendar->selectedDate(), selected);
        auto *cells = calendar->findChild<QTableView *>(u"qt_calendar_calendarview"_s);
        const QModelIndexList marked = cells->selectionModel()->selectedIndexes();
        QCOMPARE(marked.size(), 1);
        QCOMPARE(marked.first().data().toInt(), selected.day());
        QCOMPARE(calendar->locale().language(), QLocale::Japanese);
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Sunday);
        QCOMPARE(cells->model()->index(0, 0).data().toString(), u"日"_s);
        QCOMPARE(calendar->verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
        QCOMPARE(calendar->findChild<QToolButton *>(u"qt_calendar_monthbutton"_s)->text(), month);

        if (gesture == DayGesture::click) {
            rig.window().click(cells->viewport()->mapTo(&rig.navigator(), cells->visualRect(marked.first()).center()));
        } else if (gesture == DayGesture::enter) {
            cells->setFocus();
            QTRY_VERIFY(cells->hasFocus());
            rig.window().press(Qt::Key_Return);
        }
        QCOMPARE(rig.window().top(), picker);
        QCOMPARE(calendar->selectedDate(), selected);
        rig.window().click(picker->findChild<QWidget *>(u"okButton"_s));
        QTRY_COMPARE(rig.window().top(), page);
        QCOMPARE(form.state().registerDate, std::optional<QDateTime>(afterOk));
    }

    // The open colour list shows each colour's swatch in its row, beside the name.
    void theOpenColourListPaintsTheSwatches()
    {
        hv::installAppLookAndFeel(*qApp);
        hv::test::ScriptedServerRig rig;
        const hv::ProviderSubscription keep = signInToTheForm(rig);
        std::unique_ptr<QWidget> field(hv::selectBubbleBackgroundColorField(rig.container()));
        field->resize(300, field->sizeHint().height());
        field->show();
        QVERIFY(QTest::qWaitForWindowExposed(field.get()));
        auto *box = field->findChild<QComboBox *>(u"bubbleBackgroundColorDropdown"_s);
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        const QImage list = box->view()->viewport()->grab().toImage();
        const qreal ratio = list.devicePixelRatio();
        using C = hv::RendezvousPointBubbleBackgroundColor;
        for (const C colour : {C::red, C::yellowGreen, C::blue, C::redPurple}) {
            const int row = static_cast<int>(colour);
            const QRect rect = box->view()->visualRect(box->model()->index(row, 0));
            int swatch = 0;
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    swatch += list.pixel(qRound(x * ratio), qRound(y * ratio)) == hv::color(colour) ? 1 : 0;
                }
            }
            QVERIFY2(swatch > 20, qPrintable(hv::label(colour).toString()));
        }
        box->hidePopup();
    }

    // The kind's note shows while none, also after choosing the empty item; a disabled status shows nothing and
    // stays disabled.
    void kindNoteAndDisabledStatus()
    {
        hv::installAppLookAndFeel(*qApp);
        hv::test::ScriptedServerRig rig;
        const hv::ProviderSubscription keep = signInToTheForm(rig);
        auto &form = rig.container().notifier(hv::editingRendezvousPointProvider);
        std::unique_ptr<QWidget> type(hv::selectTypeField(rig.container()));
        std::unique_ptr<QWidget> status(hv::selectStatusField(rig.container()));
        type->show();
        auto *note = type->findChild<QLabel *>(u"typeNote"_s);
        QVERIFY(note->isVisible());
        form.onTypeChanged(hv::RendezvousPointType::hospital);
        QVERIFY(!note->isVisible());
        form.onTypeChanged(hv::RendezvousPointType::none);
        QVERIFY(note->isVisible());

        auto *statusBox = status->findChild<QComboBox *>(u"statusDropdown"_s);
        QCOMPARE(statusBox->count(), 2);
        form.onStatusChanged(hv::RendezvousPointStatus::disabled);
        QCOMPARE(statusBox->currentIndex(), -1);
        QCOMPARE(form.state().rendezvousPointStatus, hv::RendezvousPointStatus::disabled);
    }
};

QTEST_MAIN(TestRendezvousPointSelectFields)
#include "tst_rendezvous_point_select_fields.moc"
