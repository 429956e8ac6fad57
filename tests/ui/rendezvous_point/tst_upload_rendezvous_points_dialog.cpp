// The bulk registration dialog against a scripted server, with a fake repository where the size of the zip
// matters: the 1 GiB edge, the picker, the archive's entries and where their CSV lands, both requests as sent,
// the refusals and failures shown, the close results, and a cancel while a request runs.
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "common/constant/dialog_action_type.h"
#include "model/data_source/reply_kinds.h"
#include "model/entity/auth.h"
#include "state/shared_preference.h"
#include "support/await_task.h"
#include "support/change_list_fakes.h"
#include "support/layout_faults.h"
#include "support/scripted_server_rig.h"
#include "support/zip_fixture.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/rendezvous_point/upload_rendezvous_points_dialog.h"
#include "ui/rendezvous_point/upload_rendezvous_points_notifier.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using hv::DialogActionType;
using hv::UploadState;
using hv::test::ReplyScript;

namespace {

constexpr int kLimitMs = 5000;
// A refusal of a few hundred MB travels and is read within this, under the sanitizers too.
constexpr int kReadLimitMs = 120'000;
const QByteArray kCsv = "拠点名,GPS番号\r\n八王子市消防署,A1";
const QByteArray kResults = R"({"uploadResults":[{"csvRowNumber":2,"referenceFileIds":["up-1"],)"
                            R"("vicinityPhotoFileIds":[]},{"csvRowNumber":3,"referenceFileIds":[],)"
                            R"("vicinityPhotoFileIds":["up-2","up-3"]}]})";
const QByteArray kFileInfoList = R"([{"csvRowNumber":2,"referenceFileIds":["up-1"],"vicinityPhotoFileIds":[]},)"
                                 R"({"csvRowNumber":3,"referenceFileIds":[],"vicinityPhotoFileIds":["up-2","up-3"]}])";

using Entry = hv::test::ZipEntry;

// A DataError refusal of `count` faulty rows from row 12 on, each with its first `columns` columns faulty (GPS番号,
// RP名称, then 項目3 on) with values of `valueBytes`, the row texts, and where each row ends in the body.
struct DataError {
    ReplyScript reply;
    QStringList texts;
    QList<qsizetype> rowEnds;

    // The rows whole within the body's first `bytes`.
    [[nodiscard]] qsizetype rowsWithin(qsizetype bytes) const
    {
        return std::upper_bound(rowEnds.cbegin(), rowEnds.cend(), bytes) - rowEnds.cbegin();
    }
};

DataError dataErrorOf(int count, int columns = 2, qsizetype valueBytes = 1)
{
    const QByteArray value(valueBytes, 'x');
    QByteArray faults;
    QStringList names;
    for (int column = 0; column < columns; ++column) {
        const QString name = column == 0 ? u"GPS番号"_s : column == 1 ? u"RP名称"_s : u"項目%1"_s.arg(column + 1);
        faults += QByteArray(column ? "," : "") + R"({"column":")" + name.toUtf8() + R"(","value":")" + value +
                  R"(","errorMessage":"入力値が正しくありません"})";
        names << name;
    }
    const QString columnText = names.join(u", "_s);
    const QByteArray rowTail =
        R"(,"amountOfErrorColumns":)" + QByteArray::number(columns) + R"(,"errorColumns":[)" + faults + "]}";
    DataError refusal;
    QByteArray body = R"({"errors":[{"code":"DataError","message":"m","additionalInfo":{"amountOfErrors":)" +
                      QByteArray::number(count) + R"(,"dataErrors":[)";
    body.reserve(body.size() + qsizetype(count) * (rowTail.size() + 16));
    refusal.texts.reserve(count);
    refusal.rowEnds.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Appended piece by piece: the pieces are copied by the library, not by a loop of this unoptimised test.
        body.append(i ? "," : "").append(R"({"row":)").append(QByteArray::number(12 + i)).append(rowTail);
        refusal.rowEnds << body.size();
        refusal.texts << u"%1行目 "_s.arg(12 + i) + columnText;
    }
    refusal.reply = ReplyScript::json(400, std::move(body.append("]}}]}")));
    return refusal;
}

QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(root).relativeFilePath(it.next()));
    }
    return files;
}

// Answers the first step without rows and records the size of the zip it was asked to send.
class FakeBulkUploads final : public hv::test::RendezvousPointChangeListFake
{
public:
    QStringList calls;

    QCoro::Task<hv::Result<hv::ApiUploadResultEntities>> fileBulkUpload(QString zipPath, QString userId) override
    {
        calls << u"file/bulk-upload %1 %2"_s.arg(QFileInfo(zipPath).size()).arg(userId);
        co_return hv::Success<hv::ApiUploadResultEntities>{};
    }
    QCoro::Task<hv::Result<hv::ApiRendezvousPoints>>
    fetchRendezvousPointsDiff(std::optional<QString>, std::optional<hv::CancellationToken>) override
    {
        co_return hv::test::transportFailure(hv::TransportErrorKind::other);
    }
};

} // namespace

Q_DECLARE_METATYPE(QList<Entry>)
Q_DECLARE_METATYPE(ReplyScript)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(UploadState)

class TestUploadRendezvousPointsDialog final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::ScriptedServerRig> _rig;
    std::shared_ptr<FakeBulkUploads> _fake;
    std::optional<QCoro::Task<std::optional<DialogActionType>>> _closed;
    QPointer<hv::UploadRendezvousPointsDialog> _dialog;

    void start(bool fakeRepository)
    {
        std::vector<hv::ProviderOverride> overrides;
        if (fakeRepository) {
            _fake = std::make_shared<FakeBulkUploads>();
            overrides.push_back(hv::rendezvousPointRepositoryProvider.overrideWithValue(
                std::shared_ptr<hv::RendezvousPointRepository>(_fake)));
        }
        _rig.emplace(std::move(overrides));
        hv::test::awaitTask(hv::SharedPreference::login(hv::Auth{.userId = u"user_id"_s}));
        _dialog = new hv::UploadRendezvousPointsDialog(_rig->container());
        _closed.emplace(
            _rig->navigator().push<DialogActionType>(_dialog, hv::RouteOptions::dialog().withDismissable(false)));
        QVERIFY(QTest::qWaitForWindowExposed(_dialog));
    }
    UploadState state() { return _rig->container().read(hv::uploadRendezvousPointsStateProvider); }
    QString temporary() { return _rig->fixture().directories()->temporary(); }
    QString zipPath(const QString &name) { return QDir(temporary()).filePath(u"../"_s + name); }
    bool click(const QString &key)
    {
        auto *button = _dialog ? _dialog->findChild<QAbstractButton *>(key) : nullptr;
        if (!button || !button->isVisible()) {
            return false;
        }
        // Straight to the button: the dialog's size follows its body, so a position taken now may be stale.
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    QStringList labels(const QString &key)
    {
        QStringList texts;
        for (const QLabel *label : _dialog->findChildren<QLabel *>(key)) {
            if (label->isVisible()) {
                texts << label->text();
            }
        }
        return texts;
    }
    // Picks the zip and waits for the confirmation.
    void pickAndUpload(const QString &zip)
    {
        _rig->picker->answers = {zip};
        QVERIFY(click(u"selectZipFileButtonKey"_s));
        QTRY_COMPARE_WITH_TIMEOUT(state(), UploadState::uploaded, kLimitMs);
    }
    std::optional<DialogActionType> closedWith() { return hv::test::awaitTask(std::move(*_closed)); }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }
    void cleanup()
    {
        _closed.reset();
        _rig.reset();
        _fake.reset();
    }

    // At the smallest window the program allows and at the one it opens at, no label, box or button of the dialog
    // overlaps another or is cut.
    void theDialogFitsEveryWindow_data() { hv::test::addWindowSizeRows(); }
    void theDialogFitsEveryWindow()
    {
        QFETCH(QSize, size);
        start(true);
        hv::test::layOutAt(_dialog, size, u"upload_rendezvous_points"_s);
        HV_VERIFY_LAYOUT(_dialog);
        QVERIFY(_rig->navigator().rect().contains(_dialog->geometry()));
    }

    // A zip one byte under 1 GiB is sent; one of 1 GiB is refused with its message before any request; a
    // cancelled picker leaves the dialog as it was.
    void sizeEdge_data()
    {
        QTest::addColumn<std::optional<qint64>>("size");
        QTest::addColumn<UploadState>("expected");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("1 GiB - 1") << std::optional<qint64>(1'073'741'823) << UploadState::uploaded
                                   << QStringList{u"file/bulk-upload 1073741823 user_id"_s};
        QTest::newRow("1 GiB") << std::optional<qint64>(1'073'741'824) << UploadState::invalid << QStringList{};
        QTest::newRow("cancelled picker") << std::optional<qint64>() << UploadState::initial << QStringList{};
    }
    void sizeEdge()
    {
        QFETCH(std::optional<qint64>, size);
        QFETCH(UploadState, expected);
        QFETCH(QStringList, calls);
        start(true);
        if (size) {
            // Sparse: no gigabyte is written.
            QFile zip(zipPath(u"big.zip"_s));
            QVERIFY(zip.open(QIODevice::WriteOnly) && zip.resize(*size));
            _rig->picker->answers = {zip.fileName()};
        }
        QVERIFY(click(u"selectZipFileButtonKey"_s));
        QCOMPARE(_rig->picker->asked.size(), 1);
        QCOMPARE(_rig->picker->asked.at(0).extensions, QStringList{u"zip"_s});
        QTRY_COMPARE_WITH_TIMEOUT(state(), expected, kLimitMs);
        QTest::qWait(20);
        QCOMPARE(_fake->calls, calls);
        if (expected == UploadState::invalid) {
            QCOMPARE(labels(u"errorMessage"_s),
                     QStringList{u"ファイルサイズが1GBを超えるためアップロードできません。"_s});
            QVERIFY(labels(u"errorCount"_s).isEmpty());
        }
        QVERIFY(click(expected == UploadState::invalid ? u"closeButton"_s : u"cancelButton"_s));
        QCOMPARE(closedWith(), std::optional(DialogActionType::cancel));
    }

    // The CSV sent is the first file entry ending in "RP.csv", under its last component, written only inside the
    // private folder, which is gone after the registration; none gives noRpCsv without a second request. Both
    // requests carry "user_id"; the second sends the first reply's results as one compact array, and its text
    // reply counts as done; "閉じる" then closes with complete.
    void registersTheArchivesCsv_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("sentAs");
        const QList<Entry> beforeRoot{{u"data/pointsRP.csv"_s, "first"}, {u"RP.csv"_s, "second"}};
        QTest::newRow("first of two") << beforeRoot << u"pointsRP.csv"_s;
        QTest::newRow("lower case only") << QList<Entry>{{u"rp.csv"_s, kCsv}} << QString();
        QTest::newRow("folder skipped") << QList<Entry>{{u"xRP.csv/"_s, {}}, {u"RP.csv"_s, kCsv}} << u"RP.csv"_s;
        QTest::newRow("parent steps") << QList<Entry>{{u"../../evil RP.csv"_s, kCsv}} << u"evil RP.csv"_s;
        QTest::newRow("absolute") << QList<Entry>{{u"/abs/RP.csv"_s, kCsv}} << u"RP.csv"_s;
        QTest::newRow("drive letter") << QList<Entry>{{u"C:\\x\\RP.csv"_s, kCsv}} << u"RP.csv"_s;
        QTest::newRow("encrypted") << QList<Entry>{{u"RP.csv"_s, kCsv, true}} << QString();
    }
    void registersTheArchivesCsv()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, sentAs);
        start(false);
        const QString zip = zipPath(u"points.zip"_s);
        QVERIFY(!hv::test::writeZip(zip, entries, 8).isEmpty());
        _rig->server.enqueue(ReplyScript::json(200, kResults));
        _rig->server.enqueue(ReplyScript::text(200, "registered"));
        pickAndUpload(zip);
        QCOMPARE(labels(u"title"_s), QStringList{u"一括登録"_s});
        QVERIFY(_dialog->findChild<QWidget *>(u"zipFileName"_s)->isVisible());

        QVERIFY(click(u"uploadZipFileButtonKey"_s));
        // The confirmation goes with the first press, before the CSV is out of the archive.
        QVERIFY(!click(u"uploadZipFileButtonKey"_s));
        QTRY_VERIFY_WITH_TIMEOUT(state() == UploadState::successed || state() == UploadState::invalid, kLimitMs);
        const QList<hv::dev::HttpRequestRecord> requests = _rig->server.requests();
        QCOMPARE(requests.at(0).parts.size(), 2);
        QCOMPARE(requests.at(0).parts.at(0).fileName, std::optional<QByteArray>("points.zip"));
        QCOMPARE(requests.at(0).parts.at(1).body, QByteArray("user_id"));
        // Nothing was written beside the private folder, and the folder is gone.
        QCOMPARE(filesBelow(temporary()), QStringList());
        QVERIFY(!QFileInfo::exists(QDir(temporary()).filePath(u"../evil RP.csv"_s)));
        if (sentAs.isEmpty()) {
            QCOMPARE(state(), UploadState::invalid);
            QCOMPARE(requests.size(), 1);
            QCOMPARE(labels(u"errorMessage"_s),
                     QStringList{
                         u"ZIPファイル内に RP.csv が見つかりませんでした。\n修正の上、再度一括登録してください。"_s});
            QVERIFY(click(u"closeButton"_s));
            QCOMPARE(closedWith(), std::optional(DialogActionType::cancel));
            return;
        }
        QCOMPARE(state(), UploadState::successed);
        QCOMPARE(requests.size(), 2);
        const hv::dev::HttpRequestRecord &second = requests.at(1);
        QCOMPARE(second.path, QByteArray("/heli/api/v1/rendezvous-points/bulk-upload"));
        QCOMPARE(second.parts.at(0).fileName, std::optional<QByteArray>(sentAs.toUtf8()));
        QCOMPARE(second.parts.at(0).body, entries.constLast().body == "second" ? QByteArray("first") : kCsv);
        QCOMPARE(second.parts.at(1).body, kFileInfoList);
        QCOMPARE(second.parts.at(2).body, QByteArray("user_id"));
        QCOMPARE(labels(u"description"_s), QStringList{u"データの読み込みが完了しました"_s});
        QVERIFY(click(u"closeButton"_s));
        QCOMPARE(closedWith(), std::optional(DialogActionType::complete));
    }

    // What each failure shows: a DataError its count and the first five rows, every other refusal its message
    // alone; anything but a 400 error body, a reply that does not decode included, is otherError. A DataError is
    // read up to the limits of the call's own replies, and one longer than they allow as far as its rows are whole.
    void showsTheFailure_data()
    {
        QTest::addColumn<ReplyScript>("first");
        QTest::addColumn<ReplyScript>("second");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("count");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<qsizetype>("read");
        const DataError dataError = dataErrorOf(8);
        // One misspelt base faults every row of a 7,000-row CSV: a refusal of more than a megabyte.
        const DataError longDataError = dataErrorOf(7000);
        // More rows than an ordinary reply's list may hold.
        const DataError manyRows = dataErrorOf(100'001);
        // Every column of 7,000 rows faulty: more than an ordinary reply's 16 MiB.
        const DataError wideRows = dataErrorOf(7000, 37);
        // Longer than the calls keep, of rows with long faulty values: the rows whole within their limit are read, and
        // the server's count shown.
        const qsizetype limit = hv::kBulkRegistrationReplyLimits.bytes;
        const DataError cutRows = dataErrorOf(int(limit / 6000) + 1000, 2, 3000);
        QVERIFY(manyRows.texts.size() > hv::kMaxListElements);
        QVERIFY(wideRows.reply.body.size() > hv::kDefaultReplyBodyLimit);
        QVERIFY(cutRows.reply.body.size() > limit);
        const QString dataMessage = u"次のデータでエラーが発生しました。\n修正の上、再度一括登録してください。"_s;
        const QString other = u"データの記録に失敗しました。\nネットワークを確認して再試行してください。"_s;
        const ReplyScript ok = ReplyScript::json(200, kResults);
        const ReplyScript none;
        const auto countOf = [](const DataError &refusal) { return QStringList{u"%1件"_s.arg(refusal.texts.size())}; };
        QTest::newRow("DataError first") << dataError.reply << none << dataMessage << countOf(dataError)
                                         << dataError.texts.mid(0, 5) << qsizetype{8};
        QTest::newRow("DataError second")
            << ok << dataError.reply << dataMessage << countOf(dataError) << dataError.texts.mid(0, 5) << qsizetype{8};
        QTest::newRow("long DataError first") << longDataError.reply << none << dataMessage << countOf(longDataError)
                                              << longDataError.texts.mid(0, 5) << qsizetype{7000};
        QTest::newRow("long DataError second") << ok << longDataError.reply << dataMessage << countOf(longDataError)
                                               << longDataError.texts.mid(0, 5) << qsizetype{7000};
        QTest::newRow("100,001 rows first") << manyRows.reply << none << dataMessage << countOf(manyRows)
                                            << manyRows.texts.mid(0, 5) << qsizetype{100'001};
        QTest::newRow("100,001 rows second") << ok << manyRows.reply << dataMessage << countOf(manyRows)
                                             << manyRows.texts.mid(0, 5) << qsizetype{100'001};
        QTest::newRow("over 16 MiB second")
            << ok << wideRows.reply << dataMessage << countOf(wideRows) << wideRows.texts.mid(0, 5) << qsizetype{7000};
        QTest::newRow("cut at the limit first") << cutRows.reply << none << dataMessage << countOf(cutRows)
                                                << cutRows.texts.mid(0, 5) << cutRows.rowsWithin(limit);
        QTest::newRow("NoDataInCsv") << ReplyScript::json(400, R"({"errors":[{"code":"NoDataInCsv","message":"m"}]})")
                                     << none
                                     << u"RP.csv内にデータがありません。\n修正の上、再度一括登録してください。"_s
                                     << QStringList{} << QStringList{} << qsizetype{0};
        QTest::newRow("500") << ReplyScript::json(500, R"({"errors":[{"code":"DataError","message":"m"}]})") << none
                             << other << QStringList{} << QStringList{} << qsizetype{0};
        ReplyScript dropped;
        dropped.closeImmediately = true;
        QTest::newRow("transport, second") << ok << dropped << other << QStringList{} << QStringList{} << qsizetype{0};
        QTest::newRow("undecodable results") << ReplyScript::json(200, R"({"uploadResults":"x"})") << none << other
                                             << QStringList{} << QStringList{} << qsizetype{0};
    }
    void showsTheFailure()
    {
        QFETCH(ReplyScript, first);
        QFETCH(ReplyScript, second);
        QFETCH(QString, message);
        QFETCH(QStringList, count);
        QFETCH(QStringList, rows);
        QFETCH(qsizetype, read);
        start(false);
        const QString zip = zipPath(u"points.zip"_s);
        QVERIFY(!hv::test::writeZip(zip, {{u"RP.csv"_s, kCsv}}, 8).isEmpty());
        _rig->server.enqueue(first).enqueue(second);
        _rig->picker->answers = {zip};
        QVERIFY(click(u"selectZipFileButtonKey"_s));
        QTRY_VERIFY_WITH_TIMEOUT(state() == UploadState::uploaded || state() == UploadState::invalid, kReadLimitMs);
        int requests = 1;
        if (state() == UploadState::uploaded) {
            QVERIFY(click(u"uploadZipFileButtonKey"_s));
            QTRY_COMPARE_WITH_TIMEOUT(state(), UploadState::invalid, kReadLimitMs);
            requests = 2;
        }
        // Each request went out once, on a connection of its own; a dropped one is not sent again on a new one.
        QCOMPARE(_rig->server.connectionCount(), requests);
        QCOMPARE(labels(u"errorMessage"_s), QStringList{message});
        QCOMPARE(labels(u"errorCount"_s), count);
        QCOMPARE(labels(u"errorRow"_s), rows);
        QCOMPARE(_rig->container().notifier(hv::uploadRendezvousPointsStateProvider).uploadError().messages.size(),
                 read);
        QVERIFY(click(u"closeButton"_s));
        QCOMPARE(closedWith(), std::optional(DialogActionType::cancel));
    }

    // "キャンセル" while either request runs closes at once; the late answer is dropped with the notifiers gone.
    // The private folder outlives the dialog while the registration still sends its CSV, and goes once it ended.
    void cancelWhileARequestRuns_data()
    {
        QTest::addColumn<bool>("secondRequest");
        QTest::newRow("first request") << false;
        QTest::newRow("second request") << true;
    }
    void cancelWhileARequestRuns()
    {
        QFETCH(bool, secondRequest);
        start(false);
        const QString zip = zipPath(u"points.zip"_s);
        QVERIFY(!hv::test::writeZip(zip, {{u"RP.csv"_s, kCsv}}, 8).isEmpty());
        ReplyScript late = ReplyScript::json(200, kResults);
        late.delayBeforeHeaders = 600ms;
        if (secondRequest) {
            _rig->server.enqueue(ReplyScript::json(200, kResults));
            pickAndUpload(zip);
            QVERIFY(click(u"uploadZipFileButtonKey"_s));
        } else {
            _rig->picker->answers = {zip};
            QVERIFY(click(u"selectZipFileButtonKey"_s));
        }
        _rig->server.enqueue(late);
        QTRY_COMPARE_WITH_TIMEOUT(_rig->server.requests().size(), secondRequest ? 2 : 1, kLimitMs);
        QCOMPARE(state(), UploadState::verifying);
        QCOMPARE(labels(u"description"_s), QStringList{u"データを読み込んでいます"_s});
        QVERIFY(click(u"cancelButton"_s));
        QCOMPARE(closedWith(), std::optional(DialogActionType::cancel));
        QTRY_VERIFY_WITH_TIMEOUT(!_dialog, kLimitMs);
        QCOMPARE(filesBelow(temporary()).filter(u"RP.csv"_s).size(), secondRequest ? 1 : 0);
        // The answer arrives and finds nobody.
        QTest::qWait(900);
        QCOMPARE(filesBelow(temporary()), QStringList());
        QCOMPARE(_rig->navigator().stack().routes().size(), 0);
    }
};

QTEST_MAIN(TestUploadRendezvousPointsDialog)
#include "tst_upload_rendezvous_points_dialog.moc"
