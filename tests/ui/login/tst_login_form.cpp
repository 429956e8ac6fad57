/*
 * Drives the login form on its own, without the page or the notifier behind it: how much text its
 * three inputs take, and where the focus lands after a rejected login. init opens a fresh form as
 * a page in a test window, and the tests reach its inputs by object name. Each test body runs once
 * per row of the _data method with the same name. The limit counts code points, so an astral
 * character counts once although it fills two UTF-16 units of a QString.
 */
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "support/navigator_window.h"
#include "ui/common/kit/code_point_limit_validator.h"
#include "ui/common/kit/full_screen_progress_indicator.h"
#include "ui/login/login_form.h"

using namespace Qt::StringLiterals;
using hv::LoginForm;
using hv::test::NavigatorWindow;

namespace {

// U+1F681 HELICOPTER: two UTF-16 units.
const QString kAstral = QString::fromUcs4(U"\U0001F681");

QString repeated(const QString &text, int times)
{
    return text.repeated(times);
}

bool hasLoneSurrogate(const QString &text)
{
    // A high surrogate followed by a low one is a whole character and both units are skipped.
    // Whatever surrogate is left has lost its partner, such as the high half at the end of a text
    // cut in the middle of a pair.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (text.at(i).isSurrogate()) {
            return true;
        }
    }
    return false;
}

enum class Entry { typed, committed, pasted };

} // namespace

Q_DECLARE_METATYPE(Entry)

class TestLoginForm final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        _window.emplace();
        // The focus checks need an active window, because QApplication::focusWidget() reports
        // nothing while the application has none.
        QVERIFY(_window->isActive());
        _form = new LoginForm;
        _window->navigator().open(_form, hv::RouteOptions::page());
    }

    // _form must not be used after this; the next init points it at a new form.
    void cleanup() { _window.reset(); }

    // Typed keys arrive one character at a time; an input method commits a whole text at the cursor.
    void inputsTakeThirtyTwoCharactersAndNeverHalfOfOne_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("expected");
        const QString a31 = repeated(u"a"_s, 31);
        QTest::newRow("33 ASCII typed") << QString() << 0 << Entry::typed << repeated(u"a"_s, 33)
                                        << repeated(u"a"_s, 32);
        QTest::newRow("33 ASCII pasted") << QString() << 0 << Entry::pasted << repeated(u"a"_s, 33)
                                         << repeated(u"a"_s, 32);
        // 32 characters but 33 UTF-16 units: a limit counted in units would cut the last pair in
        // half.
        QTest::newRow("31 ASCII and one astral")
            << QString() << 0 << Entry::committed << a31 + kAstral << a31 + kAstral;
        QTest::newRow("32 astral") << QString() << 0 << Entry::committed << repeated(kAstral, 32)
                                   << repeated(kAstral, 32);
        QTest::newRow("33 astral pasted")
            << QString() << 0 << Entry::pasted << repeated(kAstral, 33) << repeated(kAstral, 32);
        QTest::newRow("astral after 31 ASCII") << a31 << 31 << Entry::committed << kAstral + kAstral << a31 + kAstral;
        // The cursor position counts UTF-16 units, so the end of 31 letters and one astral is 33.
        // The input is full and the text has to stay as it was.
        QTest::newRow("astral after 32 characters")
            << a31 + kAstral << 33 << Entry::committed << kAstral << a31 + kAstral;
        // 30 characters are there already, so the paste has room for two and loses its "z" instead
        // of pushing out old text.
        QTest::newRow("pasted at the start")
            << repeated(kAstral, 30) << 0 << Entry::pasted << u"xyz"_s << u"xy"_s + repeated(kAstral, 30);
        // "ab" leaves room for 30 of the 41 pasted characters: the 20 "x" and then 10 astral ones.
        // The "b" behind the cursor survives.
        QTest::newRow("pasted in the middle")
            << u"ab"_s << 1 << Entry::pasted << repeated(u"x"_s, 20) + kAstral + repeated(kAstral, 20)
            << u"a"_s + repeated(u"x"_s, 20) + repeated(kAstral, 10) + u"b"_s;
        QTest::newRow("a long paste") << QString() << 0 << Entry::pasted << u"a"_s + repeated(kAstral, 40)
                                      << u"a"_s + repeated(kAstral, 31);
    }

    void inputsTakeThirtyTwoCharactersAndNeverHalfOfOne()
    {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(Entry, entry);
        QFETCH(QString, entered);
        QFETCH(QString, expected);
        for (const QString &key : {u"companyIdKey"_s, u"userIdKey"_s, u"passwordKey"_s}) {
            auto *edit = _form->findChild<QLineEdit *>(key);
            QVERIFY(edit);
            edit->setText(before);
            // Shows that the starting text itself was not trimmed, so a wrong result below comes
            // from the entry alone.
            QCOMPARE(edit->text(), before);
            // Has to follow setText, which moves the cursor to the end.
            edit->setCursorPosition(cursor);
            switch (entry) {
            case Entry::typed:
                QTest::keyClicks(edit, entered);
                break;
            case Entry::committed:
                edit->insert(entered);
                break;
            case Entry::pasted:
                QApplication::clipboard()->setText(entered);
                edit->paste();
                break;
            }
            QCOMPARE(edit->text(), expected);
            QVERIFY(!hasLoneSurrogate(edit->text()));
            QVERIFY(hv::CodePointLimitValidator::codePointCount(edit->text()) <= LoginForm::kMaxLength);
            QVERIFY(edit->hasAcceptableInput()); // Enter still asks for a login
        }
        QCOMPARE(_form->password(), expected);
    }

    // The page closes the busy overlay and then shows the error of a rejected login.
    void aRejectedLoginPutsTheFocusOnTheFirstEmptyInputElseThePassword_data()
    {
        QTest::addColumn<QString>("companyId");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("focused");
        QTest::newRow("all filled") << u"C001"_s << u"pilot1"_s << u"secret"_s << u"passwordKey"_s;
        QTest::newRow("no company ID") << QString() << u"pilot1"_s << u"secret"_s << u"companyIdKey"_s;
        QTest::newRow("no user ID") << u"C001"_s << QString() << u"secret"_s << u"userIdKey"_s;
        QTest::newRow("no password") << u"C001"_s << u"pilot1"_s << QString() << u"passwordKey"_s;
    }

    void aRejectedLoginPutsTheFocusOnTheFirstEmptyInputElseThePassword()
    {
        QFETCH(QString, companyId);
        QFETCH(QString, userId);
        QFETCH(QString, password);
        QFETCH(QString, focused);
        _form->findChild<QLineEdit *>(u"companyIdKey"_s)->setText(companyId);
        _form->findChild<QLineEdit *>(u"userIdKey"_s)->setText(userId);
        _form->findChild<QLineEdit *>(u"passwordKey"_s)->setText(password);
        // Takes the focus out of the inputs first, so that the final check can't pass on focus
        // left over from before.
        _form->clearInputFocus();
        const hv::RouteHandle overlay = hv::FullScreenProgressIndicator::show(_window->navigator());
        QVERIFY(!_form->isAncestorOf(QApplication::focusWidget()));
        _window->navigator().close(overlay);
        // The order is that of a rejected login: the overlay goes, the button is disabled, the
        // error appears. The focus is checked after the last step.
        _form->disableLogin();
        _form->showError(true);
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    }

private:
    std::optional<NavigatorWindow> _window;
    LoginForm *_form = nullptr;
};

QTEST_MAIN(TestLoginForm)
#include "tst_login_form.moc"
