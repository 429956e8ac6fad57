/*
 * Follows one view through a long chain of loads, failures and retries, and checks which child is
 * visible and what lies on the navigator's route stack after each. The provider is overridden with
 * coroutine builds that wait at a gate, so the test ends them one at a time with a value or an
 * error. The steps build on each other: the indexes into the list of builds and the dialog pointer
 * rely on what ran before.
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

#include "model/api/api_error.h"
#include "platform/http/transport_error.h"
#include "state/provider.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/navigator_window.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit/async_value_view.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/list_error_page.h"

using namespace Qt::StringLiterals;
using hv::AsyncValueView;
using hv::TransportError;
using hv::TransportErrorKind;
using hv::test::NavigatorWindow;
using Shown = hv::AsyncValueView::Shown;

namespace {

// Each test overrides it with builds it ends by hand.
inline constexpr hv::FutureProvider<QString> nameProvider{[](hv::Ref) -> QCoro::Task<QString> { co_return QString(); }};

// One build of nameProvider, waiting for the test to end it.
struct Build {
    hv::test::Gate gate;
    QString value;
    // Null unless fail() was called; run() looks at it first and returns value only when it is
    // null.
    std::exception_ptr error;

    void succeed(const QString &name)
    {
        // Must be set before the gate opens, since the waiting coroutine may go on inside open().
        value = name;
        gate.open();
    }
    void fail(const TransportError &failure)
    {
        error = std::make_exception_ptr(failure);
        gate.open();
    }
};

// The by-value pointer keeps the build alive in the coroutine frame for as long as it waits.
QCoro::Task<QString> run(std::shared_ptr<Build> build)
{
    co_await build->gate;
    if (build->error) {
        std::rethrow_exception(build->error);
    }
    co_return build->value;
}

// Not a refusal that presentation() recognises, so it ends in the default, the dialog with the
// retry button.
TransportError connectionLost()
{
    return TransportError(TransportErrorKind::connectionError);
}

// The refusal that names the users still holding an attribute.
TransportError attributeInUse()
{
    // presentation() recognises this code and takes the ids from additionalInfo for the list box.
    const QJsonObject entry{{u"code"_s, u"AccountAttributeReferenceExist"_s},
                            {u"additionalInfo"_s, QJsonObject{{u"userIds"_s, QJsonArray{u"pilot1"_s, u"pilot2"_s}}}}};
    return TransportError(TransportErrorKind::badResponse,
                          hv::TransportReply{.statusCode = 409, .body = QJsonObject{{u"errors"_s, QJsonArray{entry}}}});
}

// As a screen would choose: the users behind a refusal in the list box, anything else as a failed load.
hv::ErrorPresentation presentation(const std::exception_ptr &error)
{
    // An exception_ptr can only be inspected by throwing it again, so `error` must not be null
    // here.
    try {
        std::rethrow_exception(error);
    } catch (const TransportError &transport) {
        // A transport error that fails this check leaves the handler and reaches the default
        // return below, as a lost connection does.
        if (hv::ApiError::isAccountAttributeReferenceExist(transport)) {
            return hv::ErrorPresentation::listOf(
                u"属性が使われています"_s,
                hv::ApiError::getErrorAdditionalInfoList(transport, hv::ApiErrorAdditionalInfoKey::userIds));
        }
    } catch (...) { // every other failure: the default
    }
    return {};
}

} // namespace

class TestAsyncValueView final : public QObject
{
    Q_OBJECT

private slots:
    // loading -> data -> (reload) -> error -> (reload, error) -> retry -> data -> list error -> data -> error
    // -> page closed.
    void showsTheChildOfEachStateAndReportsEachFailureOnce()
    {
        hv::test::FakeClock clock;
        // Outlives the container declared after it, whose override appends to this list by
        // reference.
        std::vector<std::shared_ptr<Build>> builds;
        // The last argument returns an empty delay, so a failure does not start another build by
        // itself and the counts of builds below stay exact.
        hv::ProviderContainer container(
            clock, {nameProvider.overrideWith([&builds](hv::Ref) {
                builds.push_back(std::make_shared<Build>());
                return run(builds.back());
            })},
            [](int, const std::exception_ptr &) { return std::optional<std::chrono::milliseconds>(); });
        NavigatorWindow window;
        QVERIFY(window.isActive());
        hv::Navigator &navigator = window.navigator();

        auto *content = new QLabel;
        auto *view = new AsyncValueView(content);
        view->bind(
            container, nameProvider, [content](const QString &name) { content->setText(name); }, &presentation);
        const hv::RouteHandle page = navigator.open(view, hv::RouteOptions::page());
        // Asks the widgets themselves and not the view's own state. isVisible() is true only when
        // the parents are shown too, so this is meaningful only after the page has opened.
        const auto visibleChild = [view, content] {
            const bool loading = view->findChild<QWidget *>(u"asyncLoading"_s)->isVisible();
            const bool error = view->findChild<QWidget *>(u"asyncError"_s)->isVisible();
            const bool data = content->isVisible();
            // Adds the three flags as 0 or 1. Content and spinner visible together give 2, and
            // nothing visible gives 0; both return an empty optional, which equals no state and
            // fails the comparison.
            if (loading + error + data != 1) {
                return std::optional<Shown>();
            }
            return std::optional(loading ? Shown::loading : error ? Shown::error : Shown::content);
        };
        // Null while the page is the only route, so a missing dialog fails the QVERIFY that
        // follows each cast.
        const auto box = [&navigator]() -> QWidget * {
            const auto routes = navigator.stack().routes();
            return routes.size() > 1 ? navigator.widgetOf(routes.last()) : nullptr;
        };

        // Binding and opening together must start one build, not one each.
        QCOMPARE(builds.size(), std::size_t{1});
        QCOMPARE(visibleChild(), Shown::loading);
        builds.at(0)->succeed(u"first"_s);
        QCOMPARE(visibleChild(), Shown::content);
        QCOMPARE(content->text(), u"first"_s);

        // A reload keeps the content; its failure asks to load again.
        container.invalidate(nameProvider);
        QCOMPARE(builds.size(), std::size_t{2});
        QCOMPARE(visibleChild(), Shown::content);
        builds.at(1)->fail(connectionLost());
        QCOMPARE(visibleChild(), Shown::error);
        auto *dialog = qobject_cast<hv::ErrorDialog *>(box());
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QAbstractButton *>(u"retryButton"_s));

        // Another failure while the first is reported opens nothing more.
        container.invalidate(nameProvider);
        // The state before this reload was a failure, so the spinner shows, unlike the reload
        // above, which had content to keep.
        QCOMPARE(visibleChild(), Shown::loading);
        builds.at(2)->fail(connectionLost());
        QCOMPARE(visibleChild(), Shown::error);
        // The page and the first dialog. No second one replaced it, so `dialog` is still the one
        // to click below.
        QCOMPARE(navigator.stack().routes().size(), 2);

        // "読み込む" loads again.
        window.click(dialog->findChild<QAbstractButton *>(u"retryButton"_s));
        // The rebuild may follow the click only after the event loop has run, hence the wait. The
        // fourth build is builds.at(3).
        QTRY_COMPARE(builds.size(), std::size_t{4});
        QCOMPARE(visibleChild(), Shown::loading);
        QCOMPARE(navigator.stack().routes().size(), 1);
        builds.at(3)->succeed(u"second"_s);
        QCOMPARE(visibleChild(), Shown::content);
        QCOMPARE(content->text(), u"second"_s);

        // A refusal that names records opens the list box; a value arriving later closes it.
        container.invalidate(nameProvider);
        builds.at(4)->fail(attributeInUse());
        QCOMPARE(visibleChild(), Shown::error);
        auto *list = qobject_cast<hv::ListErrorPage *>(box());
        QVERIFY(list);
        // Joined because the label may break the text into more than one line.
        QCOMPARE(list->findChild<hv::ElidedLabel *>(u"items"_s)->visibleLines().join(QString()), u"pilot1, pilot2"_s);
        container.invalidate(nameProvider);
        QCOMPARE(visibleChild(), Shown::loading);
        builds.at(5)->succeed(u"third"_s);
        QCOMPARE(visibleChild(), Shown::content);
        QCOMPARE(content->text(), u"third"_s);
        // The list box was not dismissed by the test; it went when the third value arrived.
        QCOMPARE(navigator.stack().routes().size(), 1);

        // A page that goes takes its open error dialog with it.
        container.invalidate(nameProvider);
        builds.at(6)->fail(connectionLost());
        QVERIFY(qobject_cast<hv::ErrorDialog *>(box()));
        // Closes the page beneath the open dialog. The check waits, since the routes may leave the
        // stack only after some event processing.
        navigator.close(page);
        QTRY_VERIFY(navigator.stack().routes().isEmpty());
    }
};

// Generates main() for the test class; the .moc include after it brings in the meta-object code
// that Q_OBJECT needs in a source file.
QTEST_MAIN(TestAsyncValueView)
#include "tst_async_value_view.moc"
