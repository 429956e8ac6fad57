// The reading of a bulk-registration zip of 10,000 input-layout rows: the client taking its "RP.csv" out into a
// private folder, then the development server reading the archive in memory and checking every row against
// the demo data, against the same entry inflated into memory and split at CR LF and commas with no checks.
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include "bulk_registration.h"
#include "bulk_zip_reader.h"
#include "demo_data.h"
#include "model/local_db/bulk_registration_zip.h"

using namespace Qt::StringLiterals;

namespace {

// One title line stands above these rows, so the CSV has 10,001 lines. Both checks in main take
// that line off before they compare with this count.
constexpr int kRows = 10'000;
// The file number decides the extension here and in makeCsv: even numbers are .pdf and odd ones
// .jpg, which gives 25 of each.
constexpr int kAttachments = 50;
constexpr int kRounds = 5;

// Sorts its own copy, so the caller's samples keep their order. Needs at least one value. Five
// samples give index 2, the true middle; an even count would give the upper of the two middle
// values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Reads the timer without restarting it, so two calls after one start give cumulative times. The
// main loop relies on this to get the client's share and the whole from one timer.
double msSince(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The input layout's rows, every one valid against the demo data; 1 % name one of the archive's files.
QByteArray makeCsv(std::mt19937 &random)
{
    // Both bounds are inclusive, so percent yields 100 equally likely values and a test for 0 hits
    // about 1 % of the rows.
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> attachment(0, kAttachments - 1);
    std::uniform_int_distribution<int> minute(0, 59);
    QStringList lines{hv::dev::bulkCsvTitles().join(u',')};
    for (int i = 0; i < kRows; ++i) {
        // These are 27 cells, at indices 0 to 26. None holds a comma, a quote or a line break,
        // because the cells are joined without quoting and the baseline splits at every comma. The
        // braces also fix the order of the random draws from left to right.
        QStringList cells{u"八王子市消防署"_s,
                          u"BP%1"_s.arg(i, 6, 10, QLatin1Char('0')),
                          u"P-%1"_s.arg(i % 300),
                          u"一括広場%1"_s.arg(i),
                          u"いっかつひろば"_s,
                          QString::number(i % 11),
                          u"八王子市消防本部"_s,
                          u"第一ヘリポート"_s,
                          u"八王子市教育委員会"_s,
                          u"042-000-0000"_s,
                          u"東京都"_s,
                          u"八王子市"_s,
                          u"本町%1丁目"_s.arg(i % 9 + 1),
                          u"35"_s,
                          QString::number(minute(random)),
                          QString::number(minute(random)),
                          u"139"_s,
                          QString::number(minute(random)),
                          QString::number(minute(random)),
                          u"土・約80m×60m"_s,
                          QString::number(i % 1200),
                          u"周辺の電線及び樹木に注意。"_s,
                          u"夜間照明あり。"_s,
                          u"医療機関RP"_s,
                          u"有効"_s,
                          u"N"_s,
                          u"2024/04/01"_s};
        // Ten empty cells bring the row to 37, at indices 27 to 36. The two attachment columns
        // filled below, 27 and 31, are among them, so this has to come first.
        for (int column = 0; column < 10; ++column) {
            cells << QString();
        }
        if (percent(random) == 0) {
            const int file = attachment(random);
            // File 8 puts "files/8.pdf" into cell 27, and file 7 puts "files/7.jpg" into cell 31.
            // The path must match the entry name that writeZip builds from the same number.
            cells[file % 2 == 0 ? 27 : 31] = u"files/%1.%2"_s.arg(file).arg(file % 2 == 0 ? u"pdf"_s : u"jpg"_s);
        }
        lines << cells.join(u',');
    }
    // The bytes in front are the UTF-8 byte order mark. CR LF stands only between lines, so a
    // split yields no empty last line and the row count stays exact.
    return "\xEF\xBB\xBF" + lines.join(u"\r\n"_s).toUtf8();
}

bool writeZip(const QString &path, const QByteArray &csv)
{
    QuaZip zip(path);
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdCreate)) {
        return false;
    }
    // Adds one entry and closes it before the next one is opened, since the archive takes one
    // entry at a time. The error is read after close, because closing is what finishes the entry.
    const auto add = [&zip](const QString &name, const QByteArray &body) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name))) {
            return false;
        }
        file.write(body);
        file.close();
        return file.getZipError() == UNZ_OK;
    };
    if (!add(u"RP.csv"_s, csv)) {
        return false;
    }
    for (int file = 0; file < kAttachments; ++file) {
        // Each body opens with the signature of its type, PDF or JPEG, followed by 2048 equal
        // letters. The letter goes round the alphabet: file 0 has 'a', file 25 'z' and file 26 'a'
        // again.
        const QByteArray body = (file % 2 == 0 ? QByteArray("%PDF-1.4 ") : QByteArray("\xFF\xD8\xFF\xE0 ")) +
                                QByteArray(2048, static_cast<char>('a' + file % 26));
        if (!add(u"files/%1.%2"_s.arg(file).arg(file % 2 == 0 ? u"pdf"_s : u"jpg"_s), body)) {
            return false;
        }
    }
    // Closing writes the archive's central directory, without which the zip can't be read, so the
    // result is known only afterwards.
    zip.close();
    return zip.getZipError() == UNZ_OK;
}

// The baseline: the entry inflated into memory, split at CR LF and commas; the count of data rows.
qsizetype splitOnly(const QString &zipPath)
{
    QuaZip zip(zipPath);
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(u"RP.csv"_s)) {
        return -1;
    }
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QString text = QString::fromUtf8(entry.readAll());
    entry.close();
    qsizetype cells = 0;
    const QStringList lines = text.split(u"\r\n"_s);
    for (const QString &line : lines) {
        // The sum feeds the return value, so the work of splitting at commas is really used.
        cells += line.split(u',').size();
    }
    // The title line is taken off: 10,001 lines give 10,000 rows. Failure is -1, which can't equal
    // the expected count.
    return cells > 0 ? lines.size() - 1 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid()) {
        return 1;
    }
    // The fixed seed gives the same rows on each run with the same standard library, so the
    // figures of two runs can be compared.
    std::mt19937 random(20240401);
    const QString zipPath = root.filePath(u"points.zip"_s);
    if (!writeZip(zipPath, makeCsv(random))) {
        std::fprintf(stderr, "bench: cannot write the zip\n");
        return 1;
    }
    QFile zipFile(zipPath);
    if (!zipFile.open(QIODevice::ReadOnly)) {
        return 1;
    }
    // The server holds the request body in memory before it reads it.
    const QByteArray body = zipFile.readAll();
    const hv::dev::DemoData demo(30, 1, u"http://127.0.0.1"_s);

    std::vector<double> clientTimes;
    std::vector<double> serverTimes;
    std::vector<double> projectTimes;
    std::vector<double> baselineTimes;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        {
            // The inner block makes the folder's destructor run before the client time is read, so
            // removing the extracted file counts as part of the client's work.
            QTemporaryDir folder(root.filePath(u"bulk-XXXXXX"_s));
            if (!folder.isValid() || !hv::BulkRegistrationZip::extractCsv(zipPath, folder.path())) {
                std::fprintf(stderr, "bench: the client took out no CSV\n");
                return 1;
            }
        }
        const double client = msSince(timer);
        const hv::dev::BulkZipContent content = hv::dev::readBulkZip(body);
        const QJsonArray faults = hv::dev::checkBulkRows(content.records, demo, &content);
        // Still counted from the start of the round, so it covers client and server together. With
        // 40 ms at the first reading and 100 ms here, the server's share is 60 ms.
        const double project = msSince(timer);
        // Checked in each round, after the time is taken: a refusal, a lost row or a single fault
        // ends the bench without a figure. The first record is the title row, hence the
        // subtraction.
        if (!content.refusal.isEmpty() || content.records.size() - 1 != kRows || !faults.isEmpty()) {
            std::fprintf(stderr, "bench: the server read %lld rows, %lld faulty (%s)\n",
                         static_cast<long long>(content.records.size() - 1), static_cast<long long>(faults.size()),
                         qPrintable(content.refusal));
            return 1;
        }
        clientTimes.push_back(client);
        serverTimes.push_back(project - client);
        projectTimes.push_back(project);

        timer.restart();
        if (splitOnly(zipPath) != kRows) {
            std::fprintf(stderr, "bench: the baseline split the wrong number of rows\n");
            return 1;
        }
        baselineTimes.push_back(msSince(timer));
    }
    // Each median is taken over its own list, so the client and server medians need not add up to
    // this one.
    const double project = median(projectTimes);
    const double baseline = median(baselineTimes);
    std::printf("info: bulk-parse rows=%d zip=%lld bytes client=%.1fms server=%.1fms\n", kRows,
                static_cast<long long>(body.size()), median(clientTimes), median(serverTimes));
    // A ratio above 1 means that the project takes longer than the bare split.
    std::printf("bench: bulk-parse project=%.1fms baseline=%.1fms ratio=%.2f\n", project, baseline, project / baseline);
    return 0;
}
