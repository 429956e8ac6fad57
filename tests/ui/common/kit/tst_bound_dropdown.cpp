#include <QAbstractItemModel>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

#include "platform/http/transport_error.h"
#include "state/provider.h"
#include "support/fake_clock.h"
#include "support/navigator_window.h"
#include "ui/common/kit/bound_dropdown.h"
#include "ui/common/kit/error_dialog.h"

using namespace Qt::StringLiterals;
using hv::BoundDropdown;
using hv::test::NavigatorWindow;
using Value = hv::AsyncValue<QStringList>;

namespace {

inline constexpr hv::StateProvider<Value> namesProvider{[](hv::Ref) { return Value(); }};

std::optional<std::chrono::milliseconds> noRetry(int, const std::exception_ptr &)
{
    return std::nullopt;
}

// The page the dropdown shows: l the spinner, f the empty place of a failure, c the box.
QChar page(const BoundDropdown &dropdown)
{
    if (dropdown.findChild<QWidget *>(u"namesLoading"_s)->isVisible()) {
        return u'l';
    }
    if (dropdown.findChild<QWidget *>(u"namesEmpty"_s)->isVisible()) {
        return u'f';
    }
    return dropdown.box()->isVisible() ? u'c' : u'?';
}

} // namespace

class TestBoundDropdown final : public QObject
{
    Q_OBJECT

private slots:
    // Steps: L a load, F a failure, D a value, N the owner offers another list (the box stays), Y it offers the bound
    // list again. `pages` has one letter per step; every page takes the box's place.
    void pagesFollowTheValue_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("pages");
        QTest::addColumn<int>("dialogs");

        QTest::newRow("load, value, reload") << u"LDLD"_s << u"lclc"_s << 0;
        QTest::newRow("a failure leaves an empty place and asks once") << u"LFLF"_s << u"lflf"_s << 1;
        QTest::newRow("another list keeps the box") << u"LNFDLY"_s << u"lccccl"_s << 0;
        QTest::newRow("following again shows the failure") << u"NLFY"_s << u"cccf"_s << 1;
    }
    void pagesFollowTheValue()
    {
        QFETCH(QString, steps);
        QFETCH(QString, pages);
        QFETCH(int, dialogs);

        hv::test::FakeClock clock;
        hv::ProviderContainer container(clock, {}, &noRetry);
        NavigatorWindow window;
        QVERIFY(window.isActive());
        auto *dropdown = new BoundDropdown(u"names"_s, u"選択してください"_s);
        dropdown->bind(container, namesProvider,
                       [dropdown](const QStringList &names) { dropdown->setItems(names, 0); });
        window.navigator().open(dropdown, hv::RouteOptions::page());
        const int height = dropdown->box()->height();

        Value current;
        QString seen;
        for (const QChar step : steps) {
            switch (step.unicode()) {
            case 'L':
                container.set(namesProvider, current = Value());
                break;
            case 'F':
                container.set(namesProvider, current = current.failed(std::make_exception_ptr(
                                                 hv::TransportError(hv::TransportErrorKind::connectionError))));
                break;
            case 'D':
                container.set(namesProvider, current = Value::data({u"A"_s, u"B"_s}));
                break;
            default:
                dropdown->followBinding(step == u'Y');
                break;
            }
            QCoreApplication::processEvents();
            seen += page(*dropdown);
            QCOMPARE(dropdown->height(), height);
        }
        QCOMPARE(seen, pages);
        QCOMPARE(window.routesShowing<hv::ErrorDialog>(), dialogs);
    }

    // Only the user's picks are told, also of the item shown; a refill is silent, and an equal list is kept as it
    // is (an open list stays open on a refill of the same texts).
    void onlyPicksAreTold()
    {
        hv::test::FakeClock clock;
        hv::ProviderContainer container(clock, {}, &noRetry);
        container.set(namesProvider, Value::data({u"A"_s, u"B"_s}));
        BoundDropdown dropdown(u"names"_s, u"選択してください"_s);
        QSignalSpy picked(&dropdown, &BoundDropdown::picked);
        QSignalSpy listShown(&dropdown, &BoundDropdown::listShown);
        dropdown.bind(container, namesProvider, [&dropdown](const QStringList &names) { dropdown.setItems(names, 1); });
        QSignalSpy reset(dropdown.box()->model(), &QAbstractItemModel::rowsRemoved);
        QVERIFY(dropdown.showsList());
        QCOMPARE(dropdown.box()->currentText(), u"B"_s);

        dropdown.setItems({u"A"_s, u"B"_s}, -1);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(dropdown.box()->currentIndex(), -1);
        QCOMPARE(dropdown.box()->placeholderText(), u"選択してください"_s);
        dropdown.setItems({u"C"_s}, 0);
        QCOMPARE(dropdown.box()->currentText(), u"C"_s);
        QCOMPARE(picked.size(), 0);
        QCOMPARE(listShown.size(), 1);

        emit dropdown.box()->activated(0);
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked.at(0).at(0).toInt(), 0);
    }
};

QTEST_MAIN(TestBoundDropdown)
#include "tst_bound_dropdown.moc"
