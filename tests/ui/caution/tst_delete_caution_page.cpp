// The caution deletion against a scripted server: what it shows, what it sends, and how it closes.
#include <memory>
#include <optional>

#include <QApplication>
#include <QTest>

#include "common/constant/dialog_action_type.h"
#include "model/entity/caution.h"
#include "support/await_task.h"
#include "support/debug_print_capture.h"
#include "support/scripted_server_rig.h"
#include "ui/caution/delete_caution_page.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit/error_dialog.h"

using namespace Qt::StringLiterals;
using hv::Caution;
using hv::DegMinSec;
using hv::DeleteCautionPage;
using hv::DialogActionType;
using hv::test::ReplyScript;

namespace {

constexpr int kLimitMs = 10000;

// The id is optional because one test needs a caution that was never given one.
std::shared_ptr<const Caution> caution(std::optional<qint64> id)
{
    return std::make_shared<const Caution>(Caution{.cautionId = id,
                                                   .cautionName = u"送電線"_s,
                                                   .latitudeDms = DegMinSec{35, 40, 52.0},
                                                   .longitudeDms = DegMinSec{139, 7, 0.0}});
}

} // namespace

// Each test opens the dialog, presses its buttons by object name and reads the requests and the
// closing answer. Rig and task are made anew for each test.
class TestDeleteCautionPage final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::ScriptedServerRig> _rig;
    // Filled by open() and moved out by closedWith(), so it holds one answer for each opening.
    std::optional<QCoro::Task<std::optional<DialogActionType>>> _closed;

    // Keeps the opener's task pending and takes the page from the top of the window. The checks
    // stand in a void lambda because QVERIFY returns without a value.
    DeleteCautionPage *open(std::optional<qint64> id)
    {
        _closed.emplace(DeleteCautionPage::open(_rig->container(), _rig->navigator(), caution(id)));
        auto *page = qobject_cast<DeleteCautionPage *>(_rig->window().top());
        [&] {
            QVERIFY(page);
            QVERIFY(QTest::qWaitForWindowExposed(page));
        }();
        return page;
    }
    void press(DeleteCautionPage *page, const QString &button)
    {
        _rig->window().click(page->findChild<QWidget *>(button));
    }
    std::optional<DialogActionType> closedWith() { return hv::test::awaitTask(std::move(*_closed)); }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }
    void init()
    {
        _rig.emplace();
        // An empty reply with status 200 is enough for a deletion to succeed; no body is needed.
        _rig->server.setDefault(ReplyScript::text(200, {}));
    }
    void cleanup()
    {
        // Before the rig, whose container and navigator the pending coroutine was given.
        _closed.reset();
        _rig.reset();
    }

    void showsTheCaution()
    {
        DeleteCautionPage *page = open(7);
        QCOMPARE(page->findChild<hv::ElidedLabel *>(u"cautionName"_s)->text(), u"送電線"_s);
        // One line break means the position is set in two lines.
        QCOMPARE(page->findChild<hv::ElidedLabel *>(u"cautionPosition"_s)->text().count(u'\n'), 1);
        press(page, u"cancelButton"_s);
        QCOMPARE(closedWith(), std::optional<DialogActionType>(DialogActionType::cancel));
        QCOMPARE(_rig->server.requests().size(), 0);
    }

    // A failure leaves the dialog open with the error dialog and logs the error; the next press sends again;
    // success closes it with its log line.
    void deletesAndRetries()
    {
        // Starts before the page is opened, so that the absence of the closing line after the
        // failure is a real finding.
        const hv::test::DebugPrintCapture capture;
        // Only the first request gets this reply; the second press falls back to the default 200.
        _rig->server.enqueue(ReplyScript::json(500, R"({"errors":[]})"));
        DeleteCautionPage *page = open(7);
        press(page, u"deleteButtonKey"_s);
        QTRY_COMPARE_WITH_TIMEOUT(_rig->window().routesShowing<hv::ErrorDialog>(), 1, kLimitMs);
        QCOMPARE(capture.lines().filter(u"badResponse: DELETE"_s).size(), 1);
        // The dialog writes its closing line on success only, and it has not closed yet.
        QVERIFY(capture.lines().filter(u"「注意情報を削除」を閉じる"_s).isEmpty());
        _rig->window().click(_rig->window().top()->findChild<QWidget *>(u"closeButton"_s));
        QTRY_COMPARE(_rig->window().routesShowing<hv::ErrorDialog>(), 0);
        // The same page is pressed again, without opening it anew: the failure must have left its
        // button usable.
        press(page, u"deleteButtonKey"_s);
        QCOMPARE(closedWith(), std::optional<DialogActionType>(DialogActionType::delete_));
        QCOMPARE(capture.lines().filter(u"「注意情報を削除」を閉じる"_s).size(), 1);
        QCOMPARE(_rig->server.requests().size(), 2);
        for (const hv::test::HttpRequestRecord &request : _rig->server.requests()) {
            QCOMPARE(request.method, QByteArray("DELETE"));
            QCOMPARE(request.path, QByteArray("/heli/api/v1/cautions/7"));
        }
    }

    // The request path ends in the caution's id, as in "/cautions/7", so without one there is
    // nothing to address. The dialog stays open.
    void aCautionWithoutIdSendsNothing()
    {
        DeleteCautionPage *page = open(std::nullopt);
        press(page, u"deleteButtonKey"_s);
        // A fixed wait, as there is no event that would mark a request not being sent.
        QTest::qWait(50);
        QCOMPARE(_rig->server.requests().size(), 0);
        QCOMPARE(_rig->window().routesShowing<DeleteCautionPage>(), 1);
    }
};

QTEST_MAIN(TestDeleteCautionPage)
#include "tst_delete_caution_page.moc"
