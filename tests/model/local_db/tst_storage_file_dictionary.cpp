/*
 * Checks the storage functions for attachments on a real temporary folder: deleting and renaming,
 * suffixed names, the need for a download, and clearing. Each row gets its own folder with one
 * installed download root, docs/KIVO Nure, and a place beside it that must stay untouched. The
 * file tests build files and links from relative paths, call one function and mostly compare the
 * whole resulting tree, so an unwanted deletion shows as well as a missing one. In the listings a
 * trailing slash marks a folder and a trailing @ a link.
 */
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "common/util/path_component.h"
#include "model/local_db/storage_file_dictionary.h"
#include "platform/http/download_roots.h"
#include "support/await_task.h"
#include "support/folder_listing.h"

using namespace Qt::StringLiterals;
using hv::test::awaitTask;

namespace {

// The attachment folder, relative to the test's folder; "outside" lies beside it.
const QString kRoot = u"docs/KIVO Nure"_s;

enum class Call { deleteFileAndFolder, renameFolder };

} // namespace

// Lets the enum be a column type of the test data. The macro specialises a Qt template, so it must
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Call)

class TestStorageFileDictionary final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        _dir.emplace();
        QVERIFY(_dir->isValid());
        QVERIFY(QDir().mkpath(at(kRoot)));
        // Only the attachment folder is a root; docs above it and outside beside it are out of
        // bounds.
        hv::DownloadRoots::install({at(kRoot)});
    }

    void cleanup()
    {
        // The roots are installed for the whole process, so they are cleared before the folder
        // they name disappears.
        hv::DownloadRoots::install({});
        _dir.reset();
    }

    void deletesOnlyConfinedFiles_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("links"); // "link>target"
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("left");

        const QString k = kRoot + u'/';
        // What every row has left at least: init makes the root and its parent, the test body
        // makes the outside folder.
        const QStringList rootOnly{u"docs/"_s, k, u"outside/"_s};
        // The order does not matter here, since the test sorts the list before comparing.
        const auto with = [&rootOnly](QStringList more) {
            more.append(rootOnly);
            return more;
        };
        const auto remove = Call::deleteFileAndFolder;
        const auto rename = Call::renameFolder;

        // Only the file's own folder is removed when it becomes empty; RP above it stays, although
        // it is empty now too.
        QTest::newRow("file and its emptied folder")
            << remove << QStringList{k + u"RP/k/a.pdf"_s} << QStringList() << u"a.pdf"_s << k + u"RP/k/a.pdf"_s << true
            << with({k + u"RP/"_s});
        QTest::newRow("folder with another file stays")
            << remove << QStringList{k + u"RP/k/a.pdf"_s, k + u"RP/k/b.jpg"_s} << QStringList() << u"a.pdf"_s
            << k + u"RP/k/a.pdf"_s << true << with({k + u"RP/"_s, k + u"RP/k/"_s, k + u"RP/k/b.jpg"_s});
        QTest::newRow("no file") << remove << QStringList{k + u"RP/k/b.jpg"_s} << QStringList() << u"a.pdf"_s
                                 << k + u"RP/k/a.pdf"_s << false
                                 << with({k + u"RP/"_s, k + u"RP/k/"_s, k + u"RP/k/b.jpg"_s});
        // Creating a file below it turns a.pdf into a folder, which must be neither deleted nor
        // reported as deleted.
        QTest::newRow("a folder is no file")
            << remove << QStringList{k + u"RP/k/a.pdf/x"_s} << QStringList() << u"a.pdf"_s << k + u"RP/k/a.pdf"_s
            << false << with({k + u"RP/"_s, k + u"RP/k/"_s, k + u"RP/k/a.pdf/"_s, k + u"RP/k/a.pdf/x"_s});
        QTest::newRow("outside the root") << remove << QStringList{u"outside/a.pdf"_s} << QStringList() << u"a.pdf"_s
                                          << u"outside/a.pdf"_s << false << with({u"outside/a.pdf"_s});
        // From the root, RP/.. leads back to the root and the second .. to docs, so the path names
        // docs/a.pdf, a file that exists but lies outside.
        QTest::newRow("climbing out of the root")
            << remove << QStringList{u"docs/a.pdf"_s} << QStringList() << u"a.pdf"_s << k + u"RP/../../a.pdf"_s << false
            << with({u"docs/a.pdf"_s});
        // The path names an existing file inside the root, but the name given beside it does not
        // match, so nothing is removed.
        QTest::newRow("path not ending in the file name")
            << remove << QStringList{k + u"RP/k/a.pdf"_s} << QStringList() << u"b.pdf"_s << k + u"RP/k/a.pdf"_s << false
            << with({k + u"RP/"_s, k + u"RP/k/"_s, k + u"RP/k/a.pdf"_s});
        // The folder emptied here is the root itself, which must survive where a folder below it
        // would go.
        QTest::newRow("file directly in the root keeps the root")
            << remove << QStringList{k + u"a.pdf"_s} << QStringList() << u"a.pdf"_s << k + u"a.pdf"_s << true
            << rootOnly;
        // The link lies inside the root and is removed without being followed. Its folder is then
        // empty and goes too, while the target stays.
        QTest::newRow("link to a file outside goes as a link")
            << remove << QStringList{u"outside/a.pdf"_s} << QStringList{k + u"RP/k/a.pdf>outside/a.pdf"_s} << u"a.pdf"_s
            << k + u"RP/k/a.pdf"_s << true << with({k + u"RP/"_s, u"outside/a.pdf"_s});
        QTest::newRow("link to a folder outside goes as a link")
            << remove << QStringList{u"outside/d/x.pdf"_s} << QStringList{k + u"RP/k/a.pdf>outside/d"_s} << u"a.pdf"_s
            << k + u"RP/k/a.pdf"_s << true << with({k + u"RP/"_s, u"outside/d/"_s, u"outside/d/x.pdf"_s});
        // Here the link is a parent folder of the file, so the path really leads to outside/a.pdf.
        // Both the link and that file must stay.
        QTest::newRow("folder linked outside is refused")
            << remove << QStringList{u"outside/a.pdf"_s} << QStringList{k + u"RP/k>outside"_s} << u"a.pdf"_s
            << k + u"RP/k/a.pdf"_s << false << with({k + u"RP/"_s, k + u"RP/k@"_s, u"outside/a.pdf"_s});

        // The answer differs from deleteFileAndFolder, which returns false for the same tree: a
        // missing file is no obstacle to a rename.
        QTest::newRow("rename: no file leaves nothing to clear")
            << rename << QStringList{k + u"RP/k/b.jpg"_s} << QStringList() << u"a.pdf"_s << k + u"RP/k/a.pdf"_s << true
            << with({k + u"RP/"_s, k + u"RP/k/"_s, k + u"RP/k/b.jpg"_s});
        QTest::newRow("rename: file and its emptied folder")
            << rename << QStringList{k + u"RP/k/a.pdf"_s} << QStringList() << u"a.pdf"_s << k + u"RP/k/a.pdf"_s << true
            << with({k + u"RP/"_s});
        QTest::newRow("rename: outside the root")
            << rename << QStringList{u"outside/a.pdf"_s} << QStringList() << u"a.pdf"_s << u"outside/a.pdf"_s << false
            << with({u"outside/a.pdf"_s});
        QTest::newRow("rename: link goes as a link")
            << rename << QStringList{u"outside/a.pdf"_s} << QStringList{k + u"RP/k/a.pdf>outside/a.pdf"_s} << u"a.pdf"_s
            << k + u"RP/k/a.pdf"_s << true << with({k + u"RP/"_s, u"outside/a.pdf"_s});
    }

    void deletesOnlyConfinedFiles()
    {
        QFETCH(Call, call);
        QFETCH(QStringList, files);
        QFETCH(QStringList, links);
        QFETCH(QString, fileName);
        QFETCH(QString, path);
        QFETCH(bool, result);
        QFETCH(QStringList, left);
        // Made in each row, also in those that put nothing in it, because every expected list
        // contains it.
        QVERIFY(QDir().mkpath(at(u"outside"_s)));
        for (const QString &file : files) {
            makeFile(file);
        }
        for (const QString &link : links) {
            // The part before the first > is the link, and all that follows is its target.
            makeLink(link.section(u'>', 0, 0), link.section(u'>', 1));
        }

        const bool answer = call == Call::deleteFileAndFolder ? hv::storageDeleteFileAndFolder(fileName, at(path))
                                                              : hv::storageRenameFolder(fileName, at(path));
        QCOMPARE(answer, result);
        // The rows list their entries in the order that reads best; sorting brings them into the
        // order of the listing.
        left.sort();
        QCOMPARE(listing(), left);
    }

    // The fileId goes before the extension and survives a name cut to the length limit; what comes from the
    // server is cleaned.
    void suffixedNamesKeepTheFileId_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("fileId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("extension") << u"IMG_0001.JPG"_s << u"f2"_s << u"IMG_0001_f2.JPG"_s;
        QTest::newRow("no extension") << u"readme"_s << u"7"_s << u"readme_7"_s;
        // The colon in the name and the slash in the id both become underscores, so the id cannot
        // add a folder level.
        QTest::newRow("unsafe parts") << u"a:b.pdf"_s << u"x/y"_s << u"a_b_x_y.pdf"_s;
        // The character takes three bytes in UTF-8, so the result has 64 × 3 + 7 = 199 bytes, the
        // 7 being _f2.pdf. Only the stem is cut; one more character would make 202.
        QTest::newRow("too long") << QString(250, u'長') + u".pdf"_s << u"f2"_s << QString(64, u'長') + u"_f2.pdf"_s;
    }
    void suffixedNamesKeepTheFileId()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, fileId);
        QFETCH(QString, expected);
        const QString name = hv::storageSuffixedName(fileName, fileId);
        QCOMPARE(name, expected);
        // The limit counts UTF-8 bytes, not characters, which matters for names outside ASCII.
        QVERIFY(name.toUtf8().size() <= hv::kMaxPathComponentBytes);
    }

    void needsDownloadWithoutFile_data()
    {
        QTest::addColumn<QString>("present");
        QTest::addColumn<bool>("needed");
        QTest::newRow("file present") << u"a.pdf"_s << false;
        QTest::newRow("nothing") << QString() << true;
        // A file whose name merely begins with the wanted one does not count as the finished
        // download.
        QTest::newRow("only a save file's leftover") << u"a.pdf.Ab12Cd"_s << true;
        QTest::newRow("a folder of that name") << u"a.pdf/x"_s << true;
    }

    void needsDownloadWithoutFile()
    {
        QFETCH(QString, present);
        QFETCH(bool, needed);
        // With an empty name not even the folder is made, so the check also meets a path whose
        // parents are missing.
        if (!present.isEmpty()) {
            makeFile(kRoot + u"/RP/k/"_s + present);
        }
        QCOMPARE(hv::storageNeedToDownload(at(kRoot + u"/RP/k/a.pdf"_s)), needed);
    }

    void clearKeepsLooseFilesAndLinkTargets()
    {
        const QString k = kRoot + u'/';
        for (const QString &file :
             QStringList{k + u"loose.txt"_s, k + u".hidden"_s, k + u"RP/Loc_A_12/a.pdf"_s, k + u"Caution/7/b.jpg"_s,
                         k + u"Caution/7/sub/c.txt"_s, k + u"empty/.keep"_s, u"outside/keep/x.pdf"_s}) {
            makeFile(file);
        }
        // The file served only to have its folder created; without it the folder is empty, and
        // clearing must remove that one too.
        QVERIFY(QFile::remove(at(k + u"empty/.keep"_s)));
        // Four kinds of link: to a folder, to a file, to nothing, and to a folder from inside a
        // folder that will be removed itself.
        makeLink(k + u"linked"_s, u"outside/keep"_s);
        makeLink(k + u"file-link.pdf"_s, u"outside/keep/x.pdf"_s);
        makeLink(k + u"dangling"_s, u"outside/gone"_s);
        makeLink(k + u"RP/Loc_A_12/inner"_s, u"outside/keep"_s);

        awaitTask(hv::clearAttachmentFolders(at(kRoot)));

        // Folders and the link to a folder are gone, while loose files, hidden ones included, the
        // link to a file and the dangling link remain. The target's x.pdf shows that neither
        // folder link was followed.
        QStringList expected{u"docs/"_s,
                             k,
                             k + u"loose.txt"_s,
                             k + u".hidden"_s,
                             k + u"file-link.pdf@"_s,
                             k + u"dangling@"_s,
                             u"outside/"_s,
                             u"outside/keep/"_s,
                             u"outside/keep/x.pdf"_s};
        expected.sort();
        QCOMPARE(listing(), expected);

        // A folder that is not there is clear already.
        awaitTask(hv::clearAttachmentFolders(at(u"docs/none"_s)));
    }

private:
    // Joins without resolving dots, so a path with .. reaches the tested function as the row wrote
    // it.
    QString at(const QString &relative) const { return _dir->filePath(relative); }

    void makeFile(const QString &relative) const
    {
        QVERIFY(QDir().mkpath(QFileInfo(at(relative)).path()));
        QFile file(at(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The content is the file's own relative path; the tests compare only names.
        file.write(relative.toUtf8());
    }

    // The target need not exist, which the dangling link relies on. It is stored as an absolute
    // path, so it does not depend on where the link lies.
    void makeLink(const QString &relative, const QString &target) const
    {
        QVERIFY(QDir().mkpath(QFileInfo(at(relative)).path()));
        QVERIFY(QFile::link(at(target), at(relative)));
    }

    QStringList listing() const { return hv::test::folderListing(_dir->path()); }

    std::optional<QTemporaryDir> _dir;
};

QTEST_GUILESS_MAIN(TestStorageFileDictionary)
#include "tst_storage_file_dictionary.moc"
