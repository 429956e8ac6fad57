/*
 * Checks the address data of a development server from the client's side: blocks as CSV entries of
 * a zip archive, and towns and blocks as lists read through the repositories. Both archive tests
 * download into memory, walk the zip entry by entry and gather the rows before comparing them, one
 * against the shared server and one against a server of its own that adds generated rows. The last
 * test follows each town and block code to its parent and to its numeric id.
 */
#include <QBuffer>
#include <QRegularExpression>
#include <QSet>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "block_rows.h"
#include "common/util/address_code.h"
#include "model/repository/address_repositories.h"
#include "tst_devserver_rest.h"

using namespace hv;
using namespace devserver_rest_test;
using namespace Qt::StringLiterals;

// The first fill reads every block from the archive behind the sync URL: one CSV per entry, a header
// line, then the blocks the block change list also serves.
void TestDevserverRest::blockArchiveHoldsEveryBlock()
{
    const auto sync = run(repo(addressSyncurlRepositoryProvider)->fetchSync());
    // A failed QVERIFY returns from the test, so the at(0) below is reached only when there is
    // exactly one URL.
    QVERIFY(sync && sync->urlList.size() == 1);
    QByteArray archive = run(download(QUrl(sync->urlList.at(0)), _server->issueToken()));
    // QBuffer reads the byte array in place, so archive has to outlive the buffer and the zip
    // reader on top of it.
    QBuffer buffer(&archive);
    QuaZip zip(&buffer);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    QStringList rows;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QVERIFY2(
            QRegularExpression(u"^block1s_\\d{8}_\\d{6}_\\d+\\.csv\\z"_s).match(zip.getCurrentFileName()).hasMatch(),
            qPrintable(zip.getCurrentFileName()));
        QuaZipFile entry(&zip);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // Skipping empty parts drops the piece after the last line break, so rows ends up counting
        // data lines alone.
        QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.takeFirst(), u"block1Code,block1Name,longitude,latitude,town2Code"_s);
        rows += lines;
    }
    QCOMPARE(rows.size(), kDemoBlocks);
    QVERIFY(rows.filter(u"13201A12B01A0003,3番,"_s).size() == 1);
    const QStringList first = rows.at(0).split(u',');
    QCOMPARE(first.size(), 5);
    // A town2 code is the first 11 characters of its block codes: 13201A12B01A0003 lies in
    // 13201A12B01.
    QVERIFY(first.at(4).size() == 11 && first.at(0).startsWith(first.at(4)));
    // Longitude comes first. Swapped columns would fail here, as a latitude below 50 can't pass
    // for a longitude above 120.
    QVERIFY(first.at(2).toDouble() > 120 && first.at(3).toDouble() < 50);
}

// --block-rows: the generated rows follow the demo blocks, at most 5,000 rows to an entry, and are those
// the generator gives the benchmark for the same seed.
void TestDevserverRest::addsGeneratedBlockRows()
{
    dev::DevServer server;
    // Port 0 lets the system pick a free port, which gatewayOrigin() then reports; a fixed one
    // could clash with the shared server.
    QVERIFY(server.start({.gatewayPort = 0, .authServerPort = 0, .seed = 3, .blockRows = 5100}));
    QByteArray archive = run(download(
        QUrl(server.gatewayOrigin().toString() + u"/heli/api/v1/files/block1s_archive.zip"_s), server.issueToken()));
    QBuffer buffer(&archive);
    QuaZip zip(&buffer);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    QList<QByteArray> rows;
    QList<qsizetype> perEntry;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile entry(&zip);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = entry.readAll().split('\n');
        // Here split keeps the empty piece after the last newline: taking it off also proves that
        // the entry ends with one.
        QCOMPARE(lines.takeLast(), QByteArray());
        QCOMPARE(lines.takeFirst(), dev::blockCsvHeader().trimmed());
        perEntry << lines.size();
        rows += lines;
    }
    // 5,164 rows in all: the first entry is filled to 5,000 and the second takes the other 164.
    // Less the 5,100 generated ones, that leaves 64 demo blocks.
    QCOMPARE(perEntry, (QList<qsizetype>{5000, 164}));

    QByteArray generated;
    const dev::BlockRowSource source = dev::generatedBlockRows(5100, 3);
    QSet<QString> prefectures;
    QSet<QString> codes;
    // Each call of source gives the next row, and an empty optional ends the run.
    for (std::optional<dev::BlockRow> row = source(); row; row = source()) {
        dev::appendBlockCsvLine(generated, *row);
        prefectures << row->town2Code.left(2);
        codes << row->block1Code;
    }
    // Skips the demo blocks at the front. The generated text is trimmed first, since its final
    // newline would otherwise add an empty row to the split.
    QCOMPARE(rows.mid(kDemoBlocks), generated.trimmed().split('\n'));
    QCOMPARE(prefectures.size(), 47);
    QCOMPARE(codes.size(), 5100);
    // Another seed moves the blocks, not their codes.
    const std::optional<dev::BlockRow> first = dev::generatedBlockRows(1, 3)();
    const std::optional<dev::BlockRow> moved = dev::generatedBlockRows(1, 4)();
    QCOMPARE(moved->block1Code, first->block1Code);
    QVERIFY(moved->latitude != first->latitude);
}

// One demo town carries letters where address codes allow them (positions 5, 8 and 11), beside digits
// there: the client gives every town and block code an id, letter-coded ones packed, and no two alike.
void TestDevserverRest::letterCodedTownPacks()
{
    const ApiTown1 town1s = run(repo(town1sRepositoryProvider)->fetchTown1s(1)).value();
    const ApiTown2Diff town2s = run(repo(town2sRepositoryProvider)->fetchTown2sDiff(std::nullopt)).value();
    const ApiBlock1Diff blocks = run(repo(block1sRepositoryProvider)->fetchBlock1sDiff(1, std::nullopt)).value();
    QStringList codes;
    QStringList lettered;
    QStringList outsideTheirParent;
    // Records a code and notes it if it does not begin with its parent's code. The lists are
    // gathered first and compared once, so a failure shows the offending codes.
    const auto take = [&](const QString &code, const QString &parent) {
        codes << code;
        if (code.startsWith(u"13201A12"_s)) {
            lettered << code;
        }
        if (!code.startsWith(parent)) {
            outsideTheirParent << code;
        }
    };
    for (const auto &town : town1s.town1s.list()) {
        take(town->town1Code, town->cityCode);
    }
    for (const auto &town : town2s.town2s.list()) {
        take(town->town2Code, town->town1Code);
    }
    for (const auto &block : blocks.block1s.list()) {
        take(block->block1Code, block->town2Code);
    }
    // One town1, its two town2s and their six blocks: letters and digits occur side by side at
    // positions 8 and 11.
    QCOMPARE(sorted(lettered), (QStringList{u"13201A12"_s, u"13201A12001"_s, u"13201A1200100001"_s,
                                            u"13201A1200100002"_s, u"13201A12001A0003"_s, u"13201A12B01"_s,
                                            u"13201A12B0100001"_s, u"13201A12B0100002"_s, u"13201A12B01A0003"_s}));
    QCOMPARE(outsideTheirParent, QStringList());
    QSet<qint64> ids;
    for (const QString &code : std::as_const(codes)) {
        const qint64 id = addressCodeId(code);
        // The ids of all three levels share one set, so a town's id may not equal a block's
        // either.
        QVERIFY2(!ids.contains(id), qPrintable(code));
        ids.insert(id);
        if (lettered.contains(code)) {
            QCOMPARE(id, packAddressCode(code));
        }
    }
}
