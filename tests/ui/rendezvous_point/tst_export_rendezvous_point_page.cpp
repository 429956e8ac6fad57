// The export dialog against fake repositories and a temporary downloads folder: the range each role sends, the
// layout and columns the boxes give, the base of the computed columns, and what the user sees when an export
// is cancelled, when a page fails and when the file cannot be saved.
#include <memory>
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QThreadPool>

#include "common/constant/dialog_action_type.h"
#include "common/constant/user_role.h"
#include "model/entity/rendezvous_point.h"
#include "model/entity/rendezvous_point_csv.h"
#include "state/app_directory_provider.h"
#include "support/admin_rig.h"
#include "support/app_fixture.h"
#include "support/layout_faults.h"
#include "support/rendezvous_point_fakes.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/rendezvous_point/export_rendezvous_point_page.h"
#include "ui/rendezvous_point/export_rendezvous_point_page_state_notifier.h"

using namespace Qt::StringLiterals;
using hv::DialogActionType;
using hv::ExportCSVKey;
using hv::Location;
using hv::LocationGroup;
using hv::RendezvousPoint;
using hv::UserRole;

namespace {

constexpr int kLimitMs = 5000;

QList<std::shared_ptr<RendezvousPoint>> points(qsizetype count)
{
    QList<std::shared_ptr<RendezvousPoint>> list;
    for (qsizetype i = 1; i <= count; ++i) {
        auto point = std::make_shared<RendezvousPoint>();
        point->rendezvousPointId = i;
        point->rendezvousPointName = u"地点%1"_s.arg(i);
        point->mapPage = u"P-%1"_s.arg(i);
        point->gpsNumber = u"GPS%1"_s.arg(i);
        point->latitude = 35.0 + double(i) / 100;
        point->longitude = 139.5;
        list << point;
    }
    return list;
}

std::shared_ptr<Location> base(qint64 id, const QString &name, double latitude)
{
    return std::make_shared<Location>(
        Location{.locationId = id, .locationName = name, .latitude = latitude, .longitude = 139.0, .flightSpeed = 120});
}

std::shared_ptr<LocationGroup> group(qint64 id, const QString &name, QList<std::shared_ptr<Location>> locations)
{
    return std::make_shared<LocationGroup>(LocationGroup{
        .locationGroupId = id, .locationGroupName = name, .locations = hv::ConstList(std::move(locations))});
}

// The file's lines without the BOM.
QStringList lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray bytes = file.readAll();
    if (!bytes.startsWith("\xEF\xBB\xBF")) {
        return {u"no BOM"_s};
    }
    return QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s);
}

QString quotedTitles(const QList<ExportCSVKey> &keys)
{
    return hv::generateTitle(keys).join(u',');
}

} // namespace

class TestExportRendezvousPointPage final : public QObject
{
    Q_OBJECT

private:
    std::optional<hv::test::AppFixture> _app;
    hv::test::RpServer _rp;
    hv::test::AdminServer _admin;
    std::optional<hv::test::AdminRig> _rig;
    std::optional<QCoro::Task<std::optional<DialogActionType>>> _closed;
    std::shared_ptr<Location> _ownBase;
    std::shared_ptr<Location> _otherBase;

    void open(UserRole role)
    {
        auto user = std::make_shared<hv::User>(hv::User{.userId = u"u1"_s, .role = hv::code(role).toString()});
        user->accountAttribute = hv::AccountAttribute{.location = _ownBase, .csManagementGroup = _admin.groups.at(0)};
        auto *page = new hv::ExportRendezvousPointPage(_rig->container(), user);
        _closed.emplace(
            _rig->navigator().push<DialogActionType>(page, hv::RouteOptions::dialog().withDismissable(false)));
        [&] { QVERIFY(QTest::qWaitForWindowExposed(page)); }();
        // The group list has loaded and the initial group is chosen.
        QTRY_VERIFY_WITH_TIMEOUT(!state().state()._locationGroup->locationGroupName.isEmpty(), kLimitMs);
    }
    hv::ExportRendezvousPointPageState &state()
    {
        return _rig->container().notifier(hv::exportRendezvousPointPageStateProvider);
    }
    QString downloads() const { return _app->directories()->downloads(); }
    QStringList files() const { return QDir(downloads()).entryList(QDir::Files | QDir::Hidden); }
    QString file() const { return files().isEmpty() ? QString() : QDir(downloads()).filePath(files().first()); }
    QCheckBox *box(const QString &label)
    {
        for (QCheckBox *candidate : _rig->navigator().findChildren<QCheckBox *>()) {
            if (candidate->isVisible() && candidate->text() == label) {
                return candidate;
            }
        }
        return nullptr;
    }
    hv::ExportRendezvousPointAlertContent *progress() { return _rig->shown<hv::ExportRendezvousPointAlertContent>(); }
    QString progressText()
    {
        const auto *label = progress() ? progress()->findChild<QLabel *>(u"exportProgressText"_s) : nullptr;
        return label ? label->text() : QString();
    }
    // "CSV出力", then waits until the file is written and closes the progress with "閉じる".
    void exportAndClose()
    {
        QVERIFY(_rig->click(u"exportCsvButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(progressText(), u"データ出力が完了しました"_s, kLimitMs);
        QVERIFY(_rig->click(u"closeButton"_s, progress()));
        QTRY_VERIFY(!progress());
    }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    void init()
    {
        _app.emplace();
        _rp = {};
        _admin = {};
        _rp.points = points(45);
        _ownBase = base(11, u"本部"_s, 35.2);
        _otherBase = base(12, u"分署"_s, 34.0);
        _admin.groups = {group(7, u"関東"_s, {_ownBase, _otherBase}), group(8, u"関西"_s, {})};
        std::vector<hv::ProviderOverride> overrides = hv::test::fakeRendezvousPointRepositories(_rp);
        for (hv::ProviderOverride &o : hv::test::fakeAdminRepositories(_admin)) {
            overrides.push_back(std::move(o));
        }
        overrides.push_back(hv::directoriesProvider.overrideWithValue(
            std::static_pointer_cast<const hv::Directories>(_app->directories())));
        _rig.emplace(std::move(overrides));
    }
    void cleanup()
    {
        _closed.reset();
        _rig.reset();
        _app.reset();
    }

    // At the smallest window the program allows and at the one it opens at, no label, box or button of the dialog
    // overlaps another or is cut.
    void theDialogFitsEveryWindow_data() { hv::test::addWindowSizeRows(); }
    void theDialogFitsEveryWindow()
    {
        QFETCH(QSize, size);
        open(UserRole::dataAdmin);
        QWidget *page = _rig->shown<hv::ExportRendezvousPointPage>();
        hv::test::layOutAt(page, size, u"export_rendezvous_points"_s);
        HV_VERIFY_LAYOUT(page);
        QVERIFY(_rig->navigator().rect().contains(page->geometry()));
    }

    // A data administrator exports every group with no base filter and empty computed columns; the boxes choose
    // the columns, each decimal coordinate by its own box; the input layout has its 37 columns whatever the
    // boxes say, which it disables without changing. A missing downloads folder is created.
    void writesTheChosenLayout_data()
    {
        QTest::addColumn<QStringList>("untick");
        QTest::addColumn<bool>("forInput");
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("columns");

        const QList<ExportCSVKey> all = hv::allExportCsvKeys();
        QList<ExportCSVKey> withoutLongitude = all;
        withoutLongitude.removeAll(ExportCSVKey::longitude);
        QList<ExportCSVKey> withoutLatitude = all;
        withoutLatitude.removeAll(ExportCSVKey::latitude);
        const QString input = hv::generateTitleForInput().join(u',');

        QTest::newRow("every box") << QStringList{} << false << quotedTitles(all) << 36;
        QTest::newRow("longitude unticked")
            << QStringList{u"経度（10進法）"_s} << false << quotedTitles(withoutLongitude) << 35;
        QTest::newRow("latitude unticked")
            << QStringList{u"緯度（10進法）"_s} << false << quotedTitles(withoutLatitude) << 35;
        QTest::newRow("input layout, boxes unticked")
            << QStringList{u"拠点名"_s, u"所在地（住所）"_s, u"時間"_s} << true << input << 37;
    }
    void writesTheChosenLayout()
    {
        QFETCH(QStringList, untick);
        QFETCH(bool, forInput);
        QFETCH(QString, header);
        QFETCH(int, columns);

        open(UserRole::dataAdmin);
        QCOMPARE(_rig->navigator().findChild<QComboBox *>(u"locationGroupDropdown"_s)->currentText(),
                 u"全拠点グループ"_s);
        for (const QString &label : untick) {
            QVERIFY2(box(label), qPrintable(label));
            box(label)->click();
        }
        if (forInput) {
            box(u"一括登録用フォーマット"_s)->click();
            for (const QString &label : untick) {
                QVERIFY(!box(label)->isEnabled());
                QVERIFY(!box(label)->isChecked());
            }
            QVERIFY(!box(u"RP名称"_s)->isEnabled());
            QVERIFY(box(u"RP名称"_s)->isChecked());
        }
        QVERIFY(QDir(downloads()).removeRecursively());

        exportAndClose();
        QCOMPARE(_rp.callsStartingWith(u"search"_s).size(), 3);
        for (const QString &call : _rp.calls) {
            QVERIFY2(call.contains(u"\"locationGroupId\":null,\"locationId\":null"_s), qPrintable(call));
        }
        QCOMPARE(files().size(), 1);
        const QStringList written = lines(file());
        QCOMPARE(written.size(), 46);
        QCOMPARE(written.first(), header);
        QCOMPARE(written.at(1).split(u',').size(), columns);
        if (!forInput && untick.isEmpty()) {
            // The bearing, the two distances and the time: no base for an administrator.
            const QStringList cells = written.at(1).split(u',');
            const qsizetype azimuth = hv::generateTitle(hv::allExportCsvKeys()).indexOf(u"\"方位\""_s);
            QCOMPARE(cells.mid(azimuth, 4), QStringList(4, u"\"\""_s));
        }
        // The export dialog stays, for another export.
        QVERIFY(_rig->shown<hv::ExportRendezvousPointPage>());
        QVERIFY(!_closed->isReady());
    }

    // A cs user's group is fixed to the CS management group; a base of it narrows the range, and the computed
    // columns are still measured from the user's own base.
    void aCsUserMeasuresFromTheOwnBase()
    {
        open(UserRole::cs);
        auto *groups = _rig->navigator().findChild<QComboBox *>(u"locationGroupDropdown"_s);
        auto *bases = _rig->navigator().findChild<QComboBox *>(u"locationDropdown"_s);
        QCOMPARE(groups->currentText(), u"関東"_s);
        QVERIFY(!groups->isEnabled());
        QCOMPARE(bases->count(), 3);
        bases->setCurrentIndex(2);
        emit bases->activated(2);
        QCOMPARE(bases->currentText(), u"分署"_s);

        exportAndClose();
        QVERIFY(_rp.calls.first().contains(u"\"locationGroupId\":7,\"locationId\":12"_s));
        const QStringList written = lines(file());
        const QList<ExportCSVKey> computed{ExportCSVKey::azimuth, ExportCSVKey::distanceNm, ExportCSVKey::distanceKm,
                                           ExportCSVKey::flightTime};
        const qsizetype at = hv::generateTitle(hv::allExportCsvKeys()).indexOf(u"\"方位\""_s);
        const QStringList cells = written.at(1).split(u',').mid(at, 4);
        QCOMPARE(cells, hv::csvRowStrings(*_rp.points.first(), computed, _ownBase.get()));
        QVERIFY(cells != hv::csvRowStrings(*_rp.points.first(), computed, _otherBase.get()));
        QVERIFY(!cells.contains(u"\"\""_s));
    }

    // "キャンセル" while the pages load writes nothing; the next export gets every page although the cancelled
    // export's page lands in the middle of it.
    void aCancelledExportWritesNothing()
    {
        open(UserRole::dataAdmin);
        auto gate = std::make_shared<hv::test::Gate>();
        _rp.searchGates[1] = gate;
        QVERIFY(_rig->click(u"exportCsvButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(_rp.searchCount, 2, kLimitMs);
        QCOMPARE(progressText(), u"データを出力しています"_s);
        QVERIFY(_rig->click(u"cancelButton"_s, progress()));
        QTRY_VERIFY(!progress());
        QVERIFY(_rig->shown<hv::ExportRendezvousPointPage>());
        QCOMPARE(files(), QStringList{});

        QVERIFY(_rig->click(u"exportCsvButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(_rp.searchCount, 3, kLimitMs);
        gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(progressText(), u"データ出力が完了しました"_s, kLimitMs);
        QCOMPARE(_rp.searchCount, 5);
        QCOMPARE(lines(file()).size(), 46);
    }

    // "キャンセル" once every point has arrived, while the file is written, leaves no file, not even a temporary
    // one, whenever the cancel lands.
    void aCancelWhileWritingLeavesNoFile()
    {
        _rp.points = points(100000);
        _rp.pageSize = 100000;
        open(UserRole::dataAdmin);
        auto gate = std::make_shared<hv::test::Gate>();
        _rp.searchGates[0] = gate;
        QVERIFY(_rig->click(u"exportCsvButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(_rp.searchCount, 1, kLimitMs);
        gate->open();
        QTest::qWait(20);
        QCOMPARE(_rp.searchCount, 1);
        QVERIFY(_rig->click(u"cancelButton"_s, progress()));
        QTRY_VERIFY(!progress());
        QVERIFY(QThreadPool::globalInstance()->waitForDone(kLimitMs));
        QTest::qWait(50);
        QCOMPARE(files(), QStringList{});
    }

    // A group list that fails shows errorWithRetry; once "読み込む" has loaded it, the initial group is chosen.
    void aFailedGroupListIsRetried()
    {
        _admin.groupLists.push_back(hv::test::networkFailure());
        auto user =
            std::make_shared<hv::User>(hv::User{.userId = u"u1"_s, .role = hv::code(UserRole::dataAdmin).toString()});
        auto *page = new hv::ExportRendezvousPointPage(_rig->container(), user);
        _closed.emplace(
            _rig->navigator().push<DialogActionType>(page, hv::RouteOptions::dialog().withDismissable(false)));
        QTRY_VERIFY_WITH_TIMEOUT(_rig->shown<QWidget>(u"retryButton"_s), kLimitMs);
        QVERIFY(state().state()._locationGroup->locationGroupName.isEmpty());
        QVERIFY(_rig->click(u"retryButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(state().state()._locationGroup->locationGroupName, u"全拠点グループ"_s, kLimitMs);
        QTRY_COMPARE(_rig->navigator().findChild<QComboBox *>(u"locationGroupDropdown"_s)->currentText(),
                     u"全拠点グループ"_s);
    }

    // A failed page ends the export without a file and offers "読み込む", which runs the whole export again.
    void aFailedPageOffersARetry()
    {
        open(UserRole::dataAdmin);
        _rp.searches.push_back({});
        _rp.searches.push_back(hv::test::networkFailure());
        QVERIFY(_rig->click(u"exportCsvButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_rig->shown<hv::ErrorDialog>(), kLimitMs);
        QTRY_VERIFY(!progress());
        QCOMPARE(_rig->dialogs.last(), u"ErrorDialog (fixed)"_s);
        QVERIFY(_rig->shown<QWidget>(u"retryButton"_s));
        QCOMPARE(files(), QStringList{});

        QVERIFY(_rig->click(u"retryButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(progressText(), u"データ出力が完了しました"_s, kLimitMs);
        QCOMPARE(_rp.searchCount, 5);
        QCOMPARE(lines(file()).size(), 46);
    }

    // A file that cannot be saved shows the error; the progress dialog and its spinner are gone.
    void aFailedSaveShowsTheError()
    {
        open(UserRole::dataAdmin);
        const QString name =
            hv::csvFileName(_rig->container().clock().now().toLocalTime().toString(u"yyyyMMddHHmmss"_s));
        QVERIFY(QDir(downloads()).mkpath(name));
        QVERIFY(_rig->click(u"exportCsvButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_rig->shown<hv::ErrorDialog>(), kLimitMs);
        QTRY_VERIFY(!progress());
        QVERIFY(!_rig->shown<QWidget>(u"retryButton"_s));
        QCOMPARE(files(), QStringList{});
        QVERIFY(_rig->click(u"closeButton"_s));
        QTRY_VERIFY(!_rig->shown<hv::ErrorDialog>());
        QVERIFY(_rig->shown<hv::ExportRendezvousPointPage>());
    }
};

QTEST_MAIN(TestExportRendezvousPointPage)
#include "tst_export_rendezvous_point_page.moc"
