// The management page in the whole program against the development server: a data administrator searches,
// deletes one point, then bulk-deletes two of which one was deleted meanwhile; each change is followed by a
// search and a pull, and the local copy loses both points. A data administrator registers a point with a PDF
// and a photo, then renames it: the pulls store it with its position and move its files along.
#include <algorithm>
#include <memory>
#include <optional>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcoronetworkreply.h>

#include "common/constant/storage_names.h"
#include "model/local_db/local_read_providers.h"
#include "state/app_directory_provider.h"
#include "support/await_provider.h"
#include "support/await_task.h"
#include "support/management_list_rows.h"
#include "support/program_rig.h"
#include "ui/common/kit/management_list_view.h"
#include "ui/rendezvous_point/add_modify_rendezvous_point_page.h"
#include "ui/rendezvous_point/detail_rendezvous_point_page.h"
#include "ui/rendezvous_point/rendezvous_point_page_state_notifier.h"

using namespace Qt::StringLiterals;
using hv::test::ProgramRig;

namespace {

// Upper bound in milliseconds for the waits below. Each wait polls and goes on as soon as its
// condition holds, so the limit is used up only when a step fails.
constexpr int kLimitMs = ProgramRig::kLimitMs;

// Both parameters are taken by value because the coroutine suspends while the request is under
// way, and references to the caller's temporaries could dangle by then. Without an HTTP response
// the status attribute is empty and the result is 0, so comparing with 200 catches a connection
// error too.
QCoro::Task<int> post(QUrl url, QByteArray body)
{
    // Lives in the coroutine frame across the co_await, so it outlasts the request. Being declared
    // before the reply, it is also destroyed after it.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    // The manager does not delete a finished reply by itself as long as it lives, so the
    // unique_ptr takes it over.
    const std::unique_ptr<QNetworkReply> reply(co_await manager.post(request, body));
    co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

// The tests act through the widgets and compare the results in separate places: the server's
// request log, the points in the local copy, the rows of the list and the files on disk. These are
// refreshed independently after a change, so most steps wait for their own result before the next
// one starts.
class TestRendezvousPointFlow final : public QObject
{
    Q_OBJECT

private:
    // Rebuilt for each test. The register test counts on five rows again although the delete test
    // has removed three of them.
    std::optional<ProgramRig> _program;

    // Looked up anew on each call, and tested for null in the waits that run before the page is
    // open.
    hv::ManagementListView *list() const { return _program->shown<hv::ManagementListView>(); }

    // Reads the local copy through the provider, not the rows on the page, so a change shows up
    // here only after a pull. A point without an id is listed as -1 and makes a comparison fail
    // instead of vanishing from it.
    QList<qint64> storedIds()
    {
        QList<qint64> ids;
        for (const auto &point : hv::test::awaitProvider(_program->container(), hv::rendezvousPointProvider)) {
            ids << point->rendezvousPointId.value_or(-1);
        }
        return ids;
    }

    // "METHOD path" of the rendezvous-point requests since `from`.
    QStringList requests(qsizetype from) const
    {
        QStringList lines = _program->requests(
            from, [](const hv::dev::LoggedRequest &request) { return request.path.contains("/rendezvous-points"); });
        for (QString &line : lines) {
            // Keeps the first two space-separated fields and cuts the common prefix: "POST
            // /heli/api/v1/rendezvous-points/search" becomes "POST /search". A request to the bare
            // prefix keeps its trailing space, as in "POST ".
            line = line.section(u' ', 0, 1).remove(u"/heli/api/v1/rendezvous-points"_s);
        }
        return lines;
    }

private slots:
    void init()
    {
        _program.emplace();
        // A failure here keeps Qt Test from running the test function against a program that has
        // not started.
        QVERIFY(_program->started());
    }
    void cleanup() { _program.reset(); }

    // The stored ids go from 1-5 to 2-5 after the single delete, and to 4 and 5 after the bulk
    // delete.
    void aDataAdministratorDeletesPoints()
    {
        _program->signIn(hv::test::DemoRole::dataAdministrator);
        _program->openFromExtendedMenu(u"RP管理"_s);
        // The list is null until the page has opened, so it is tested before its row count.
        QTRY_VERIFY_WITH_TIMEOUT(list() && list()->rowCount() == 5, kLimitMs);
        QCOMPARE(storedIds(), (QList<qint64>{1, 2, 3, 4, 5}));
        // Position in the request log just before the action. It is taken again before each step,
        // so that requests(from) holds only what that step caused.
        qsizetype from = _program->server().requests().size();

        ProgramRig::click(_program->shown(u"searchButton"_s));
        // A plain search sends no pull, unlike the deletions below.
        QTRY_COMPARE_WITH_TIMEOUT(requests(from), QStringList{u"POST /search"_s}, kLimitMs);

        // One point.
        from = _program->server().requests().size();
        // Row 0 holds point 1, which is why id 1 is the one missing from the stored ids
        // afterwards.
        QVERIFY(hv::test::clickRowButton(list(), 0, u"削除"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown(u"deleteRendezvousPointPage"_s), kLimitMs);
        ProgramRig::clickIn(_program->shown(u"deleteRendezvousPointPage"_s), u"deleteButtonKey"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!_program->shown(u"deleteRendezvousPointPage"_s), kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(list()->rowCount(), 4, kLimitMs);
        // The rows come from the search and the stored ids from the pull, so each needs a wait of
        // its own.
        QTRY_COMPARE_WITH_TIMEOUT(storedIds(), (QList<qint64>{2, 3, 4, 5}), kLimitMs);
        QCOMPARE(requests(from).mid(0, 1), QStringList{u"DELETE /1"_s});
        // The deletion must come first, but the search and the pull may reach the server in either
        // order, so the rest is sorted. As mid(1) takes everything left, a repeated or additional
        // request fails the comparison.
        QCOMPARE(sorted(requests(from).mid(1)), (QStringList{u"GET /diff"_s, u"POST /search"_s}));

        // Two points, of which another user deleted one meanwhile.
        auto &state = _program->container().notifier(hv::rendezvousPointPageStateProvider);
        // Both rows are selected while the server still has both points. Point 2 is deleted there
        // only afterwards, so the selection holds a point that is already gone.
        state.toggleRow(3);
        state.toggleRow(2);
        // Awaited to its status, so the other deletion is complete before the bulk delete is
        // clicked.
        QCOMPARE(hv::test::awaitTask(post(_program->server().gatewayOrigin().resolved(QUrl(u"/_dev/changes"_s)),
                                          R"({"kind": "rendezvousPoints", "op": "delete", "ids": [2]})")),
                 200);
        from = _program->server().requests().size();
        ProgramRig::click(_program->shown(u"multiDeleteButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown(u"multiDeleteRendezvousPointPage"_s), kLimitMs);
        ProgramRig::clickIn(_program->shown(u"multiDeleteRendezvousPointPage"_s), u"deleteButtonKey"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!_program->shown(u"multiDeleteRendezvousPointPage"_s), kLimitMs);
        // Point 2 has to leave the local copy as well, although it was not this program that
        // deleted it.
        QTRY_COMPARE_WITH_TIMEOUT(storedIds(), (QList<qint64>{4, 5}), kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(list()->rowCount(), 2, kLimitMs);
        QCOMPARE(requests(from).mid(0, 1), QStringList{u"POST /bulk-delete"_s});
        QCOMPARE(sorted(requests(from).mid(1)), (QStringList{u"GET /diff"_s, u"POST /search"_s}));
    }

    // Follows one point through two changes, registration and renaming, and after each compares
    // the attachment folders, the stored record and the exact order of the requests.
    void aDataAdministratorRegistersAndRenamesAPoint()
    {
        // Removes the picked files when the test ends. The files checked later are the program's
        // own copies under its documents folder, not these.
        QTemporaryDir picked;
        QVERIFY(picked.isValid());
        const QString pdf = picked.filePath(u"guide.pdf"_s);
        {
            // The block ends the painter and then the writer, in reverse order of declaration,
            // which completes the PDF before the form picks it.
            QPdfWriter writer(pdf);
            QPainter painter(&writer);
            painter.drawText(400, 800, u"RP"_s);
        }
        const QString photo = picked.filePath(u"site.jpg"_s);
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(QColor(0x30, 0x90, 0x60));
        // Saving fails when Qt has no JPEG support, and the check stops the test here rather than
        // at the upload.
        QVERIFY(image.save(photo, "JPEG"));

        _program->signIn(hv::test::DemoRole::dataAdministrator);
        _program->openFromExtendedMenu(u"RP管理"_s);
        QTRY_VERIFY_WITH_TIMEOUT(list() && list()->rowCount() == 5, kLimitMs);
        qsizetype from = _program->server().requests().size();

        // Registered with a PDF and a photo.
        _program->filePicker().answers = {pdf, photo};
        ProgramRig::click(list()->registerButton());
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown<hv::AddModifyRendezvousPointPage>(), kLimitMs);
        // Points to the form on screen and is of no use once that form closes, so it is fetched
        // again for the edit form below.
        auto *form = _program->shown<hv::AddModifyRendezvousPointPage>();
        auto *bases = form->findChild<QComboBox *>(u"locationDropdown"_s);
        // The bases arrive after the form is shown, and there is no first item to pick before
        // that.
        QTRY_VERIFY_WITH_TIMEOUT(bases->count() > 0, kLimitMs);
        ProgramRig::pick(bases, bases->itemText(0));
        ProgramRig::type(form->findChild<QLineEdit *>(u"rendezvousPointNameInput"_s), u"北広場"_s);
        ProgramRig::type(form->findChild<QLineEdit *>(u"gpsNumberInput"_s), u"Z900"_s);
        ProgramRig::pick(form->findChild<QComboBox *>(u"prefectureDropdown"_s), u"東京都"_s);
        auto *cities = form->findChild<QComboBox *>(u"cityDropdown"_s);
        // The cities are offered once a prefecture has been picked, so the prefecture has to come
        // first.
        QTRY_VERIFY_WITH_TIMEOUT(cities->count() > 0, kLimitMs);
        ProgramRig::pick(cities, cities->itemText(0));
        // Degrees, minutes and seconds that give short decimals: 35 + 41/60 + 24/3600 = 35.69 and
        // 139 + 18/60 + 36/3600 = 139.31.
        const std::pair<const char *, QString> numbers[] = {
            {"latitudeDegInput", u"35"_s},   {"latitudeMinInput", u"41"_s},  {"latitudeSecInput", u"24"_s},
            {"longitudeDegInput", u"139"_s}, {"longitudeMinInput", u"18"_s}, {"longitudeSecInput", u"36"_s}};
        for (const auto &[key, text] : numbers) {
            ProgramRig::type(form->findChild<QLineEdit *>(QString::fromLatin1(key)), text);
        }
        // The links are used in the order of the picker's answers, the PDF first and then the
        // photo.
        ProgramRig::attach(form, u"pdfSelectLink"_s, u"fileChips"_s);
        ProgramRig::attach(form, u"photoSelectLink"_s, u"photoChips"_s);
        QTRY_VERIFY_WITH_TIMEOUT(form->findChild<QAbstractButton *>(u"submitButton"_s)->isEnabled(), kLimitMs);
        ProgramRig::click(form->findChild<QAbstractButton *>(u"submitButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!_program->shown<hv::AddModifyRendezvousPointPage>(), kLimitMs);
        // The files are fetched after the pull has stored the point, so once both are in the
        // folder the stored record can be read without a further wait.
        QTRY_COMPARE_WITH_TIMEOUT(folderFiles(u"北広場"_s), (QStringList{u"guide.pdf"_s, u"site.jpg"_s}), kLimitMs);
        const std::shared_ptr<hv::RendezvousPoint> added = storedNamed(u"北広場"_s);
        QVERIFY(added);
        // The optional is tested before it is read, and the tolerance allows for floating-point
        // rounding in the conversion from degrees, minutes and seconds.
        QVERIFY(added->latitude && qAbs(*added->latitude - (35 + 41 / 60.0 + 24 / 3600.0)) < 1e-9);
        QVERIFY(added->longitude && qAbs(*added->longitude - (139 + 18 / 60.0 + 36 / 3600.0)) < 1e-9);
        QCOMPARE(fileNames(added->referenceFiles), QStringList{u"guide.pdf"_s});
        QCOMPARE(fileNames(added->vicinityPhotoFiles), QStringList{u"site.jpg"_s});
        const QStringList uploads{u"POST /file/upload"_s, u"POST /file/upload"_s};
        const QStringList downloads{u"GET /files"_s, u"GET /files"_s};
        QStringList log = requestsWithFiles(from);
        // Both uploads come before the request that registers the point, which goes to the bare
        // prefix and so reads "POST ".
        QCOMPARE(log.mid(0, 3), uploads + QStringList{u"POST "_s});
        QCOMPARE(sorted(log.mid(3, 2)), (QStringList{u"GET /diff"_s, u"POST /search"_s}));
        // The downloads follow the pull, and taking all that is left also shows that nothing else
        // was requested.
        QCOMPARE(log.mid(5), downloads);

        // Renamed: the pull moves the point's files into the folder of its new name.
        from = _program->server().requests().size();
        QTRY_VERIFY_WITH_TIMEOUT(_program->listShows(u"rendezvousPointName"_s, u"北広場"_s), kLimitMs);
        _program->clickRowButton(u"rendezvousPointName"_s, u"北広場"_s, u"編集"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown<hv::AddModifyRendezvousPointPage>(), kLimitMs);
        form = _program->shown<hv::AddModifyRendezvousPointPage>();
        auto *name = form->findChild<QLineEdit *>(u"rendezvousPointNameInput"_s);
        // Waits until the form is filled with the stored record, so that the name is changed only
        // after it has been loaded.
        QTRY_COMPARE_WITH_TIMEOUT(name->text(), u"北広場"_s, kLimitMs);
        // An edit form with no changes cannot be submitted.
        QVERIFY(!form->findChild<QAbstractButton *>(u"submitButton"_s)->isEnabled());
        name->clear();
        ProgramRig::type(name, u"南広場"_s);
        QTRY_VERIFY_WITH_TIMEOUT(form->findChild<QAbstractButton *>(u"submitButton"_s)->isEnabled(), kLimitMs);
        ProgramRig::click(form->findChild<QAbstractButton *>(u"submitButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!_program->shown<hv::AddModifyRendezvousPointPage>(), kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(folderFiles(u"南広場"_s), (QStringList{u"guide.pdf"_s, u"site.jpg"_s}), kLimitMs);
        // The old folder must end up without files, which a mere copy into the new one would not
        // achieve. Neither name contains the other, so folderFiles keeps the two apart.
        QTRY_COMPARE_WITH_TIMEOUT(folderFiles(u"北広場"_s), QStringList(), kLimitMs);
        QVERIFY(!storedNamed(u"北広場"_s));
        QVERIFY(storedNamed(u"南広場"_s));
        log = requestsWithFiles(from);
        // The unchanged files are not uploaded again, so the PATCH comes first. Both are still
        // downloaded once more after the pull.
        QCOMPARE(log.mid(0, 1), QStringList{u"PATCH "_s});
        QCOMPARE(sorted(log.mid(1, 2)), (QStringList{u"GET /diff"_s, u"POST /search"_s}));
        QCOMPARE(log.mid(3), downloads);

        // The management page's detail shows both from disk, once the pull has stored their records.
        QTRY_COMPARE_WITH_TIMEOUT(filedOnDisk(u"南広場"_s), (QStringList{u"guide.pdf"_s, u"site.jpg"_s}), kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(_program->listShows(u"rendezvousPointName"_s, u"南広場"_s), kLimitMs);
        // Emits the list's signal directly instead of clicking at a position, with the row found
        // by name because its index depends on the search result.
        emit list()->cellClicked(list()->rowWhere(u"rendezvousPointName"_s, u"南広場"_s), u"gpsNumber"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown<hv::DetailRendezvousPointPage>(), kLimitMs);
        auto *detail = _program->shown<hv::DetailRendezvousPointPage>();
        QCOMPARE(detail->type(), hv::DetailRendezvousPointPageType::rpPage);
        // The entries come with the record and their paths when the local files are looked up.
        const auto bothOnDisk = [detail] {
            const QList<hv::AttachmentEntry> entries = detail->referenceFiles() + detail->vicinityPhotoFiles();
            // The sizes are checked too because all_of is true for an empty list, which would end
            // the wait before the entries have arrived.
            return detail->referenceFiles().size() == 1 && detail->vicinityPhotoFiles().size() == 1 &&
                   std::all_of(entries.cbegin(), entries.cend(), [](const hv::AttachmentEntry &entry) {
                       return entry.path && QFileInfo::exists(*entry.path);
                   });
        };
        QTRY_VERIFY_WITH_TIMEOUT(bothOnDisk(), kLimitMs);
        for (const hv::AttachmentEntry &entry : detail->referenceFiles() + detail->vicinityPhotoFiles()) {
            // The wait above has shown that each path is set. This check makes sure it leads to
            // the folder of the new name and not of the old one.
            QVERIFY(entry.path->contains(u"南広場"_s));
        }
    }

    // A cs user's form offers the bases of the user's CS group, in the group's order.
    void aCsUserIsOfferedTheGroupsBases()
    {
        _program->signIn(hv::test::DemoRole::cs);
        _program->openFromExtendedMenu(u"RP管理"_s);
        QTRY_VERIFY_WITH_TIMEOUT(list() && list()->rowCount() > 0, kLimitMs);
        ProgramRig::click(list()->registerButton());
        QTRY_VERIFY_WITH_TIMEOUT(_program->shown<hv::AddModifyRendezvousPointPage>(), kLimitMs);
        auto *bases =
            _program->shown<hv::AddModifyRendezvousPointPage>()->findChild<QComboBox *>(u"locationDropdown"_s);
        // Compares the whole list in order, so an additional base, a missing one or a different
        // order fails. It waits because the box is filled after the form opens.
        QTRY_COMPARE_WITH_TIMEOUT(
            itemsOf(bases),
            (QStringList{u"八王子市消防署"_s, u"川越市消防署"_s, u"相模原市消防署"_s, u"千葉市消防署"_s}), kLimitMs);
    }

private:
    static QStringList itemsOf(const QComboBox *box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i) {
            items << box->itemText(i);
        }
        return items;
    }
    // Gives the first point with the name, or null when there is none, so it serves to check both
    // that a point is stored and that an old name is gone. A point without a name never matches.
    std::shared_ptr<hv::RendezvousPoint> storedNamed(const QString &name)
    {
        for (const auto &point : hv::test::awaitProvider(_program->container(), hv::rendezvousPointProvider)) {
            if (point->rendezvousPointName == name) {
                return point;
            }
        }
        return nullptr;
    }
    // The names of the attachments of the points named so whose stored record carries the path of a file on disk,
    // sorted.
    QStringList filedOnDisk(const QString &pointName)
    {
        QStringList names;
        // Generic, so that the same check serves the records of both providers, the files and the
        // images.
        const auto take = [&names, &pointName](const auto &records) {
            for (const auto &record : records) {
                // A record counts only when its path is set and the file is there, so a path left
                // over from a moved file is not taken for success.
                if (record->rendezvousPointName == pointName && record->path && QFileInfo::exists(*record->path)) {
                    names << record->fileName.value_or(QString());
                }
            }
        };
        take(hv::test::awaitProvider(_program->container(), hv::rendezvousPointFileProvider));
        take(hv::test::awaitProvider(_program->container(), hv::rendezvousPointImageProvider));
        names.sort();
        return names;
    }
    // The files in the attachment folders of the points named so, sorted; none without such a folder.
    QStringList folderFiles(const QString &pointName) const
    {
        // The point folders lie in "RP" under the attachment folder of the program's documents
        // directory. If that does not exist yet, the listing is empty and a waiting caller tries
        // again.
        const QDir points(QDir(_program->container().read(hv::directoriesProvider)->documents())
                              .filePath(hv::kAttachmentFolderName.toString() + u"/RP"_s));
        QStringList files;
        for (const QString &folder : points.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            // Matches part of the folder name, so the name may hold more than the point's name,
            // and the files of all matching folders are put together.
            if (folder.contains(pointName)) {
                files += QDir(points.filePath(folder)).entryList(QDir::Files);
            }
        }
        files.sort();
        return files;
    }
    static QStringList fileNames(const std::optional<hv::ConstList<std::shared_ptr<hv::FileDetail>>> &files)
    {
        QStringList names;
        // A record without a file list counts as having no files, while a file without a name adds
        // an empty string and so still shows in the comparison.
        for (const auto &file : files.value_or(hv::ConstList<std::shared_ptr<hv::FileDetail>>())) {
            names << file->fileName.value_or(QString());
        }
        return names;
    }
    // The rendezvous-point requests and the file downloads since `from`, as "METHOD path" with the common
    // prefix cut and a download's path cut to "/files".
    QStringList requestsWithFiles(qsizetype from) const
    {
        QStringList lines = _program->requests(from, [](const hv::dev::LoggedRequest &request) {
            // An upload goes to "/file/upload" below the rendezvous-point prefix and is caught by
            // the first condition. The second one adds the downloads, which lie outside that
            // prefix.
            return request.path.contains("/rendezvous-points") || request.path.contains("/files/");
        });
        for (QString &line : lines) {
            line = line.section(u' ', 0, 1).remove(u"/heli/api/v1/rendezvous-points"_s);
            if (line.contains(u"/heli/api/v1/files/"_s)) {
                // Drops what identifies the file, so "GET /heli/api/v1/files/x" becomes "GET
                // /files" and the two downloads compare equal in either order.
                line = line.section(u' ', 0, 0) + u" /files"_s;
            }
        }
        return lines;
    }
    // Sorts its own copy, so the caller's log keeps the order in which the requests arrived.
    static QStringList sorted(QStringList lines)
    {
        lines.sort();
        return lines;
    }
};

// Creates the application object that the widgets need and runs the private slots as tests.
QTEST_MAIN(TestRendezvousPointFlow)
#include "tst_rendezvous_point_flow.moc"
