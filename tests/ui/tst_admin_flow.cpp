// One administration session through the whole program in this process against the development server: the
// system administrator signs in through the login form, reaches the management screens through the extended
// menu and the frame's menu, and registers a base, a group of it, an attribute on both and an account with
// that attribute; the account signs in with its password; the base cannot go while the attribute holds it;
// then everything goes again, in the order the server allows. The server's log holds each write with its
// status, in order, each followed by the fetch of its list.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "support/program_rig.h"
#include "ui/account_attribute/account_attribute_form_dialog.h"
#include "ui/common/kit/bound_dropdown.h"
#include "ui/location_group/location_group_form_dialog.h"

using namespace Qt::StringLiterals;
using hv::test::ProgramRig;

namespace {

constexpr int kLimitMs = ProgramRig::kLimitMs;
const QString kBase = u"試験基地"_s;
const QString kGroup = u"試験グループ"_s;
const QString kUser = u"ops+1@demo"_s;
const QString kPassword = u"Ab1+%&=x"_s;

// The first cell of each list's rows.
const QString kBaseCell = u"locationName"_s;
const QString kGroupCell = u"locationGroupName"_s;
const QString kAttributeCell = u"name"_s;
const QString kUserCell = u"userId"_s;

} // namespace

class TestAdminFlow final : public QObject
{
    Q_OBJECT

private:
    std::optional<ProgramRig> _program;

    static void click(QWidget *button) { ProgramRig::click(button); }
    // Presses the row's "削除", then the dialog's confirmation; waits until the dialog has gone and the list,
    // fetched again, lacks the row.
    void deleteRow(const QString &cellKey, const QString &text, const QString &dialog, const QString &confirm)
    {
        _program->clickRowButton(cellKey, text, u"削除"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown(dialog), kLimitMs);
        ProgramRig::clickIn(_program->shown(dialog), confirm);
        QTRY_VERIFY_WITH_TIMEOUT(!_program->shown(dialog) && !_program->listShows(cellKey, text), kLimitMs);
    }

private slots:
    void init()
    {
        _program.emplace();
        QVERIFY(_program->started());
    }
    void cleanup() { _program.reset(); }

    void aBaseGroupAttributeAndAccountComeAndGo()
    {
        _program->signInAsTheAdministrator();
        const qsizetype from = _program->server().requests().size();

        _program->openFromExtendedMenu(u"拠点管理"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->listShows(kBaseCell, u"甲府市消防署"_s), kLimitMs);
        _program->registerBase(kBase, u"東京都"_s);

        // The group: both kinds, the new base.
        _program->openFromFrame(u"拠点グループ管理"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->listShows(kGroupCell, u"多摩地区"_s), kLimitMs);
        click(_program->shown<hv::ManagementListView>()->registerButton());
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown<hv::AddLocationGroupPage>(), kLimitMs);
        auto *group = _program->shown<hv::AddLocationGroupPage>();
        ProgramRig::type(group->findChild<QLineEdit *>(u"locationGroupFieldKey"_s), kGroup);
        for (QLabel *kind : group->findChildren<QLabel *>(u"addLocationGroupCheckBoxLabelKey"_s)) {
            QTest::mouseClick(kind, Qt::LeftButton);
        }
        ProgramRig::pick(group->picker()->box(), kBase);
        click(group->findChild<QAbstractButton *>(u"addLocationGroupButtonKey"_s));
        QTRY_VERIFY_WITH_TIMEOUT(
            !_program->shown<hv::AddLocationGroupPage>() && _program->listShows(kGroupCell, kGroup), kLimitMs);
        QCOMPARE(_program->cellOf(kGroupCell, kGroup, u"locationsName"_s), kBase);

        // The attribute: the new base, the new group in both boxes.
        _program->openFromFrame(u"アカウント属性管理"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->listShows(kAttributeCell, u"多摩本部"_s), kLimitMs);
        click(_program->shown<hv::ManagementListView>()->registerButton());
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown<hv::AddAccountAttributePage>(), kLimitMs);
        auto *attribute = _program->shown<hv::AddAccountAttributePage>();
        ProgramRig::pick(attribute->findChild<QComboBox *>(u"locationDropdownButton"_s), kBase);
        ProgramRig::pick(attribute->findChild<QComboBox *>(u"rpLocationGroupsDropdownButton"_s), kGroup);
        ProgramRig::pick(attribute->findChild<QComboBox *>(u"csLocationGroupsDropdownButton"_s), kGroup);
        click(attribute->findChild<QAbstractButton *>(u"applyButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(
            !_program->shown<hv::AddAccountAttributePage>() && _program->listShows(kAttributeCell, kBase), kLimitMs);
        QCOMPARE(_program->cellOf(kAttributeCell, kBase, u"rpGroup"_s), kGroup);
        QCOMPARE(_program->cellOf(kAttributeCell, kBase, u"csGroup"_s), kGroup);

        // The account: general, with the new attribute.
        _program->openFromFrame(u"アカウント管理"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->listShows(kUserCell, u"demo-admin"_s), kLimitMs);
        click(_program->shown<hv::ManagementListView>()->registerButton());
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown(u"addAccountPage"_s), kLimitMs);
        ProgramRig::type(_program->shown(u"userIdTextField"_s), kUser);
        ProgramRig::type(_program->shown(u"password1TextField"_s), kPassword);
        ProgramRig::type(_program->shown(u"password2TextField"_s), kPassword);
        ProgramRig::pick(_program->shown<QComboBox>(u"userRoleDropdownButton"_s), u"一般"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown<QComboBox>(u"accountAttributeDropdownButton"_s), kLimitMs);
        ProgramRig::pick(_program->shown<QComboBox>(u"accountAttributeDropdownButton"_s), kBase);
        click(_program->shown(u"addAccountPage"_s)->findChild<QAbstractButton *>(u"applyButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!_program->shown(u"addAccountPage"_s) && _program->listShows(kUserCell, kUser),
                                 kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(_program->cellOf(kUserCell, kUser, u"attributeName"_s), kBase, kLimitMs);
        QCOMPARE(_program->cellOf(kUserCell, kUser, u"role"_s), u"一般"_s);
        QVERIFY(_program->signsIn(kUser, kPassword));

        // The base is held by the attribute.
        _program->openFromFrame(u"拠点管理"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->listShows(kBaseCell, kBase), kLimitMs);
        _program->clickRowButton(kBaseCell, kBase, u"削除"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown(u"deleteLocationPage"_s), kLimitMs);
        ProgramRig::clickIn(_program->shown(u"deleteLocationPage"_s), u"deleteButtonKey"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown(u"deleteLocationErrorPage"_s), kLimitMs);
        QCOMPARE(_program->cellText(u"accountAttributeName"_s), kBase);
        ProgramRig::clickIn(_program->shown(u"deleteLocationErrorPage"_s), u"closeButtonKey"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!_program->shown(u"deleteLocationErrorPage"_s), kLimitMs);
        ProgramRig::clickIn(_program->shown(u"deleteLocationPage"_s), u"cancelButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!_program->shown(u"deleteLocationPage"_s), kLimitMs);

        // Everything goes, the holders first.
        _program->openFromFrame(u"アカウント管理"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->listShows(kUserCell, kUser), kLimitMs);
        deleteRow(kUserCell, kUser, u"deleteAccountPage"_s, u"applyButton"_s);
        _program->openFromFrame(u"アカウント属性管理"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->listShows(kAttributeCell, kBase), kLimitMs);
        deleteRow(kAttributeCell, kBase, u"DeleteAccountAttributePage"_s, u"deleteButton"_s);
        _program->openFromFrame(u"拠点グループ管理"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->listShows(kGroupCell, kGroup), kLimitMs);
        deleteRow(kGroupCell, kGroup, u"DeleteLocationGroupPage"_s, u"deleteLocationGroupButtonKey"_s);
        _program->openFromFrame(u"拠点管理"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->listShows(kBaseCell, kBase), kLimitMs);
        deleteRow(kBaseCell, kBase, u"deleteLocationPage"_s, u"deleteButtonKey"_s);
        QCOMPARE(_program->routes(), 1);

        // The writes and the token request in order, each write followed by the fetch of the list it changed
        // before the next one.
        struct Step {
            QString request;
            QString reload; // empty: the next write follows at once
        };
        const QString users = u"GET /account/api/heli/company/v1/users 200"_s;
        const QList<Step> steps{
            {u"POST /heli/api/v1/locations 200"_s, u"GET /heli/api/v1/locations 200"_s},
            {u"POST /heli/api/v1/location-groups 200"_s, u"GET /heli/api/v1/location-groups 200"_s},
            {u"POST /heli/api/v1/account-attributes 200"_s, u"GET /heli/api/v1/account-attributes 200"_s},
            {u"POST /account/api/heli/company/v1/user 200"_s, {}},
            {u"PUT /heli/api/v1/account/account-attributes 200"_s, users},
            {u"POST /connect/token/short 200"_s, {}},
            {u"DELETE /heli/api/v1/locations/%1 409"_s, u"GET /heli/api/v1/locations 200"_s},
            {u"DELETE /heli/api/v1/account/account-attributes/%2 200"_s, {}},
            {u"DELETE /account/api/heli/company/v1/user 200"_s, users},
            {u"DELETE /heli/api/v1/account-attributes/%3 200"_s, u"GET /heli/api/v1/account-attributes 200"_s},
            {u"DELETE /heli/api/v1/location-groups/%4 200"_s, u"GET /heli/api/v1/location-groups 200"_s},
            {u"DELETE /heli/api/v1/locations/%1 200"_s, u"GET /heli/api/v1/locations 200"_s}};
        const auto keep = [](const hv::dev::LoggedRequest &request) { return !request.path.startsWith("/_dev/"); };
        // The last row goes when its deletion answers; the reload that follows may still be on its way.
        const auto reloadedAfterLastWrite = [&] {
            const QStringList sent = _program->requests(from, keep);
            for (qsizetype i = sent.size() - 1; i >= 0 && sent.at(i).startsWith(u"GET "_s); --i) {
                if (sent.at(i) == steps.constLast().reload) {
                    return true;
                }
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reloadedAfterLastWrite(), kLimitMs);
        const QStringList log = _program->requests(from, keep);
        QList<qsizetype> writes; // where each write stands in the log
        for (qsizetype i = 0; i < log.size(); ++i) {
            if (!log.at(i).startsWith(u"GET "_s)) {
                writes << i;
            }
        }
        QCOMPARE(writes.size(), steps.size());
        // The ids the server gave, read back from the deletions.
        const auto lastSegment = [&](int step) {
            return log.at(writes.at(step)).section(u' ', 1, 1).section(u'/', -1);
        };
        const QString link = lastSegment(7);
        QVERIFY2(link == u"ops+1@demo"_s || link == u"ops+1%40demo"_s, qPrintable(link));
        for (qsizetype i = 0; i < steps.size(); ++i) {
            QString expected = steps.at(i).request;
            expected.replace(u"%1"_s, lastSegment(6))
                .replace(u"%2"_s, link)
                .replace(u"%3"_s, lastSegment(9))
                .replace(u"%4"_s, lastSegment(10));
            QCOMPARE(log.at(writes.at(i)), expected);
            const qsizetype next = i + 1 < writes.size() ? writes.at(i + 1) : log.size();
            const QStringList between = log.mid(writes.at(i) + 1, next - writes.at(i) - 1);
            QVERIFY2(steps.at(i).reload.isEmpty() || between.contains(steps.at(i).reload),
                     qPrintable(expected + u" is followed by "_s + between.join(u", "_s)));
        }
    }
};

QTEST_MAIN(TestAdminFlow)
#include "tst_admin_flow.moc"
