// The account form's rules without widgets: the password checks, the input filters, and the done rule with
// its messages, for registering and for changing an account.
#include <functional>
#include <memory>

#include <QTest>

#include "common/util/password_validator.h"
#include "state/form/text_controller.h"
#include "support/app_fixture.h"
#include "ui/account/account_form_notifier.h"
#include "ui/common/input_filters.h"

using namespace Qt::StringLiterals;
using hv::AccountAttribute;
using hv::AccountFormNotifier;
using hv::User;
using hv::UserRole;

namespace {

using Step = std::function<void(AccountFormNotifier &)>;

// The steps capture their arguments by value, because a row's list is built in doneRule_data and
// run later by doneRule, when the locals it was built from are gone.
Step userId(const QString &text)
{
    return [text](AccountFormNotifier &f) { f.userIdController()->setText(text); };
}
Step passwords(const QString &first, const QString &second)
{
    return [first, second](AccountFormNotifier &f) {
        f.passwordController()->setText(first);
        f.passwordConfirmController()->setText(second);
    };
}
Step role(UserRole role)
{
    return [role](AccountFormNotifier &f) { f.pickRole(role); };
}
Step attribute(qint64 id)
{
    return [id](AccountFormNotifier &f) {
        f.pickAttribute(AccountAttribute{.accountAttributeId = id, .accountAttributeName = u"A%1"_s.arg(id)});
    };
}
Step preselect()
{
    return [](AccountFormNotifier &f) {
        f.preselectRole();
        f.preselectAttribute();
    };
}
Step tapDone()
{
    // The returned record is dropped, as the rows look at what the call leaves behind in the form:
    // asking for a record also runs the password checks, sets their messages and can turn done
    // off. The form's own mode decides which of the two calls applies.
    return [](AccountFormNotifier &f) {
        if (f.editing()) {
            (void)f.editingAccountEntity();
        } else {
            (void)f.addAccountEntity();
        }
    };
}

std::shared_ptr<const User> account(const QString &roleCode, std::optional<qint64> attributeId)
{
    return std::make_shared<const User>(
        User{.userId = u"u1"_s,
             .companyId = u"demo"_s,
             .role = roleCode,
             .accountAttribute =
                 attributeId ? std::optional(AccountAttribute{.accountAttributeId = *attributeId}) : std::nullopt});
}

// "done", "off", plus "mismatch" and "classes" while their messages show.
QString look(const AccountFormNotifier &f)
{
    // The first word is present in each result and mismatch comes before classes, so a row can
    // compare one exact string, such as "off mismatch".
    QStringList parts{f.isDoneEnabled() ? u"done"_s : u"off"_s};
    if (f.showsPasswordMismatch()) {
        parts << u"mismatch"_s;
    }
    if (f.showsPasswordClassError()) {
        parts << u"classes"_s;
    }
    return parts.join(u' ');
}

} // namespace

// QTest::addColumn and QFETCH need these types known to Qt's meta-type system, and the macro has
// to stand at global scope, hence outside the namespace above and ahead of the class.
Q_DECLARE_METATYPE(std::shared_ptr<const User>)
Q_DECLARE_METATYPE(QList<Step>)

class TestAccountForm final : public QObject
{
    Q_OBJECT

private:
    // Optional, so that init can build a fixture for one run and cleanup can destroy it before the
    // next; with a data table that happens once per row.
    std::optional<hv::test::AppFixture> _app;

private slots:
    void init() { _app.emplace(); }
    void cleanup() { _app.reset(); }

    void allowList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("letters, digits, symbols") << u"Ab1!@#$%^&*()_+={}[]:;<>?,./"_s << true;
        QTest::newRow("curly quotes") << u"a\u201Cb\u2018c"_s << true;
        // Empty text has to pass, or the filter in allowList would put the old text back and the
        // box could not be cleared.
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("straight double quote") << u"a\"b"_s << false;
        QTest::newRow("straight single quote") << u"a'b"_s << false;
        QTest::newRow("hyphen") << u"a-b"_s << false;
        QTest::newRow("space") << u"a b"_s << false;
        QTest::newRow("backslash") << u"a\\b"_s << false;
        QTest::newRow("kana") << u"aあ"_s << false;
        QTest::newRow("closing curly quote") << u"a\u201Db"_s << false;
    }
    void allowList()
    {
        QFETCH(QString, text);
        QFETCH(bool, allowed);
        QCOMPARE(hv::PasswordValidator::isAllowedPassword(text), allowed);
        // The filter refuses the whole edit: the box keeps what it had.
        QCOMPARE(hv::InputFilters::password()(u"Ab1"_s, text), allowed ? text : u"Ab1"_s);
    }

    void characterClasses_data()
    {
        // Three of the four classes are enough: abcdefg1 has two and fails, abcdefg1! adds a
        // symbol and passes. The texts are at least 8 characters long, so length plays no part in
        // a failing row.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("passes");
        QTest::newRow("upper, lower, digit") << u"Abcdefg1"_s << true;
        QTest::newRow("lower, digit, symbol") << u"abcdefg1!"_s << true;
        QTest::newRow("upper, lower, symbol") << u"Abcdefg!"_s << true;
        QTest::newRow("curly quote as symbol") << u"abcdefg1\u2018"_s << true;
        QTest::newRow("lower and digits") << u"abcdefg1"_s << false;
        QTest::newRow("upper only") << u"ABCDEFGH"_s << false;
    }
    void characterClasses()
    {
        QFETCH(QString, text);
        QFETCH(bool, passes);
        QCOMPARE(hv::PasswordValidator::hasCharacterClasses(text), passes);
    }

    void userIdFilter_data()
    {
        // Both old and typed are whole box contents, not keystrokes: old is the text before the
        // edit and typed the text the edit would leave.
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Unlike the password filter, this one removes single characters and keeps the rest; here
        // the space and the slash go.
        QTest::newRow("drops what is not allowed") << QString() << u"a b/c+d@e"_s << u"abc+d@e"_s;
        QTest::newRow("keeps - . _") << QString() << u"A-9.z_"_s << u"A-9.z_"_s;
        QTest::newRow("drops kana") << u"ab"_s << u"abあ"_s << u"ab"_s;
        QTest::newRow("33rd character refused") << QString(32, u'a') << QString(33, u'a') << QString(32, u'a');
    }
    void userIdFilter()
    {
        QFETCH(QString, old);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(hv::InputFilters::userId()(old, typed), kept);
    }

    // Registering needs an ID, both passwords of 8, a role and, for general and cs, an attribute; editing
    // needs a change, or both passwords of 8 once one is typed or for a system administrator.
    void doneRule_data()
    {
        QTest::addColumn<std::shared_ptr<const User>>("editing");
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QString>("expected");
        // A null account puts the form into registering mode; the two accounts below put it into
        // editing mode.
        const std::shared_ptr<const User> adding;
        const auto general = account(u"heli_general"_s, 3);
        const auto admin = account(u"heli_system_admin"_s, std::nullopt);
        // Exactly 8 characters with upper case, lower case and a digit, so it meets the length
        // limit and the class check with nothing to spare.
        const QString pw = u"Abcdefg1"_s;
        QTest::newRow("add: complete") << adding
                                       << QList<Step>{userId(u"u"_s), passwords(pw, pw), role(UserRole::general),
                                                      attribute(1)}
                                       << u"done"_s;
        QTest::newRow("add: general without attribute")
            << adding << QList<Step>{userId(u"u"_s), passwords(pw, pw), role(UserRole::general)} << u"off"_s;
        QTest::newRow("add: emergency needs none")
            << adding << QList<Step>{userId(u"u"_s), passwords(pw, pw), role(UserRole::emergency)} << u"done"_s;
        QTest::newRow("add: no role") << adding << QList<Step>{userId(u"u"_s), passwords(pw, pw)} << u"off"_s;
        // With no role picked yet the attribute is accepted, and picking cs keeps it because cs
        // takes one too.
        QTest::newRow("add: attribute first stays")
            << adding << QList<Step>{attribute(1), userId(u"u"_s), passwords(pw, pw), role(UserRole::cs)} << u"done"_s;
        QTest::newRow("add: short re-entry")
            << adding << QList<Step>{userId(u"u"_s), passwords(pw, u"Abcdef1"_s), role(UserRole::emergency)}
            << u"off"_s;
        QTest::newRow("add: no ID") << adding << QList<Step>{passwords(pw, pw), role(UserRole::emergency)} << u"off"_s;
        QTest::newRow("edit: untouched") << general << QList<Step>{preselect()} << u"off"_s;
        // A pick counts as a change even when it picks the role the account has; the preselection
        // in the row before does not.
        QTest::newRow("edit: same role picked again")
            << general << QList<Step>{preselect(), role(UserRole::general)} << u"done"_s;
        QTest::newRow("edit: other attribute") << general << QList<Step>{preselect(), attribute(4)} << u"done"_s;
        QTest::newRow("edit: to cs") << general << QList<Step>{preselect(), role(UserRole::cs)} << u"done"_s;
        QTest::newRow("edit: to data admin")
            << general << QList<Step>{preselect(), role(UserRole::dataAdmin)} << u"done"_s;
        QTest::newRow("edit: short password")
            << general << QList<Step>{preselect(), passwords(u"Abc1"_s, u"Abc1"_s)} << u"off"_s;
        QTest::newRow("edit: new password") << general << QList<Step>{preselect(), passwords(pw, pw)} << u"done"_s;
        // Text in the second box alone does not bring in the length rule, so the changed role is
        // enough for done.
        QTest::newRow("edit: changed role, re-entry only")
            << general << QList<Step>{preselect(), role(UserRole::emergency), passwords(QString(), u"x"_s)}
            << u"done"_s;
        // The same steps plus the tap, which compares an empty first box with x and finds them
        // different.
        QTest::newRow("edit: the tap then shows the mismatch")
            << general << QList<Step>{preselect(), role(UserRole::emergency), passwords(QString(), u"x"_s), tapDone()}
            << u"off mismatch"_s;
        QTest::newRow("edit: administrator untouched") << admin << QList<Step>{preselect()} << u"off"_s;
        QTest::newRow("edit: administrator, one password")
            << admin << QList<Step>{preselect(), passwords(pw, QString())} << u"off"_s;
        QTest::newRow("edit: administrator, both") << admin << QList<Step>{preselect(), passwords(pw, pw)} << u"done"_s;
        QTest::newRow("edit: administrator's role stays")
            << admin << QList<Step>{preselect(), role(UserRole::general)} << u"off"_s;
        // Lower case and digit are two classes. The length rule is met, so it takes the tap to
        // find this out and turn done off.
        QTest::newRow("tap: classes fail") << adding
                                           << QList<Step>{userId(u"u"_s), passwords(u"abcdefg1"_s, u"abcdefg1"_s),
                                                          role(UserRole::emergency), tapDone()}
                                           << u"off classes"_s;
        QTest::newRow("tap: both fail shows the mismatch only")
            << adding
            << QList<Step>{userId(u"u"_s), passwords(u"abcdefg1"_s, u"abcdefg2"_s), role(UserRole::emergency),
                           tapDone()}
            << u"off mismatch"_s;
        // After the edit the boxes hold 8 and 9 characters that differ and still lack a class, yet
        // done is on: equality and classes are judged at the tap, and until then the lengths
        // decide.
        QTest::newRow("tap: a password edit hides the message")
            << adding
            << QList<Step>{userId(u"u"_s), passwords(u"abcdefg1"_s, u"abcdefg1"_s), role(UserRole::emergency),
                           tapDone(),
                           [](AccountFormNotifier &f) { f.passwordConfirmController()->setText(u"abcdefg12"_s); }}
            << u"done"_s;
        // The ID edit turns done back on after the failed tap, while the message stays because
        // neither password changed.
        QTest::newRow("tap: an ID edit keeps the message")
            << adding
            << QList<Step>{userId(u"u"_s), passwords(u"abcdefg1"_s, u"abcdefg2"_s), role(UserRole::emergency),
                           tapDone(), userId(u"v"_s)}
            << u"done mismatch"_s;
    }
    void doneRule()
    {
        QFETCH(std::shared_ptr<const User>, editing);
        QFETCH(QList<Step>, steps);
        QFETCH(QString, expected);
        AccountFormNotifier form(editing);
        for (const Step &step : steps) {
            step(form);
        }
        QCOMPARE(look(form), expected);
    }

    // A role without a link clears the attribute and closes its dropdown; registering, only once picked.
    void roleWithoutLinkClearsTheAttribute()
    {
        AccountFormNotifier form(nullptr);
        QVERIFY(!form.isAttributeDisabled());
        attribute(2)(form);
        role(UserRole::dataAdmin)(form);
        QVERIFY(!form.attribute());
        QVERIFY(form.isAttributeDisabled());
        // Picking again while the role takes no attribute must have no effect, or the form would
        // carry an attribute that its role cannot have.
        attribute(2)(form);
        QVERIFY(!form.attribute());
        role(UserRole::general)(form);
        QVERIFY(!form.isAttributeDisabled());

        AccountFormNotifier admin(account(u"heli_system_admin"_s, std::nullopt));
        // The system administrator role is offered when the edited account has it, and is missing
        // from the registering form's list below. The extra parentheses keep the commas in the
        // braces from splitting the macro's arguments.
        QCOMPARE(admin.roleItems(), (QList<UserRole>{UserRole::general, UserRole::cs, UserRole::dataAdmin,
                                                     UserRole::systemAdmin, UserRole::emergency}));
        preselect()(admin);
        QCOMPARE(admin.role(), std::optional(UserRole::systemAdmin));
        QVERIFY(admin.isAttributeDisabled());
        QCOMPARE(form.roleItems(),
                 (QList<UserRole>{UserRole::general, UserRole::cs, UserRole::dataAdmin, UserRole::emergency}));
    }

    // The records sent: the company of the signed-in user, the password as typed, the role's code.
    void entities()
    {
        AccountFormNotifier adding(nullptr);
        for (const Step &step :
             {userId(u"ops+1@demo"_s), passwords(u"Ab1+%&=x"_s, u"Ab1+%&=x"_s), role(UserRole::cs), attribute(7)}) {
            step(adding);
        }
        const auto added = adding.addAccountEntity();
        QVERIFY(added);
        QCOMPARE(added->companyId, QString()); // nobody signed in
        QCOMPARE(added->userId, u"ops+1@demo"_s);
        // The record holds the password unescaped: the + has not become a space and the % starts
        // no escape sequence.
        QCOMPARE(added->password, u"Ab1+%&=x"_s);
        QCOMPARE(added->role, u"heli_cs"_s);
        // The attribute is read from the form, since it travels in a link request apart from the
        // user record.
        QCOMPARE(adding.accountAttributeId(), std::optional<qint64>(7));

        AccountFormNotifier editing(account(u"heli_emergency"_s, std::nullopt));
        preselect()(editing);
        role(UserRole::general)(editing);
        // The call returns a record although general has no attribute yet; that lack is caught by
        // the done rule, not here.
        const auto changed = editing.editingAccountEntity();
        QVERIFY(changed);
        QCOMPARE(changed->userId, u"u1"_s);
        QCOMPARE(changed->password, QString());
        QCOMPARE(changed->role, u"heli_general"_s);
        QCOMPARE(editing.previousRole(), UserRole::emergency);
    }
};

// Starts a QCoreApplication, so nothing here may create a widget. The moc include below is needed
// because the Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(TestAccountForm)
#include "tst_account_form.moc"
