// The attachment check of the details: which stored row stands for an attachment, what the entry keeps
// online and offline, and which rows are to be fetched again.
#include <memory>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "model/entity/caution_attachment.h"
#include "support/await_task.h"
#include "ui/common/attachment/attachment_check_notifier.h"

using namespace Qt::StringLiterals;
using hv::AttachmentEntry;
using hv::CautionFile;
using hv::FileDetail;
using hv::test::awaitTask;

namespace {

std::shared_ptr<FileDetail> detail(const QString &id)
{
    return std::make_shared<FileDetail>(FileDetail{id, u"https://f/"_s + id + u".pdf"_s, id + u".pdf"_s});
}

std::shared_ptr<CautionFile> row(const QString &id, const std::optional<QString> &path, const QString &url)
{
    auto stored = std::make_shared<CautionFile>();
    stored->fileId = id;
    stored->url = url;
    stored->fileName = u"stored-"_s + id;
    stored->path = path;
    return stored;
}

CautionFile fromDetail(const FileDetail &file)
{
    CautionFile made;
    made.fileId = file.fileId;
    made.url = file.url;
    made.fileName = file.fileName;
    made.cautionId = 5;
    return made;
}

} // namespace

class TestAttachmentChecks final : public QObject
{
    Q_OBJECT

private slots:
    void entriesFollowTheFiles_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("online") << true;
        QTest::newRow("offline") << false;
    }
    void entriesFollowTheFiles()
    {
        QFETCH(bool, online);
        QTemporaryDir folder;
        const QString present = folder.filePath(u"a.pdf"_s);
        QFile file(present);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QList<std::shared_ptr<CautionFile>> rows{
            row(u"a"_s, present, u"https://f/a-stored.pdf"_s),
            row(u"b"_s, folder.filePath(u"gone.pdf"_s), u"https://f/b-stored.pdf"_s),
            row(u"a"_s, folder.filePath(u"second.pdf"_s), u"https://f/a-second.pdf"_s)};
        const auto stored = rows.at(0);

        const hv::AttachmentCheck<CautionFile> check = awaitTask(hv::checkAttachments<CautionFile>(
            rows, {detail(u"a"_s), detail(u"b"_s), detail(u"c"_s), detail(u"a"_s)}, &fromDetail, online));

        const std::optional<QString> none;
        const auto urlIf = [online](const QString &url) { return online ? std::optional<QString>(url) : std::nullopt; };
        const QList<AttachmentEntry> expected{
            // A stored row whose file is there: with its path, from the first row of its id.
            {u"a"_s, u"https://f/a-stored.pdf"_s, u"stored-a"_s, present},
            // A stored row whose file is gone: its url only while online.
            {u"b"_s, urlIf(u"https://f/b-stored.pdf"_s), u"stored-b"_s, none},
            // No stored row: made from the caution's entry.
            {u"c"_s, urlIf(u"https://f/c.pdf"_s), u"c.pdf"_s, none},
            {u"a"_s, u"https://f/a-stored.pdf"_s, u"stored-a"_s, present}};
        QCOMPARE(check.entries, expected);
        QStringList fetched;
        for (const CautionFile &each : check.toFetch) {
            fetched.append(each.fileId.value_or(QString()) + u'/' + QString::number(each.cautionId.value_or(0)));
        }
        QCOMPARE(fetched, online ? (QStringList{u"b/0"_s, u"c/5"_s}) : QStringList());
        // The stored rows are only read.
        QCOMPARE(stored->path, std::optional<QString>(present));
        QCOMPARE(rows.at(1)->url, std::optional<QString>(u"https://f/b-stored.pdf"_s));
    }
};

QTEST_GUILESS_MAIN(TestAttachmentChecks)
#include "tst_attachment_checks.moc"
