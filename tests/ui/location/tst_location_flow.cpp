// The whole program in this process against the development server, signed in as the system administrator:
// the extended menu leads to the base list, where a base is registered, changed and deleted through the
// widgets, and base 1 is refused; a 401 to the list's request ends the session on the login screen.
#include <algorithm>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "support/program_rig.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit/management_list_view.h"
#include "ui/common/menu/main_menu_item.h"

using namespace Qt::StringLiterals;
using hv::test::ProgramRig;

namespace {

constexpr int kLimitMs = ProgramRig::kLimitMs;
// Used as a prefix, so it covers the list itself as well as the path of a single base, such as the
// one ending in /7.
const QByteArray kLocations = "/heli/api/v1/locations";

} // namespace

class TestLocationFlow final : public QObject
{
    Q_OBJECT

private:
    // Rebuilt for each test function, so neither the server's data nor a session is carried over
    // from one test to the next.
    std::optional<ProgramRig> _program;

    QWidget *shown(const QString &name) const { return _program->shown(name); }
    // With no name given, the widget is looked up by its type alone, as for the list view.
    template <class T>
    T *shownOf(const QString &name = {}) const
    {
        return _program->shown<T>(name);
    }
    hv::Navigator *navigator() const { return _program->navigator(); }
    static void type(QWidget *edit, const QString &text) { ProgramRig::type(edit, text); }
    static void click(QWidget *button) { ProgramRig::click(button); }
    static void clickIn(QWidget *inside, const QString &name) { ProgramRig::clickIn(inside, name); }
    // A row is found by the text in its name column and not by its index, so the order of the rows
    // doesn't matter here.
    void clickRowButton(const QString &name, const QString &label) const
    {
        _program->clickRowButton(u"locationName"_s, name, label);
    }
    bool hasRowButton(const QString &name, const QString &label) const
    {
        return _program->hasRowButton(u"locationName"_s, name, label);
    }
    QString cellText(const QString &name) const { return _program->cellText(name); }
    bool listShows(const QString &name) const { return _program->listShows(u"locationName"_s, name); }

    // "METHOD path status" of the base requests since `from`.
    QStringList baseRequests(qsizetype from) const
    {
        // `from` is the number of requests logged at an earlier moment; what came before, such as
        // the sign-in and the first load, is left out.
        return _program->requests(
            from, [](const hv::dev::LoggedRequest &request) { return request.path.startsWith(kLocations); });
    }

private slots:
    void init()
    {
        _program.emplace();
        // If the program didn't start, init() fails and Qt Test skips the test function instead of
        // letting it run into its timeouts.
        QVERIFY(_program->started());
    }

    void cleanup() { _program.reset(); }

    // One long test, because its steps build on each other: the base registered first is the one
    // changed and deleted later, and the request log is compared as a whole at the end.
    void aBaseIsRegisteredChangedRefusedAndDeleted()
    {
        _program->signInAsTheAdministrator();
        _program->openFromExtendedMenu(u"拠点管理"_s);
        // The list has to be on screen before requests are counted. Its first GET is then already
        // logged and stays out of the comparison below.
        QTRY_VERIFY_WITH_TIMEOUT(listShows(u"甲府市消防署"_s), kLimitMs);
        QCOMPARE(navigator()->stack().routes().size(), 1);
        const auto items = _program->window().findChildren<hv::MainMenuItem *>();
        // The menu has several items of this class; one of them has to be visible, marked as
        // current and carry the page's label.
        QVERIFY(std::any_of(items.cbegin(), items.cend(), [](const hv::MainMenuItem *item) {
            return item->isVisible() && item->isCurrent() && item->text() == u"拠点管理"_s;
        }));
        const qsizetype from = _program->server().requests().size();

        // Register.
        _program->registerBase(u"新宿臨時拠点"_s, u"東京都"_s);
        QCOMPARE(navigator()->stack().routes().size(), 1);
        // The new base comes last in the list. The index is kept and used again after the change,
        // which must not move the row.
        const int row = shownOf<hv::ManagementListView>()->rowCount() - 1;
        QCOMPARE(_program->listCell(u"prefectureName"_s, row), u"東京都"_s);
        QCOMPARE(_program->listCell(u"latitudeDmslongitudeDms"_s, row), u"35度41分22秒\n139度42分01秒"_s);

        // Change it.
        clickRowButton(u"新宿臨時拠点"_s, u"編集"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"addModifyLocationPage"_s), kLimitMs);
        // 130 is the speed the base was registered with. The 5 typed behind it gives the 1305
        // expected in the list.
        QCOMPARE(qobject_cast<QLineEdit *>(shown(u"flightSpeedInput"_s))->text(), u"130"_s);
        type(shown(u"flightSpeedInput"_s), u"5"_s);
        clickIn(shown(u"addModifyLocationPage"_s), u"doneButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"addModifyLocationPage"_s), kLimitMs);
        // The form closes before the reloaded list is there, so the cell is polled.
        QTRY_COMPARE_WITH_TIMEOUT(_program->listCell(u"flightSpeed"_s, row), u"1305"_s, kLimitMs);

        // Base 1 is the base of an account attribute.
        clickRowButton(u"八王子市消防署"_s, u"削除"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"deleteLocationPage"_s), kLimitMs);
        clickIn(shown(u"deleteLocationPage"_s), u"deleteButtonKey"_s);
        // The server answers this deletion with 409. The error dialog opens over the deletion
        // page, so the two are closed one after the other, the upper one first.
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"deleteLocationErrorPage"_s), kLimitMs);
        QCOMPARE(cellText(u"accountAttributeName"_s), u"多摩本部"_s);
        clickIn(shown(u"deleteLocationErrorPage"_s), u"closeButtonKey"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"deleteLocationErrorPage"_s), kLimitMs);
        clickIn(shown(u"deleteLocationPage"_s), u"cancelButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"deleteLocationPage"_s), kLimitMs);

        // Delete the new base.
        QTRY_VERIFY_WITH_TIMEOUT(hasRowButton(u"新宿臨時拠点"_s, u"削除"_s), kLimitMs);
        clickRowButton(u"新宿臨時拠点"_s, u"削除"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"deleteLocationPage"_s), kLimitMs);
        clickIn(shown(u"deleteLocationPage"_s), u"deleteButtonKey"_s);
        // Both have to hold at once: the page has closed and the reloaded list no longer has the
        // base.
        QTRY_VERIFY_WITH_TIMEOUT(!shown(u"deleteLocationPage"_s) && !listShows(u"新宿臨時拠点"_s), kLimitMs);
        // Waits for the last GET to be logged, since comparing too early would find seven entries.
        QTRY_COMPARE_WITH_TIMEOUT(baseRequests(from).size(), 8, kLimitMs);
        // Four steps, each a change followed by a reload. The GET after the 409 comes from closing
        // the refused deletion page. The new base has the id 7, and the path of its DELETE depends
        // on that.
        QCOMPARE(baseRequests(from),
                 (QStringList{u"POST /heli/api/v1/locations 200"_s, u"GET /heli/api/v1/locations 200"_s,
                              u"PATCH /heli/api/v1/locations 200"_s, u"GET /heli/api/v1/locations 200"_s,
                              u"DELETE /heli/api/v1/locations/1 409"_s, u"GET /heli/api/v1/locations 200"_s,
                              u"DELETE /heli/api/v1/locations/7 200"_s, u"GET /heli/api/v1/locations 200"_s}));
        QCOMPARE(navigator()->stack().routes().size(), 1);
    }

    void aRefusedTokenOnTheListLeadsToTheLoginScreen()
    {
        _program->signInAsTheAdministrator();
        // Added after the sign-in and before the page opens, so it meets the list's first GET. It
        // applies once; later requests are answered normally.
        hv::dev::FaultRule rule;
        rule.method = "GET";
        rule.pathPrefix = kLocations;
        rule.status = 401;
        rule.times = 1;
        _program->server().faults().add(rule);
        _program->openFromExtendedMenu(u"拠点管理"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"loginPage"_s), kLimitMs);
        // The login screen has to replace the page and not lie on top of it, so one route is left.
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->stack().routes().size(), 1, kLimitMs);
        QVERIFY(!shown(u"locationPage"_s));
        // A 401 ends the session without the retry dialog that other failed loads of the list
        // bring up.
        QVERIFY(!shown(u"errorDialog"_s));
    }
};

QTEST_MAIN(TestLocationFlow)
#include "tst_location_flow.moc"
