// The caution form against a scripted server: its placing and texts, the body it sends, its failures, and
// the attachments picked, refused and removed.
#include <memory>
#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "common/constant/caution_page_type.h"
#include "common/constant/dialog_action_type.h"
#include "model/entity/caution.h"
#include "support/await_task.h"
#include "support/scripted_server_rig.h"
#include "ui/caution/add_modify_caution_page.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/removable_chip.h"

using namespace Qt::StringLiterals;
using hv::AddModifyCautionPage;
using hv::Caution;
using hv::CautionPageType;
using hv::DegMinSec;
using hv::DialogActionType;
using hv::RouteBarrier;
using hv::test::ReplyScript;

// The macro lets the enum travel in a QVariant, which is how QTest stores the columns of a data
// table. It has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(CautionPageType)
Q_DECLARE_METATYPE(RouteBarrier::Kind)

namespace {

// An upper bound for steps that wait on a reply, not a delay: the QTRY macros go on as soon as
// their condition holds.
constexpr int kLimitMs = 10000;
// The reply to each request that a test does not script itself. It decodes as a caution, so a save
// that gets it counts as done; the plain text "saved" in aFailedSaveKeepsTheInput does not.
const QByteArray kSaved = R"({"cautionId":9,"cautionName":"x"})";

// A caution with a position but no id, which the form saves as a new one with "cautionId":null.
// The seconds carry a fraction on purpose: 52.32 has to appear as "52" in the box and as 52 in the
// body.
std::shared_ptr<const Caution> newCaution()
{
    return std::make_shared<const Caution>(
        Caution{.latitudeDms = DegMinSec{.degree = 35, .minute = 40, .second = 52.32},
                .longitudeDms = DegMinSec{.degree = 139, .minute = 7, .second = 0}});
}

// A caution with id 5, one photo and an empty list of reference files. The photo's id "p1" turns
// up in the saved body, its name "p1.jpg" on the chip.
std::shared_ptr<const Caution> storedCaution()
{
    return std::make_shared<const Caution>(Caution{
        .cautionId = 5,
        .cautionName = u"鉄塔"_s,
        .remarks = u"高さ60m"_s,
        .latitudeDms = DegMinSec{.degree = 35, .minute = 1, .second = 2},
        .longitudeDms = DegMinSec{.degree = 139, .minute = 3, .second = 4},
        .cautionVicinityPhotoFiles = hv::ConstList<std::shared_ptr<hv::FileDetail>>{std::make_shared<hv::FileDetail>(
            hv::FileDetail{u"p1"_s, u"https://f/p1.jpg"_s, u"p1.jpg"_s})},
        .cautionReferenceFiles = hv::ConstList<std::shared_ptr<hv::FileDetail>>{}});
}

// True when a label anywhere below the page has exactly this text and is visible. A label that is
// hidden, itself or through a parent, does not count.
bool shows(const QWidget *page, const QString &text)
{
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisible()) {
            return true;
        }
    }
    return false;
}

} // namespace

// Each test opens the form through open(), drives it with real clicks and key events, and then
// reads either the scripted server's requests or the answer the page closed with. The rig and the
// pending answer are made anew for each data row; only the folder of picture files is shared.
class TestAddModifyCautionPage final : public QObject
{
    Q_OBJECT

private:
    // Optional so that init() can build a new rig and cleanup() can drop it between tests. It is
    // declared before _closed, so that it also outlives the task when the object itself is
    // destroyed.
    std::optional<hv::test::ScriptedServerRig> _rig;
    // The answer of the page opened last, still pending while the page is up. open() fills it and
    // closedWith() moves it out, so it can be awaited once for each opening.
    std::optional<QCoro::Task<std::optional<DialogActionType>>> _closed;
    QTemporaryDir _files;

    // Starts the page's own opener and keeps its task without awaiting it, since that would block
    // until the page closes. The opener runs up to its first wait at once, so the page is already
    // on top of the window on the next line.
    AddModifyCautionPage *open(CautionPageType type, std::shared_ptr<const Caution> caution)
    {
        _closed.emplace(AddModifyCautionPage::open(_rig->container(), _rig->navigator(), type, std::move(caution)));
        auto *page = qobject_cast<AddModifyCautionPage *>(_rig->window().top());
        // QVERIFY and QTRY_VERIFY return without a value when they fail, which does not compile in
        // a function that returns a pointer. The void lambda gives them a place; a failure is
        // recorded and ends the lambda only.
        [&] {
            QVERIFY(page);
            QVERIFY(QTest::qWaitForWindowExposed(page));
            // Filled on the turn after its first show.
            QTRY_VERIFY(!page->findChild<QLineEdit *>(u"latitudeDegInput"_s)->text().isEmpty());
        }();
        return page;
    }
    // Runs the event loop until the page has closed and gives its answer. The task is moved out,
    // so call it once after each open().
    std::optional<DialogActionType> closedWith() { return hv::test::awaitTask(std::move(*_closed)); }
    QAbstractButton *submit(QWidget *page) { return page->findChild<QAbstractButton *>(u"submitButton"_s); }
    // Types at the box's present cursor position, so a test that cares about the place sets the
    // cursor first. The loop goes by UTF-16 unit: a character outside the basic plane would arrive
    // as two separate events.
    void typeInto(QWidget *box, const QString &text)
    {
        box->setFocus();
        // One character at a time, as typed; keyClicks takes only ASCII.
        for (const QChar character : text) {
            // The boxes insert the text of the event, so the key code can stay unknown for
            // characters that no plain key produces.
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(character), Qt::NoModifier);
        }
    }
    int errorDialogs() { return _rig->window().routesShowing<hv::ErrorDialog>(); }
    // Writes a small picture in JPEG format whatever the name says, and returns its path. The
    // "a.png" of picksShowAsChips therefore differs from the accepted "b.jpg" by its name and not
    // by its format.
    QString jpeg(const QString &name)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString path = _files.filePath(name);
        // The format is given explicitly because QImage would otherwise choose it from the suffix
        // and write a real PNG for "a.png".
        image.save(path, "JPEG");
        return path;
    }
    // The file names on the chips of one list, in child order, so that a comparison also checks
    // where a new pick was put.
    QStringList chips(QWidget *page, const QString &list)
    {
        QStringList names;
        for (const QLabel *label : page->findChild<QWidget *>(list)->findChildren<QLabel *>(u"fileNameChipName"_s)) {
            names.append(label->text());
        }
        return names;
    }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }
    // QTest calls this before every data row too, so requests, queued replies and open pages do
    // not carry over from one row to the next.
    void init()
    {
        _rig.emplace();
        _rig->server.setDefault(ReplyScript::json(200, kSaved));
    }
    // The task goes first: its coroutine was started with the rig's container and navigator, and
    // must not outlive them. A test that leaves its page open ends here with the task still
    // unfinished.
    void cleanup()
    {
        _closed.reset();
        _rig.reset();
    }

    // Placed by the page kind, closed only by its own buttons; title and button follow the caution's id; the
    // position fills the boxes; "キャンセル" closes with cancel and sends nothing.
    void opensByPageKindAndCancels_data()
    {
        QTest::addColumn<CautionPageType>("type");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<RouteBarrier::Kind>("barrier");
        QTest::addColumn<QPointF>("alignment");
        QTest::addColumn<QStringList>("latitude");
        // The position is 35° 40' 52.32", and the box for the seconds is expected to show "52",
        // without the fraction.
        QTest::newRow("add, at the tapped point")
            << CautionPageType::add << false << u"注意情報を登録"_s << u"登録する"_s << RouteBarrier::Kind::transparent
            << QPointF(1, -1) << QStringList{u"35"_s, u"40"_s, u"52"_s};
        QTest::newRow("modify, from the detail")
            << CautionPageType::modify << true << u"注意情報を編集"_s << u"変更する"_s << RouteBarrier::Kind::colour
            << QPointF(0, 0) << QStringList{u"35"_s, u"1"_s, u"2"_s};
    }
    void opensByPageKindAndCancels()
    {
        QFETCH(CautionPageType, type);
        QFETCH(bool, stored);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(RouteBarrier::Kind, barrier);
        QFETCH(QPointF, alignment);
        QFETCH(QStringList, latitude);
        AddModifyCautionPage *page = open(type, stored ? storedCaution() : newCaution());
        QCOMPARE(page->width(), 480);
        // A reference into the navigator's stack. It is read before the clicks below, while the
        // form is still the top route.
        const hv::RouteOptions &options = _rig->navigator().stack().top().options();
        QCOMPARE(options.barrier.kind, barrier);
        QCOMPARE(options.alignment, alignment);
        QVERIFY(!options.dismissable);
        QVERIFY(shows(page, title));
        QCOMPARE(submit(page)->text(), button);
        // The inner parentheses keep the commas of the braced list from being read as further
        // macro arguments.
        QCOMPARE((QStringList{page->findChild<QLineEdit *>(u"latitudeDegInput"_s)->text(),
                              page->findChild<QLineEdit *>(u"latitudeMinInput"_s)->text(),
                              page->findChild<QLineEdit *>(u"latitudeSecInput"_s)->text()}),
                 latitude);
        // Not ready right after opening, a stored caution too: a press sends nothing.
        QVERIFY(!submit(page)->isEnabled());
        // The disabled button has to swallow this click. That no request went out is checked at
        // the end, after the page has closed.
        _rig->window().click(submit(page));
        // Escape must not close a route that is not dismissable. The count of one below covers
        // both this key and the click before it.
        _rig->window().press(Qt::Key_Escape);
        QCOMPARE(_rig->window().routesShowing<AddModifyCautionPage>(), 1);
        // Only the stored caution has a photo and remarks to show.
        if (stored) {
            QCOMPARE(chips(page, u"photoChips"_s), QStringList{u"p1.jpg"_s});
            QCOMPARE(page->findChild<QPlainTextEdit *>(u"remarksInput"_s)->toPlainText(), u"高さ60m"_s);
        }
        _rig->window().click(page->findChild<QWidget *>(u"cancelButton"_s));
        QCOMPARE(closedWith(), std::optional<DialogActionType>(DialogActionType::cancel));
        QCOMPARE(_rig->server.requests().size(), 0);
    }

    // A new caution: the body's keys in order, the remarks "" and never null, two empty lists, whole seconds;
    // a stored one goes as a change with its id. Both close with add.
    void savesTheBody_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        // The bodies are compared byte for byte, so the order of the keys and the absence of
        // spaces are part of the expectation. The seconds 52.32 are sent as 52.
        QTest::newRow("add") << false << QByteArray("POST")
                             << QByteArray(R"({"cautionId":null,"cautionName":"送電線","remarks":"",)"
                                           R"("latitudeDms":{"degree":35,"minute":40,"second":52},)"
                                           R"("longitudeDms":{"degree":139,"minute":7,"second":0},)"
                                           R"("cautionVicinityPhotoFileIds":[],"cautionReferenceFileIds":[]})");
        // The typed "送電線" is appended to the stored name "鉄塔". The untouched photo stays in the
        // body through its id "p1"; leaving it out would change the caution's attachments.
        QTest::newRow("modify") << true << QByteArray("PATCH")
                                << QByteArray(R"({"cautionId":5,"cautionName":"鉄塔送電線","remarks":"高さ60m",)"
                                              R"("latitudeDms":{"degree":35,"minute":1,"second":2},)"
                                              R"("longitudeDms":{"degree":139,"minute":3,"second":4},)"
                                              R"("cautionVicinityPhotoFileIds":["p1"],"cautionReferenceFileIds":[]})");
    }
    void savesTheBody()
    {
        QFETCH(bool, stored);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        AddModifyCautionPage *page =
            open(stored ? CautionPageType::modify : CautionPageType::add, stored ? storedCaution() : newCaution());
        auto *name = page->findChild<QLineEdit *>(u"cautionNameInput"_s);
        // Typing goes in at the cursor, so it is moved behind the stored name first; otherwise the
        // expected "鉄塔送電線" would depend on where the form left it. For a new caution the name is
        // empty and this is position 0.
        name->setCursorPosition(name->text().size());
        typeInto(name, u"送電線"_s);
        // The change of the name evaluates the form, which was not ready after opening.
        QVERIFY(submit(page)->isEnabled());
        _rig->window().click(submit(page));
        QCOMPARE(closedWith(), std::optional<DialogActionType>(DialogActionType::add));
        // Checked before first() is used: a failed comparison leaves the test, so the lines below
        // do not read from an empty list.
        QCOMPARE(_rig->server.requests().size(), 1);
        QCOMPARE(_rig->server.requests().first().method, method);
        // Both kinds of save go to the same path. The method and the id in the body tell them
        // apart.
        QCOMPARE(_rig->server.requests().first().path, QByteArray("/heli/api/v1/cautions"));
        QCOMPARE(_rig->server.requests().first().body, body);
    }

    // A full remarks box keeps its text wherever more is typed; the save sends what it shows.
    void aFullRemarksBoxKeepsItsText()
    {
        AddModifyCautionPage *page = open(CautionPageType::modify, storedCaution());
        auto *remarks = page->findChild<QPlainTextEdit *>(u"remarksInput"_s);
        // 498 characters, a line break and an emoji make 500. QString counts 501, because the
        // emoji takes two UTF-16 units, so cutting at a wrong unit would split it.
        const QString full = u"備考"_s.repeated(249) + u"\n😀"_s;
        remarks->selectAll();
        // Arrives in one step, as a paste does, and replaces the selected old text. Only the "!"
        // beyond the full text may be dropped.
        remarks->insertPlainText(full + u"!"_s);
        QCOMPARE(remarks->toPlainText(), full);
        QTextCursor start = remarks->textCursor();
        // Typing at the very start shows that the newcomer is dropped. Cutting the text at its end
        // instead would let "あ" in and lose the emoji.
        start.setPosition(0);
        remarks->setTextCursor(start);
        typeInto(remarks, u"あ"_s);
        QCOMPARE(remarks->toPlainText(), full);
        _rig->window().click(submit(page));
        QCOMPARE(closedWith(), std::optional<DialogActionType>(DialogActionType::add));
        const QJsonObject sent = QJsonDocument::fromJson(_rig->server.requests().first().body).object();
        QCOMPARE(sent.value(u"remarks"_s).toString(), full);
    }

    // A refused save or a 2xx reply that does not decode: one error dialog, the input kept, the button
    // disabled until the next change.
    void aFailedSaveKeepsTheInput_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("500") << 500 << QByteArray(R"({"errors":[]})");
        // A status that reports success is not enough: the reply has to decode as well, or the
        // save counts as failed.
        QTest::newRow("2xx text") << 200 << QByteArray("saved");
    }
    void aFailedSaveKeepsTheInput()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        _rig->server.setDefault(status == 200 ? ReplyScript::text(200, reply) : ReplyScript::json(status, reply));
        AddModifyCautionPage *page = open(CautionPageType::modify, storedCaution());
        auto *remarks = page->findChild<QPlainTextEdit *>(u"remarksInput"_s);
        // The form is not ready right after opening, so something has to change before it can be
        // sent.
        typeInto(remarks, u"!"_s);
        QVERIFY(submit(page)->isEnabled());
        _rig->window().click(submit(page));
        QTRY_COMPARE_WITH_TIMEOUT(errorDialogs(), 1, kLimitMs);
        QCOMPARE(_rig->window().routesShowing<AddModifyCautionPage>(), 1);
        QVERIFY(!submit(page)->isEnabled());
        // Looks for the character anywhere, since the test does not set the cursor before typing.
        QVERIFY(remarks->toPlainText().contains(u'!'));
        // Leaves time for a second dialog to turn up; a count taken at once could miss it.
        QTest::qWait(50);
        QCOMPARE(errorDialogs(), 1);
        _rig->window().click(_rig->window().top()->findChild<QWidget *>(u"closeButton"_s));
        QTRY_COMPARE(errorDialogs(), 0);
        // The failed save disabled the button, and any further change is enough to offer the save
        // again.
        typeInto(remarks, u"?"_s);
        QVERIFY(submit(page)->isEnabled());
    }

    // A pick that is no JPEG gives one notJpg dialog and the next valid pick none; the chips show the picks,
    // and a click on a chip's name removes its entry and evaluates the form again.
    void picksShowAsChips()
    {
        QVERIFY(_files.isValid());
        AddModifyCautionPage *page = open(CautionPageType::modify, storedCaution());
        QVERIFY(!submit(page)->isEnabled());
        _rig->server.enqueue(ReplyScript::json(200, R"({"fileType":2,"fileIds":["up-1"]})"));
        // The picker hands these out one for each click on the link: first the refused "a.png",
        // then "b.jpg".
        _rig->picker->answers = {jpeg(u"a.png"_s), jpeg(u"b.jpg"_s)};
        _rig->window().click(page->findChild<QWidget *>(u"photoSelectLink"_s));
        QTRY_COMPARE_WITH_TIMEOUT(errorDialogs(), 1, kLimitMs);
        QVERIFY(shows(_rig->window().top(), hv::ErrorDialog::message(hv::ErrorDialogType::notJpg)));
        _rig->window().click(_rig->window().top()->findChild<QWidget *>(u"closeButton"_s));
        QTRY_COMPARE(errorDialogs(), 0);
        _rig->window().click(page->findChild<QWidget *>(u"photoSelectLink"_s));
        // The new pick goes behind the photo the caution already had. The chip is waited for,
        // because the upload has to be answered first.
        QTRY_COMPARE_WITH_TIMEOUT(chips(page, u"photoChips"_s), (QStringList{u"p1.jpg"_s, u"b.jpg"_s}), kLimitMs);
        QTest::qWait(50);
        QCOMPARE(errorDialogs(), 0);
        // The picker is told which extensions to offer, and the form still checks what comes back:
        // "a.png" was refused above.
        QCOMPARE(_rig->picker->asked.last().extensions, (QStringList{u"jpg"_s, u"jpeg"_s}));
        // A finished pick evaluates the form: the stored caution is ready now.
        QVERIFY(submit(page)->isEnabled());

        // A failed save leaves the form not ready; a removal evaluates it again.
        _rig->server.enqueue(ReplyScript::json(500, R"({"errors":[]})"));
        _rig->window().click(submit(page));
        QTRY_COMPARE_WITH_TIMEOUT(errorDialogs(), 1, kLimitMs);
        _rig->window().click(_rig->window().top()->findChild<QWidget *>(u"closeButton"_s));
        QTRY_COMPARE(errorDialogs(), 0);
        QVERIFY(!submit(page)->isEnabled());
        // findChild returns the first match, which is the chip of "p1.jpg". After the click
        // "b.jpg" is the one left.
        QWidget *chip = page->findChild<QWidget *>(u"photoChips"_s)->findChild<QWidget *>(u"fileNameChipName"_s);
        _rig->window().click(chip);
        QTRY_COMPARE(chips(page, u"photoChips"_s), QStringList{u"b.jpg"_s});
        QVERIFY(submit(page)->isEnabled());
    }
};

// Builds the QApplication that widgets need and runs the private slots as tests. The moc file is
// included below because a class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(TestAddModifyCautionPage)
#include "tst_add_modify_caution_page.moc"
