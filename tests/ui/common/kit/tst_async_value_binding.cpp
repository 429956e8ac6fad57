/*
 * Tests how a binding turns the states of an async provider into a page, a busy overlay, dialogs
 * and calls to a failure handler. The table test writes states straight into a container and
 * compares one letter per step with the expected string. The scenario test lets a provider run
 * coroutine builds that wait at a gate, so the test decides when a build ends and with what. In
 * both, the owner is bound first and then opened as a page in a navigator, whose route stack shows
 * which dialogs are open.
 */
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include "model/api/api_failure.h"
#include "platform/http/transport_error.h"
#include "state/provider.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/navigator_window.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit/async_value_binding.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/list_error_page.h"

using namespace Qt::StringLiterals;
using hv::ApiFailure;
using hv::AsyncValueBinding;
using hv::OnFailure;
using hv::OnLoading;
using hv::TransportError;
using hv::TransportErrorKind;
using hv::test::NavigatorWindow;
using Shown = hv::AsyncValueBinding::Shown;
using Value = hv::AsyncValue<QString>;

namespace {

// The state each table row steps through.
inline constexpr hv::StateProvider<Value> valueProvider{[](hv::Ref) { return Value(); }};

// Each scenario test overrides it with builds it ends by hand.
inline constexpr hv::FutureProvider<QString> nameProvider{[](hv::Ref) -> QCoro::Task<QString> { co_return QString(); }};

// Reaches the failure handler as noNetwork, which the table test checks. It carries no reply, so
// the scenario's presentation falls through to its default.
TransportError connectionLost()
{
    return TransportError(TransportErrorKind::connectionError);
}

// The refusal that names the users still holding an attribute.
TransportError attributeInUse()
{
    // The code selects the list presentation, and the two ids under userIds become the text
    // "pilot1, pilot2" in the list box.
    const QJsonObject entry{{u"code"_s, u"AccountAttributeReferenceExist"_s},
                            {u"additionalInfo"_s, QJsonObject{{u"userIds"_s, QJsonArray{u"pilot1"_s, u"pilot2"_s}}}}};
    return TransportError(TransportErrorKind::badResponse,
                          hv::TransportReply{.statusCode = 409, .body = QJsonObject{{u"errors"_s, QJsonArray{entry}}}});
}

// One build of nameProvider, waiting for the test to end it.
struct Build {
    hv::test::Gate gate;
    QString value;
    // Null means the build succeeded. run() decides by this field and not by value, so an empty
    // name is still a valid result.
    std::exception_ptr error;

    void succeed(const QString &name)
    {
        // Stored before the gate opens, because run() may resume inside open() and reads it at
        // once. The tests check the outcome right after this call, without running the event loop.
        value = name;
        gate.open();
    }
    void fail(const TransportError &failure)
    {
        error = std::make_exception_ptr(failure);
        gate.open();
    }
};

// Takes the pointer by value, so the coroutine frame holds its own share of the build while it is
// suspended at the gate.
QCoro::Task<QString> run(std::shared_ptr<Build> build)
{
    co_await build->gate;
    if (build->error) {
        // Rethrowing makes the coroutine itself fail, so the provider sees the failure as it would
        // from a real request.
        std::rethrow_exception(build->error);
    }
    co_return build->value;
}

// Gives the container no delay to retry after, so a failed build stays failed until the test
// reloads. An automatic rebuild would also shift the indexes the scenario uses to pick its builds.
std::optional<std::chrono::milliseconds> noRetry(int, const std::exception_ptr &)
{
    return std::nullopt;
}

// What the owner shows: the page of the binding, or "b" while the busy overlay is up and "-" under a request
// binding at rest.
QChar letter(const AsyncValueBinding &binding, OnLoading loading)
{
    // For the overlay the page is not consulted at all; only isBusy() counts.
    if (loading == OnLoading::busyOverlay) {
        return binding.isBusy() ? u'b' : u'-';
    }
    switch (binding.shown()) {
    case Shown::loading:
        return u'l';
    case Shown::failure:
        return u'f';
    case Shown::content:
        return u'c';
    }
    // No row expects this letter, so a state the switch does not know makes the comparison of the
    // strings fail.
    return u'?';
}

} // namespace

// Qt Test runs the private slots as tests and calls policies() once for each row that
// policies_data() adds.
class TestAsyncValueBinding final : public QObject
{
    Q_OBJECT

private slots:
    // Steps: L a fresh load, R a reload keeping what is there, D a value, F a failure, X "読み込む" in the open
    // dialog (the retry starts a fresh load). The first step is the state when the owner binds, before its page
    // opens. `shown` has one letter per step: l spinner, f failure page, c content, b busy overlay, - neither.
    void policies_data()
    {
        // Column names and types must match the QFETCH lines in policies(), otherwise the fetch
        // aborts the test.
        QTest::addColumn<OnLoading>("loading");
        QTest::addColumn<OnFailure>("failure");
        QTest::addColumn<hv::FollowFrom>("from");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<int>("handed");

        const auto row = [](const char *name, OnLoading loading, OnFailure failure, const char *steps,
                            const char *shown, int dialogs, int handed, hv::FollowFrom from = hv::FollowFrom::current) {
            // The values must be streamed in the order of the columns. `from` is the third column
            // but the last parameter, so that rows following the current state can leave it out.
            QTest::newRow(name) << loading << failure << from << QString::fromLatin1(steps)
                                << QString::fromLatin1(shown) << dialogs << handed;
        };
        const auto keep = OnLoading::keepContent;
        const auto spinner = OnLoading::spinner;
        const auto retry = OnFailure::retryDialog;

        // The reloads at steps 3 and 5 stay at c because a value is there. The last step fails,
        // which gives the one dialog and the one call to the handler.
        row("keep: a reload with a value keeps the content", keep, retry, "LDRDRF", "lccccf", 1, 1);
        row("keep: a reload after a failure has nothing to keep", keep, retry, "DRFRF", "ccflf", 1, 2);
        // The dialog of the first F stays open through R, so the second F opens none, yet the
        // handler still hears of both: 1 dialog, 2 calls.
        row("keep: a failure while its dialog is open asks nothing more", keep, retry, "LFRF", "lflf", 1, 2);
        // Unlike the row above, X closes the first dialog before the second F, so that failure
        // opens a dialog of its own.
        row("keep: a failing retry asks again", keep, retry, "LFXF", "lflf", 2, 2);
        row("spinner: every load shows the spinner", spinner, retry, "LDRDRD", "lclclc", 0, 0);
        row("spinner: one dialog per failure", spinner, retry, "LFXFXD", "lflflc", 2, 2);
        row("spinner: a failure there before the page opens asks once shown", spinner, retry, "F", "f", 1, 1);
        row("spinner: a value closes nothing and asks nothing", spinner, retry, "DRD", "clc", 0, 0);
        row("inline text: no dialog", spinner, OnFailure::inlineText, "LFRF", "lflf", 0, 2);
        row("logged: nobody is told", keep, OnFailure::logOnly, "LFRFRD", "lflflc", 0, 2);
        // The overlay rows follow from the next change, and their failure goes to the handler
        // alone, without a dialog.
        row("busy overlay: up while loading, the failure handed over", OnLoading::busyOverlay, OnFailure::handOver,
            "DLDLF", "-b-b-", 0, 1, hv::FollowFrom::nextChange);
        // The first L is already there when the owner binds, so it gives "-". Its failure is still
        // handed over, and the next L raises the overlay, which a second L leaves up.
        row("busy overlay: a load under way when binding does not count", OnLoading::busyOverlay, OnFailure::handOver,
            "LFLLD", "--bb-", 0, 1, hv::FollowFrom::nextChange);
    }

    void policies()
    {
        QFETCH(OnLoading, loading);
        QFETCH(OnFailure, failure);
        QFETCH(hv::FollowFrom, from);
        QFETCH(QString, steps);
        QFETCH(QString, shown);
        QFETCH(int, dialogs);
        QFETCH(int, handed);

        hv::test::FakeClock clock;
        // Declared before the window, so it is destroyed after it and is still there while the
        // window goes.
        hv::ProviderContainer container(clock, {}, &noRetry);
        NavigatorWindow window;
        QVERIFY(window.isActive());
        hv::Navigator &navigator = window.navigator();

        Value current;
        int values = 0;
        const auto step = [&](QChar kind) {
            switch (kind.unicode()) {
            case 'L':
                current = Value();
                break;
            case 'R':
                // Built from the current state, so a value it holds survives the reload. L starts
                // from an empty Value instead and drops it.
                current = current.reloading();
                break;
            case 'D':
                current = Value::data(u"v%1"_s.arg(++values));
                break;
            case 'F':
                current = current.failed(std::make_exception_ptr(connectionLost()));
                break;
            case 'X': {
                auto *dialog = qobject_cast<hv::ErrorDialog *>(window.top());
                // Ends the step here if the top route is not an error dialog, before the pointer
                // is used.
                QVERIFY(dialog);
                window.click(dialog->findChild<QAbstractButton *>(u"retryButton"_s));
                // Skips the set() below: the click leads to the retry callback, which writes the
                // provider itself.
                return;
            }
            }
            container.set(valueProvider, current);
        };

        auto *owner = new QLabel;
        auto *binding = new AsyncValueBinding(owner, {loading, failure, from, false});
        int handedOver = 0;
        binding->onFailure([&handedOver](const ApiFailure &reason) {
            QCOMPARE(reason.kind(), hv::ApiFailureKind::noNetwork);
            ++handedOver;
        });
        // Also resets `current`, so that the F after an X fails a fresh load and not the old
        // failed state.
        binding->setRetry([&] { container.set(valueProvider, current = Value()); });
        // Must come before bind(), so that the binding finds this state in place instead of seeing
        // it arrive as a change.
        step(steps.at(0));
        binding->bind(container, valueProvider, [owner](const QString &value) { owner->setText(value); });
        navigator.open(owner, hv::RouteOptions::page());
        // Lets queued work run before the first letter is read. In the row "F" the dialog may only
        // open once the page is shown.
        QCoreApplication::processEvents();

        QString seen(letter(*binding, loading));
        for (qsizetype i = 1; i < steps.size(); ++i) {
            step(steps.at(i));
            QCoreApplication::processEvents();
            seen += letter(*binding, loading);
        }
        QCOMPARE(seen, shown);
        QCOMPARE(binding->dialogsOpened(), dialogs);
        QCOMPARE(handedOver, handed);
        // Nothing lingers: the page, and at most the one dialog of the last failure.
        const bool dialogOpen = qobject_cast<hv::ErrorDialog *>(window.top()) != nullptr;
        // Counts what is open now, not what was opened: "LFXF" opens two dialogs but ends with two
        // routes, the page and the second dialog.
        QCOMPARE(navigator.stack().routes().size(), dialogOpen ? 2 : 1);
        if (failure == OnFailure::inlineText && shown.endsWith(u'f')) {
            QCOMPARE(binding->failureText(), AsyncValueBinding::kDefaultFailureText.toString());
        }
        if (shown.endsWith(u'c')) {
            // The values are numbered as they are made, so "LDRDRD" must end with v3. This catches
            // a content page that still shows an older value.
            QCOMPARE(owner->text(), u"v%1"_s.arg(values));
        }
    }

    // A screen's presentation puts a refusal that names records in the list box; a value arriving later closes
    // it, and a page that goes takes its open dialog with it.
    void presentationAndItsDialog()
    {
        hv::test::FakeClock clock;
        // Declared before the container, whose override holds a reference to it. Builds are
        // appended as they start, so builds.at(n) is the run numbered n from zero.
        std::vector<std::shared_ptr<Build>> builds;
        hv::ProviderContainer container(clock, {nameProvider.overrideWith([&builds](hv::Ref) {
                                            builds.push_back(std::make_shared<Build>());
                                            return run(builds.back());
                                        })},
                                        &noRetry);
        NavigatorWindow window;
        QVERIFY(window.isActive());
        hv::Navigator &navigator = window.navigator();

        auto *content = new QLabel;
        auto *binding = new AsyncValueBinding(content, {});
        // Set before bind(), so it is in place for the first failure. The plain ErrorPresentation
        // it returns for other failures leads to the retry dialog.
        binding->setPresentation([](const ApiFailure &failure) {
            if (failure.isRefusal(hv::ApiErrorType::accountAttributeReferenceExist)) {
                return hv::ErrorPresentation::listOf(
                    u"属性が使われています"_s, failure.additionalInfoList(hv::ApiErrorAdditionalInfoKey::userIds));
            }
            return hv::ErrorPresentation();
        });
        binding->bind(container, nameProvider, [content](const QString &name) { content->setText(name); });
        const hv::RouteHandle page = navigator.open(content, hv::RouteOptions::page());
        // Gives the widget on top of the page, or null when the page is alone. A null fails the
        // QVERIFY after the cast.
        const auto box = [&navigator]() -> QWidget * {
            const auto routes = navigator.stack().routes();
            return routes.size() > 1 ? navigator.widgetOf(routes.last()) : nullptr;
        };

        QCOMPARE(binding->shown(), Shown::loading);
        builds.at(0)->succeed(u"first"_s);
        QCOMPARE(binding->shown(), Shown::content);

        // "読み込む" loads again.
        container.invalidate(nameProvider);
        // invalidate() has started the new build by the time it returns; at() would throw if it
        // had not.
        builds.at(1)->fail(connectionLost());
        QCOMPARE(binding->shown(), Shown::failure);
        auto *dialog = qobject_cast<hv::ErrorDialog *>(box());
        QVERIFY(dialog);
        window.click(dialog->findChild<QAbstractButton *>(u"retryButton"_s));
        // The click may start its build only after the event loop has run, so this waits for the
        // third build before looking at the page.
        QTRY_COMPARE(builds.size(), std::size_t{3});
        QCOMPARE(binding->shown(), Shown::loading);
        QCOMPARE(navigator.stack().routes().size(), 1);
        builds.at(2)->succeed(u"second"_s);
        QCOMPARE(content->text(), u"second"_s);

        container.invalidate(nameProvider);
        builds.at(3)->fail(attributeInUse());
        QCOMPARE(binding->shown(), Shown::failure);
        auto *list = qobject_cast<hv::ListErrorPage *>(box());
        QVERIFY(list);
        // The label may spread its text over several lines, so they are joined again before the
        // comparison.
        QCOMPARE(list->findChild<hv::ElidedLabel *>(u"items"_s)->visibleLines().join(QString()), u"pilot1, pilot2"_s);
        container.invalidate(nameProvider);
        QCOMPARE(binding->shown(), Shown::loading);
        builds.at(4)->succeed(u"third"_s);
        QCOMPARE(binding->shown(), Shown::content);
        QCOMPARE(content->text(), u"third"_s);
        // Nothing pressed a button in the list box; the third value alone brought the stack back
        // to the page.
        QCOMPARE(navigator.stack().routes().size(), 1);

        container.invalidate(nameProvider);
        builds.at(5)->fail(connectionLost());
        QVERIFY(qobject_cast<hv::ErrorDialog *>(box()));
        // The page is closed by its handle while the dialog lies above it. The stack must become
        // empty, and that may take some turns of the event loop.
        navigator.close(page);
        QTRY_VERIFY(navigator.stack().routes().isEmpty());
    }
};

// Supplies main(). The .moc include below is needed because a class with Q_OBJECT is declared in a
// source file.
QTEST_MAIN(TestAsyncValueBinding)
#include "tst_async_value_binding.moc"
