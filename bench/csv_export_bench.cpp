// The CSV export of 100,000 rendezvous points in the export layout against the same cell texts written with a
// plain QTextStream loop. Both files must be byte-identical.
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include "common/util/log.h"
#include "model/entity/location.h"
#include "model/entity/rendezvous_point.h"
#include "model/repository/rendezvous_point_csv_export.h"
#include "platform/system_clock.h"
#include "state/app_directory_provider.h"
#include "state/provider_container.h"

using namespace Qt::StringLiterals;

namespace {

// Also the range of the index i, from which generatePoints derives names, numbers and dates.
constexpr int kPoints = 100'000;
constexpr int kRounds = 5;

// Answers all four folder queries with the one path it is given, which main places below its
// temporary root, so files written to these folders disappear with that root.
class BenchFolders final : public hv::Directories
{
public:
    explicit BenchFolders(QString downloads) : _downloads(std::move(downloads)) {}
    QString applicationSupport() const override { return _downloads; }
    QString documents() const override { return _downloads; }
    QString downloads() const override { return _downloads; }
    QString temporary() const override { return _downloads; }

private:
    QString _downloads;
};

// Takes the samples by value in order to sort them. The list must not be empty; the odd number of
// rounds makes the picked element the exact middle.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Builds the same points on each run, because the generator starts from a fixed seed and all
// values come from it or from the index. Adding or moving a draw shifts the random values of
// everything after it.
QList<std::shared_ptr<hv::RendezvousPoint>> generatePoints()
{
    std::mt19937 random(20240401);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_real_distribution<double> latitude(24.0, 45.0);
    std::uniform_real_distribution<double> longitude(123.0, 146.0);
    // Draws once per call and leaves the field unset for 0, 1 and 2, about 3 % of the time, so
    // that the export also meets missing values in its text columns.
    const auto text = [&](const QString &value) {
        return percent(random) < 3 ? std::optional<QString>() : std::optional<QString>(value);
    };
    QList<std::shared_ptr<hv::RendezvousPoint>> points;
    points.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        auto p = std::make_shared<hv::RendezvousPoint>();
        const QString n = QString::number(i);
        p->rendezvousPointId = i;
        // The argument is evaluated first, so this takes two draws: one puts "=" in front of about
        // 2 % of the names, the next decides whether the name is there at all. A leading "=" is
        // what a spreadsheet reads as a formula.
        p->rendezvousPointName = text((percent(random) < 2 ? u"="_s : QString()) + u"臨時離着陸場"_s + n);
        p->rendezvousPointNameRubi = text(u"りんじりちゃくりくじょう"_s);
        p->rendezvousPointType = percent(random) % 3;
        p->rendezvousPointStatus = percent(random) % 3;
        p->managementCodeMajor = text(u"13"_s);
        p->managementCodeSub = text(u"201"_s);
        p->locationName = text(u"八王子市消防署"_s);
        p->mapPage = text(u"P"_s + QString::number(i % 300));
        p->gpsNumber = text(u"G"_s + n);
        p->owner = text(u"八王子市"_s);
        p->phoneNumber = text(u"042-000-"_s + n);
        p->fireHeadquarters = text(u"東京消防庁"_s);
        p->prefectureName = text(u"東京都"_s);
        p->cityName = text(u"八王子市"_s);
        p->address = text(u"元本郷町三丁目"_s + n);
        p->surfaceAndSpace = text(u"芝生 50m×50m"_s);
        const int kind = percent(random);
        // Kinds 0 to 9 give a remark with a comma, quotes and a line break, the characters that
        // matter to CSV quoting. Kinds 10 and 11 give a formula, and the other 88 the plain text.
        p->remarks = text(kind < 10   ? u"夜間不可, \"要連絡\"\r\n二行目"_s
                          : kind < 12 ? u"=HYPERLINK(\"x\")"_s
                                      : u"特になし"_s);
        // Days stop at 28, so the date exists in every month. Index 27 gives month 4 and day 28.
        p->registeredAt = QDateTime(QDate(2024, 1 + i % 12, 1 + i % 28), QTime(9, 0));
        p->naming = text(u"はちおうじ"_s);
        p->precausions = text(u"電線あり"_s);
        p->elevation = i % 3000;
        p->latitude = latitude(random);
        p->longitude = longitude(random);
        // Both degree-minute-second values are set or neither is, and about 3 % of the points lack
        // them. They are computed from the decimal values assigned just above, which therefore
        // have to come first.
        if (percent(random) >= 3) {
            p->latitudeDms = hv::DegMinSec::fromLatLon(*p->latitude);
            p->longitudeDms = hv::DegMinSec::fromLatLon(*p->longitude);
        }
        p->adiz = percent(random) % 2;
        p->rendezvousPointBubbleBackgroundColor = QString::number(i % 11);
        points.append(p);
    }
    return points;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // As the product runs: debug lines are discarded.
    hv::setDebugPrintSink({});
    QTemporaryDir root;
    if (!root.isValid()) {
        std::fprintf(stderr, "bench: no temporary folder\n");
        return 1;
    }
    const QString downloads = root.filePath(u"Downloads"_s);
    hv::SystemClock clock;
    hv::ProviderContainer container(
        clock, {hv::directoriesProvider.overrideWithValue(
                   std::shared_ptr<const hv::Directories>(std::make_shared<BenchFolders>(downloads)))});

    const auto points = generatePoints();
    // One key list serves the export, the title and the baseline's rows, which keeps the columns
    // of both files in the same order.
    const QList<hv::ExportCSVKey> keys = hv::allExportCsvKeys();
    hv::Location base;
    base.locationId = 1;
    base.latitude = 35.66;
    base.longitude = 139.32;
    base.flightSpeed = 120;

    // The baseline's cells, made beforehand by the project's own row function.
    const QStringList header = hv::generateTitle(keys);
    // Filled before any timer starts, so the baseline's time covers only joining, encoding and
    // writing. The export is timed with the making of its cells included.
    std::vector<QStringList> rows;
    rows.reserve(points.size());
    for (const auto &point : points) {
        // Uses the same base location as the timed export. The baseline's join adds no quoting, so
        // whatever quoting the export writes must already be in these cells for the files to
        // match.
        rows.push_back(hv::csvRowStrings(*point, keys, &base));
    }
    const QString baselinePath = root.filePath(u"baseline.csv"_s);

    std::vector<double> projectTimes;
    std::vector<double> baselineTimes;
    QString projectPath;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        try {
            // Each round replaces the path, and the baseline file is overwritten too, so the
            // comparison after the loop looks at the files of the last round.
            projectPath = hv::generateCsv(container, points, keys, &base, false);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "bench: %s\n", error.what());
            return 1;
        }
        projectTimes.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);

        timer.restart();
        QFile file(baselinePath);
        // Opened without the Text flag, so the line ends written below reach the disk unchanged on
        // every platform.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 1;
        }
        QTextStream out(&file);
        out.setEncoding(QStringConverter::Utf8);
        out.setGenerateByteOrderMark(true);
        out << header.join(u',');
        for (const QStringList &row : rows) {
            // The line break goes before each row and not after it, so the file ends with the last
            // cell. A trailing break would make the byte comparison fail.
            out << "\r\n" << row.join(u',');
        }
        // The stream buffers its text, so it has to be flushed while the file is still open. Both
        // steps fall inside the timed part.
        out.flush();
        file.close();
        baselineTimes.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    // Without equal bytes the two times would not describe the same work, so a difference ends the
    // bench before a ratio is printed.
    if (readAll(projectPath) != readAll(baselinePath)) {
        std::fprintf(stderr, "bench: the export and the baseline differ\n");
        return 1;
    }

    QElapsedTimer inputTimer;
    inputTimer.start();
    // The other layout, without a base location, is timed once for information only and has no
    // part in the ratio. It runs after the comparison, so it can't disturb the files being
    // compared.
    hv::generateCsv(container, points, keys, nullptr, true);
    const double inputMs = static_cast<double>(inputTimer.nsecsElapsed()) / 1e6;

    const double project = median(projectTimes);
    const double baseline = median(baselineTimes);
    std::printf("info: csv-export file=%lld bytes input-layout=%.1fms\n",
                static_cast<long long>(QFileInfo(projectPath).size()), inputMs);
    std::printf("bench: csv-export project=%.1fms baseline=%.1fms ratio=%.2f\n", project, baseline, project / baseline);
    return 0;
}
