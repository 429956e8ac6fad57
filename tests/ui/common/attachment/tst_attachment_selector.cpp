// The four attachment pickers against a scripted server: what they refuse before uploading, what they send,
// and what a reply does to their list and flags.
#include <memory>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "model/entity/file_detail.h"
#include "support/await_task.h"
#include "support/scripted_server_rig.h"
#include "ui/common/attachment/attachment_selector_notifier.h"

using namespace Qt::StringLiterals;
using hv::AttachmentSelector;
using hv::FileDetail;
using hv::test::awaitTask;
using hv::test::ReplyScript;

namespace {

// Runs the four attachment pickers against a scripted server and a scripted file picker. A Kind
// value drives the data rows: the free helpers turn it into a notifier and its error flags, and
// pick() queues a path and starts the matching selection. Each test calls keep() first, so
// listeners hold the list and flags it reads later. init() builds a new rig for each data row, and
// cleanup() drops the subscriptions before that rig.
enum class Kind { rendezvousPointPhoto, rendezvousPointPdf, cautionPhoto, cautionPdf };

// Maps a kind to its notifier through the common base, so one test body serves all four. The
// switch has no default, which lets a compiler warn about an enumerator without a case; such a
// value would end up at the caution PDF picker.
AttachmentSelector &selectorOf(hv::ProviderContainer &container, Kind kind)
{
    switch (kind) {
    case Kind::rendezvousPointPhoto:
        return container.notifier(hv::selectImageNotifier);
    case Kind::rendezvousPointPdf:
        return container.notifier(hv::selectFileNotifier);
    case Kind::cautionPhoto:
        return container.notifier(hv::cautionSelectImageNotifier);
    case Kind::cautionPdf:
        break;
    }
    return container.notifier(hv::cautionSelectFileNotifier);
}

// The photo and PDF pickers of one form share one flag set, so a test that reads the whole set
// also notices a photo error raised by a PDF pick.
const hv::AttachmentErrorFlags &flagsOf(Kind kind)
{
    return kind == Kind::cautionPhoto || kind == Kind::cautionPdf ? hv::CautionAttachmentFlags::kFlags
                                                                  : hv::RendezvousPointAttachmentFlags::kFlags;
}

// Flattens the entries to "id:name" strings, so that comparisons look at contents and not at
// shared pointers. A missing id or name becomes empty: an entry with id f-1 and no name gives
// "f-1:".
QStringList namesOf(const QList<std::shared_ptr<FileDetail>> &files)
{
    QStringList names;
    for (const std::shared_ptr<FileDetail> &file : files) {
        names.append(file->fileId.value_or(QString()) + u':' + file->fileName.value_or(QString()));
    }
    return names;
}

} // namespace

// Needed for Kind to travel in a QVariant through the data columns. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Kind)

class TestAttachmentSelector final : public QObject
{
    Q_OBJECT

private:
    // Optional so that init() can build a new rig in place and cleanup() can end it; container,
    // server and picker start afresh for each data row.
    std::optional<hv::test::ScriptedServerRig> _rig;
    // Lives as long as the test object, so files of earlier rows are still there when a later row
    // uses the same name.
    QTemporaryDir _files;
    // Subscriptions made in the rig's container; they must be gone before the rig is.
    std::vector<hv::ProviderSubscription> _keep;

    // A sparse file of that size.
    QString file(const QString &name, qint64 size)
    {
        // WriteOnly truncates, so an a.pdf left at 10 MiB by one row starts from zero before
        // resize() gives it the next row's 10 bytes.
        QFile out(_files.filePath(name));
        if (!out.open(QIODevice::WriteOnly) || !out.resize(size)) {
            // QVERIFY returns without a value and cannot be used in a function that returns a
            // string, so a broken fixture aborts the run.
            qFatal("could not make the fixture file");
        }
        return out.fileName();
    }
    AttachmentSelector &selector(Kind kind) { return selectorOf(_rig->container(), kind); }
    // Keeps a picker and its flags alive, as its form does.
    void keep(Kind kind)
    {
        const hv::AttachmentErrorFlags &flags = flagsOf(kind);
        hv::ProviderContainer &container = _rig->container();
        // Generic because the picker providers differ in type. The callback is empty: holding the
        // subscription is the whole purpose.
        const auto listen = [&](const auto &provider) {
            _keep.push_back(container.listen(provider, [](const auto &, const auto &) {}));
        };
        switch (kind) {
        case Kind::rendezvousPointPhoto:
            listen(hv::selectImageNotifier);
            break;
        case Kind::rendezvousPointPdf:
            listen(hv::selectFileNotifier);
            break;
        case Kind::cautionPhoto:
            listen(hv::cautionSelectImageNotifier);
            break;
        case Kind::cautionPdf:
            listen(hv::cautionSelectFileNotifier);
            break;
        }
        // The five flags have one type, so a loop over pointers is enough here, unlike the pickers
        // above.
        for (const hv::StateProvider<bool> *flag :
             {&flags.errorUploadFileProvider, &flags.errorFileSizeLimitExceededProvider,
              &flags.errorUploadImageProvider, &flags.errorNotJpgProvider,
              &flags.errorImageSizeLimitExceededProvider}) {
            _keep.push_back(container.listen(*flag, [](bool, bool) {}));
        }
    }
    // Reads the five flags in a fixed order: 0 file upload, 1 file too large, 2 image upload, 3
    // not a JPEG, 4 image too large. The flag column of refusesAndFails indexes this list, so both
    // must change together.
    QList<bool> raised(Kind kind)
    {
        const hv::AttachmentErrorFlags &flags = flagsOf(kind);
        hv::ProviderContainer &c = _rig->container();
        return {c.read(flags.errorUploadFileProvider), c.read(flags.errorFileSizeLimitExceededProvider),
                c.read(flags.errorUploadImageProvider), c.read(flags.errorNotJpgProvider),
                c.read(flags.errorImageSizeLimitExceededProvider)};
    }
    QCoro::Task<> pick(Kind kind, const QString &path)
    {
        // Queued before the selection starts, so that the picker finds its answer when it is
        // asked.
        _rig->picker->answers.append(path);
        return kind == Kind::rendezvousPointPhoto || kind == Kind::cautionPhoto ? selector(kind).selectPhoto()
                                                                                : selector(kind).selectPdf();
    }

private slots:
    void init()
    {
        QVERIFY(_files.isValid());
        _rig.emplace();
        // Two ids in the default reply let uploadsAndAppends show that only the first one is used.
        _rig->server.setDefault(ReplyScript::json(200, R"({"fileType":0,"fileIds":["f-1","f-2"]})"));
    }
    void cleanup()
    {
        // The subscriptions belong to the rig's container, so they go first.
        _keep.clear();
        _rig.reset();
    }

    // Each kind offers its extensions, sends the file as "files" under its base name with its media type and
    // its fileType, and appends the first id with the name it sent (a "\\" in a name cuts what is sent).
    void uploadsAndAppends_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sentName");
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<QByteArray>("fileType");
        QTest::addColumn<QByteArray>("mediaType");
        QTest::newRow("rendezvous-point photo")
            << Kind::rendezvousPointPhoto << u"a.jpg"_s << u"a.jpg"_s << QStringList{u"jpg"_s, u"jpeg"_s}
            << QByteArray("0") << QByteArray("image/jpeg");
        QTest::newRow("rendezvous-point PDF")
            << Kind::rendezvousPointPdf << u"b.pdf"_s << u"b.pdf"_s << QStringList{u"pdf"_s} << QByteArray("1")
            << QByteArray("application/pdf");
        // An extension all in capitals passes, while the mixed "a.Jpg" in refusesAndFails is
        // refused, so a plain case-insensitive comparison would not do.
        QTest::newRow("caution photo, JPEG")
            << Kind::cautionPhoto << u"c.JPEG"_s << u"c.JPEG"_s << QStringList{u"jpg"_s, u"jpeg"_s} << QByteArray("2")
            << QByteArray("image/jpeg");
        QTest::newRow("caution PDF") << Kind::cautionPdf << u"d.pdf"_s << u"d.pdf"_s << QStringList{u"pdf"_s}
                                     << QByteArray("3") << QByteArray("application/pdf");
        // The file is really named a\b.pdf, which needs a file system where the backslash is an
        // ordinary character, as on Linux. Both the upload and the list entry then carry b.pdf.
        QTest::newRow("a backslash in the name")
            << Kind::cautionPdf << u"a\\b.pdf"_s << u"b.pdf"_s << QStringList{u"pdf"_s} << QByteArray("3")
            << QByteArray("application/pdf");
    }
    void uploadsAndAppends()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, name);
        QFETCH(QString, sentName);
        QFETCH(QStringList, extensions);
        QFETCH(QByteArray, fileType);
        QFETCH(QByteArray, mediaType);
        keep(kind);
        // 10485759 bytes, the largest size that is accepted; one byte more is refused in
        // refusesAndFails.
        awaitTask(pick(kind, file(name, 10 * 1024 * 1024 - 1)));
        QCOMPARE(_rig->picker->asked.size(), 1);
        QCOMPARE(_rig->picker->asked.first().extensions, extensions);
        QCOMPARE(_rig->server.requests().size(), 1);
        const hv::test::HttpRequestRecord &sent = _rig->server.requests().first();
        // All four kinds go to this one address, the caution ones too; only the fileType part
        // tells them apart.
        QCOMPARE(sent.path, QByteArray("/heli/api/v1/rendezvous-points/file/upload"));
        QCOMPARE(sent.parts.size(), 2);
        QCOMPARE(sent.parts.at(0).name, QByteArray("files"));
        QCOMPARE(sent.parts.at(0).fileName, std::optional<QByteArray>(sentName.toUtf8()));
        QCOMPARE(sent.parts.at(0).contentType, mediaType);
        QCOMPARE(sent.parts.at(0).body.size(), 10 * 1024 * 1024 - 1);
        QCOMPARE(sent.parts.at(1).name, QByteArray("fileType"));
        QCOMPARE(sent.parts.at(1).body, fileType);
        QCOMPARE(namesOf(selector(kind).state()), QStringList{u"f-1:"_s + sentName});
        QCOMPARE(raised(kind), (QList<bool>{false, false, false, false, false}));
    }

    // Refused before any request: the extension first (even when too large), then the size; a cancel does
    // nothing; a failed upload raises its flag; a reply without id fails without flag.
    void refusesAndFails_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("requests");
        // An index into raised(), or -1 when no flag may be up.
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("throws");
        // The limit itself, 10485760 bytes, is already too large.
        constexpr qint64 kLimit = 10 * 1024 * 1024;
        QTest::newRow("PDF at the limit") << Kind::cautionPdf << u"a.pdf"_s << kLimit << 200 << 0 << 1 << false;
        QTest::newRow("photo at the limit") << Kind::cautionPhoto << u"a.jpg"_s << kLimit << 200 << 0 << 4 << false;
        QTest::newRow("Jpg") << Kind::cautionPhoto << u"a.Jpg"_s << qint64(10) << 200 << 0 << 3 << false;
        // Breaks both rules, yet only flag 3 is expected and not 4, which pins the order of the
        // two checks.
        QTest::newRow("png, too large") << Kind::rendezvousPointPhoto << u"a.png"_s << kLimit << 200 << 0 << 3 << false;
        QTest::newRow("no dot") << Kind::cautionPhoto << u"photo"_s << qint64(10) << 200 << 0 << 3 << false;
        QTest::newRow("PDF upload fails") << Kind::cautionPdf << u"a.pdf"_s << qint64(10) << 500 << 1 << 0 << false;
        QTest::newRow("photo upload fails")
            << Kind::cautionPhoto << u"a.jpeg"_s << qint64(10) << 500 << 1 << 2 << false;
        // The upload succeeds with status 200 but its id list is empty, so the task ends in an
        // exception and leaves the flags down.
        QTest::newRow("no file id") << Kind::cautionPdf << u"a.pdf"_s << qint64(10) << 200 << 1 << -1 << true;
    }
    void refusesAndFails()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(int, status);
        QFETCH(int, requests);
        QFETCH(int, flag);
        QFETCH(bool, throws);
        keep(kind);
        // Starts with one entry, so that a failure which emptied the list or added to it would
        // show in the last comparison.
        selector(kind).setFileList(
            hv::ConstList<std::shared_ptr<FileDetail>>{std::make_shared<FileDetail>(FileDetail{u"old"_s, {}, u"o"_s})});
        // Only rows meant to reach the server with a bad outcome queue a reply. A refused row
        // keeps the good default, so an upload sent by mistake would show as a request and a new
        // entry.
        if (throws) {
            _rig->server.enqueue(ReplyScript::json(200, R"({"fileType":3,"fileIds":[]})"));
        } else if (status != 200) {
            _rig->server.enqueue(ReplyScript::json(status, R"({"errors":[]})"));
        }
        bool threw = false;
        try {
            awaitTask(pick(kind, file(name, size)));
        } catch (const std::exception &) {
            threw = true;
        }
        QCOMPARE(threw, throws);
        QCOMPARE(_rig->server.requests().size(), requests);
        // The whole set is compared, so a second flag raised beside the expected one fails the
        // row.
        QList<bool> expected{false, false, false, false, false};
        if (flag >= 0) {
            expected[flag] = true;
        }
        QCOMPARE(raised(kind), expected);
        QCOMPARE(namesOf(selector(kind).state()), QStringList{u"old:o"_s});
        // Called for every row, also where no flag is up; afterwards all five must be down.
        selector(kind).resetErrorDialogState();
        QCOMPARE(raised(kind), (QList<bool>{false, false, false, false, false}));
    }

    void cancelChangesNothing()
    {
        keep(Kind::cautionPdf);
        // No answer was queued for the picker, which stands for the user closing the dialog.
        awaitTask(selector(Kind::cautionPdf).selectPdf());
        QCOMPARE(_rig->server.requests().size(), 0);
        QVERIFY(selector(Kind::cautionPdf).state().isEmpty());
    }

    // The link stays active below four PDFs and six photos; one removal takes every entry with the id; no
    // list keeps the entries.
    void limitsAndRemovals()
    {
        keep(Kind::cautionPdf);
        keep(Kind::rendezvousPointPhoto);
        QList<std::shared_ptr<FileDetail>> four;
        for (int i = 0; i < 4; ++i) {
            // The ids run f0, f1, f2, f0, so the first and last entries share one.
            four.append(std::make_shared<FileDetail>(FileDetail{.fileId = u"f%1"_s.arg(i % 3)}));
        }
        AttachmentSelector &pdfs = selector(Kind::cautionPdf);
        pdfs.setFileList(hv::ConstList<std::shared_ptr<FileDetail>>(four.mid(0, 3)));
        QVERIFY(pdfs.shouldActiveButton());
        pdfs.setFileList(hv::ConstList<std::shared_ptr<FileDetail>>(four));
        QVERIFY(!pdfs.shouldActiveButton());
        // Removes both f0 entries, which takes the list from four to two and makes the link active
        // again.
        pdfs.deletePdf(four.at(0));
        QCOMPARE(pdfs.state().size(), 2);
        QVERIFY(pdfs.shouldActiveButton());
        // A missing list is not an empty one: the two entries stay.
        pdfs.setFileList(std::nullopt);
        QCOMPARE(pdfs.state().size(), 2);

        AttachmentSelector &photos = selector(Kind::rendezvousPointPhoto);
        QList<std::shared_ptr<FileDetail>> six;
        for (int i = 0; i < 6; ++i) {
            six.append(std::make_shared<FileDetail>(FileDetail{.fileId = u"p%1"_s.arg(i)}));
        }
        photos.setFileList(hv::ConstList<std::shared_ptr<FileDetail>>(six.mid(0, 5)));
        QVERIFY(photos.shouldActiveButton());
        photos.setFileList(hv::ConstList<std::shared_ptr<FileDetail>>(six));
        QVERIFY(!photos.shouldActiveButton());
    }
};

QTEST_MAIN(TestAttachmentSelector)
#include "tst_attachment_selector.moc"
