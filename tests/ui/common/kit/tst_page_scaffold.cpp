/*
 * Walks the back button of a page scaffold through a live navigator window. Two pages are pushed,
 * the upper one is closed by a click and the lower one by keyboard, so the stack shrinks from two
 * routes to one to none. Each push hands back a task, which is awaited after its button press and
 * before the stack is read.
 */
#include <chrono>
#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "support/await_task.h"
#include "support/navigator_window.h"
#include "ui/common/kit/page_scaffold.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using hv::RouteOptions;
using hv::test::NavigatorWindow;

namespace {

class SamplePage final : public hv::PageScaffold
{
public:
    explicit SamplePage(const QString &title) : PageScaffold(title)
    {
        auto *text = new QLabel(title);
        text->setObjectName(u"content"_s);
        body()->addWidget(text);
    }
    Q_DISABLE_COPY_MOVE(SamplePage)
    ~SamplePage() override = default;
};

} // namespace

class TestPageScaffold final : public QObject
{
    Q_OBJECT

private slots:
    // By pointer and by keyboard; each back action closes only the route of its own page.
    void theBackActionClosesItsOwnRoute()
    {
        NavigatorWindow window;
        QVERIFY(window.isActive());
        hv::Navigator &navigator = window.navigator();
        auto *list = new SamplePage(u"拠点一覧"_s);
        auto listResult = navigator.push<int>(list, RouteOptions::page());
        auto *detail = new SamplePage(u"拠点詳細"_s);
        auto detailResult = navigator.push<int>(detail, RouteOptions::page());
        QCOMPARE(detail->findChild<QLabel *>(u"pageTitle"_s)->text(), u"拠点詳細"_s);
        QVERIFY(detail->findChild<QLabel *>(u"content"_s)->isVisible());

        window.click(detail->findChild<QAbstractButton *>(u"backButton"_s));
        // Going back gives no value, so the push of an int ends with nullopt, not with 0.
        QCOMPARE(hv::test::awaitTask(std::move(detailResult), 5s), std::nullopt);
        QCOMPARE(navigator.stack().routes().size(), 1);
        QCOMPARE(navigator.widgetOf(navigator.stack().top()), list);

        window.press(Qt::Key_Tab);
        // Return goes to the widget that has focus, so a single Tab must first reach the button of
        // the page now on top.
        QCOMPARE(QApplication::focusWidget(), list->findChild<QAbstractButton *>(u"backButton"_s));
        window.press(Qt::Key_Return);
        QCOMPARE(hv::test::awaitTask(std::move(listResult), 5s), std::nullopt);
        QVERIFY(navigator.stack().routes().isEmpty());
    }
};

QTEST_MAIN(TestPageScaffold)
#include "tst_page_scaffold.moc"
