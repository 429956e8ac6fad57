/*
 * Turns the records of a registration CSV into either a list of faults or a list of point objects.
 * checkBulkRows compares the header and then passes the data rows of the right width to checkRow.
 * bulkPoints gives the rows to pointOf, which converts cells without checking them again, so it
 * needs records that checkBulkRows found no fault in. Both build a Known from the demo data first,
 * so names are found by hash instead of a search per row. The Column values, kTexts and the order
 * of bulkCsvTitles describe one layout and must change together.
 */
#include "bulk_registration.h"

#include <algorithm>

#include <QDate>
#include <QHash>
#include <QSet>

#include "rendezvous_point_generator.h"
#include "routes/route_helpers.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

// Positions of the cells in a data row, from 0; count is the row's width. Minute and second follow
// their degree, so latitude takes cells 13 to 15 and longitude 16 to 18. References run from 27 to
// 30 and photos from 31 to 36, each range ending before the next value. The positions left out
// here are the plain texts in kTexts.
enum Column : qsizetype {
    base = 0,
    gpsNumber = 1,
    name = 3,
    colour = 5,
    prefecture = 10,
    city = 11,
    latitudeDegree = 13,
    longitudeDegree = 16,
    elevation = 20,
    type = 23,
    status = 24,
    adiz = 25,
    registeredAt = 26,
    firstReference = 27,
    firstPhoto = 31,
    count = 37,
};

// The free texts and the point's keys for them.
constexpr std::pair<qsizetype, QStringView> kTexts[] = {
    {2, u"mapPage"},
    {4, u"rendezvousPointNameRubi"},
    {6, u"fireHeadquarters"},
    {7, u"naming"},
    {8, u"owner"},
    {9, u"phoneNumber"},
    {12, u"address"},
    {19, u"surfaceAndSpace"},
    {21, u"precausions"},
    {22, u"remarks"},
};
// An entry's position is the code stored in the point, so the order must stay: 高速道路RP is 2, 有効 is
// 0 and Y is 1. Of the three lists, this one alone holds an empty text, so an empty type cell
// passes the check without a test of its own.
constexpr QStringView kTypes[] = {u"", u"医療機関RP", u"高速道路RP"};
constexpr QStringView kStatuses[] = {u"有効", u"一時停止", u"無効"};
constexpr QStringView kAdiz[] = {u"N", u"Y"};
constexpr QStringView kDateFormat = u"yyyy/MM/dd";

// The names the service resolves, gathered once for a whole file.
struct Known {
    QHash<QString, QJsonObject> bases;       // by name
    QHash<QString, QString> prefectureCodes; // by name
    QHash<QString, QString> cityCodes;       // by prefecture code + "/" + name
    QSet<QString> gpsNumbers;                // of the stored points

    explicit Known(const DemoData &demo)
    {
        // A name that occurs twice keeps the record inserted last.
        for (const QJsonObject &location : demo.locations.all()) {
            bases.insert(location.value(u"locationName"_s).toString(), location);
        }
        for (const QJsonObject &prefecture : demo.prefectures.all()) {
            prefectureCodes.insert(prefecture.value(u"prefectureName"_s).toString(),
                                   prefecture.value(u"prefectureCode"_s).toString());
        }
        for (const QJsonObject &city : demo.cities.all()) {
            cityCodes.insert(city.value(u"prefectureCode"_s).toString() + u'/' + city.value(u"cityName"_s).toString(),
                             city.value(u"cityCode"_s).toString());
        }
        // Inserted after the demo cities, so a generated city replaces one with the same
        // prefecture code and name.
        for (const GeneratedCity &city : generatedCities()) {
            cityCodes.insert(city.prefectureCode + u'/' + city.cityName, city.cityCode);
        }
        for (const QJsonObject &point : demo.rendezvousPoints.all()) {
            if (const QString gps = point.value(u"gpsNumber"_s).toString(); !gps.isEmpty()) {
                gpsNumbers.insert(gps);
            }
        }
    }

    // City names repeat across prefectures (府中市 is in both Tokyo and Hiroshima), so the key begins
    // with the prefecture's code. An unknown pair gives an empty text, which checkRow reports as a
    // fault.
    [[nodiscard]] QString cityCode(const QString &prefectureName, const QString &cityName) const
    {
        return cityCodes.value(prefectureCodes.value(prefectureName) + u'/' + cityName);
    }
};

// The position of an exact match, or -1. Position 0 is a real code, so callers compare with 0 and
// never test the result as a truth value.
template <std::size_t N>
qsizetype indexOf(const QStringView (&texts)[N], const QString &value)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i] == value) {
            return static_cast<qsizetype>(i);
        }
    }
    return -1;
}

// QChar::isDigit would also accept full-width and other Unicode digits.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Whether text is 1 to maxDigits ASCII digits.
bool digitsOnly(QStringView text, qsizetype maxDigits)
{
    return !text.isEmpty() && text.size() <= maxDigits && std::all_of(text.begin(), text.end(), isDigit);
}

// Three digits at most keep toInt from overflowing. An empty text, a sign or a blank fails;
// leading zeros pass, so 007 counts as 7.
bool wholeNumberIn(const QString &text, int low, int high)
{
    return digitsOnly(text, 3) && text.toInt() >= low && text.toInt() <= high;
}

// Up to two digits, with decimals, below 60.
bool secondsInRange(const QString &text)
{
    // Both sides of a dot need a digit: 59.25 splits into 59 and 25 and passes, while "5." and
    // ".5" fail. 60 has two digits and is stopped by the last comparison.
    const qsizetype dot = text.indexOf(u'.');
    const QStringView whole = dot < 0 ? QStringView(text) : QStringView(text).left(dot);
    return digitsOnly(whole, 2) && (dot < 0 || digitsOnly(QStringView(text).mid(dot + 1), 20)) && text.toDouble() < 60;
}

// An empty text passes, because all_of holds for no characters. The number is optional, and
// checkRow tests for an empty one before it looks for duplicates.
bool isGpsNumber(const QString &text)
{
    return text.size() <= 10 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return isDigit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
           });
}

// One leading minus is cut off before the digits are counted, so -12 passes and a lone minus
// fails. Six digits also keep the later toInt in pointOf within range.
bool isElevation(const QString &text)
{
    return digitsOnly(text.startsWith(u'-') ? QStringView(text).mid(1) : QStringView(text), 6);
}

// Lower-cased, so that MAP.PDF and map.pdf are treated alike. A name without a dot has an empty
// extension, which fails both file checks.
QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QJsonObject errorColumn(const QString &column, const QString &value, const QString &message)
{
    return {{u"column"_s, column}, {u"value"_s, value}, {u"errorMessage"_s, message}};
}

QJsonObject errorRow(qsizetype line, const QJsonArray &columns)
{
    return {{u"row"_s, line}, {u"amountOfErrorColumns"_s, columns.size()}, {u"errorColumns"_s, columns}};
}

// The faults of one data row of the right width.
QJsonArray checkRow(const QStringList &cells, const Known &known, QSet<QString> &gpsInFile,
                    const BulkZipContent *archive)
{
    const QStringList &titles = bulkCsvTitles();
    QJsonArray faults;
    // Title and value are both taken by column number, so a fault must name the column whose cell
    // it tested.
    const auto fault = [&](qsizetype column, const QString &message) {
        faults.append(errorColumn(titles.at(column), cells.at(column), message));
    };
    if (!known.bases.contains(cells.at(base))) {
        fault(base, u"登録されていない拠点名です"_s);
    }
    // The format is checked first, so a badly formed number gets one fault and is not reported as
    // a duplicate too.
    const QString &gps = cells.at(gpsNumber);
    if (!isGpsNumber(gps)) {
        fault(gpsNumber, u"GPS番号は半角英数字10文字以内で入力してください"_s);
    } else if (!gps.isEmpty() && (known.gpsNumbers.contains(gps) || gpsInFile.contains(gps))) {
        fault(gpsNumber, u"GPS番号が重複しています"_s);
    }
    // Added after the duplicate test, or a row would clash with itself. Of two rows with the same
    // number, the second is the one reported. A faulted number is remembered as well.
    if (!gps.isEmpty()) {
        gpsInFile.insert(gps);
    }
    // Trimmed for this test alone; pointOf stores the name as written.
    if (cells.at(name).trimmed().isEmpty()) {
        fault(name, u"RP名称を入力してください"_s);
    }
    if (!cells.at(colour).isEmpty() && !wholeNumberIn(cells.at(colour), 0, 10)) {
        fault(colour, u"背景色は0から10で入力してください"_s);
    }
    const QString &prefectureName = cells.at(prefecture);
    if (!prefectureName.isEmpty() && !known.prefectureCodes.contains(prefectureName)) {
        fault(prefecture, u"登録されていない都道府県です"_s);
    }
    // A city is looked up in its prefecture; an unknown prefecture is its own fault.
    const bool prefectureKnown = prefectureName.isEmpty() || known.prefectureCodes.contains(prefectureName);
    // A city without a prefecture is looked up under an empty prefecture code, and so is reported
    // as unknown unless a city is stored that way.
    if (!cells.at(city).isEmpty() && prefectureKnown && known.cityCode(prefectureName, cells.at(city)).isEmpty()) {
        fault(city, u"登録されていない市区町村です"_s);
    }
    // The limits apply to the whole degrees, so 46 degrees 59 minutes passes. first + 1 and first
    // + 2 are the minute and second cells. None of the six cells may be empty, since digitsOnly
    // refuses an empty text.
    const std::pair<qsizetype, std::pair<int, int>> degrees[] = {{latitudeDegree, {20, 46}},
                                                                 {longitudeDegree, {122, 154}}};
    for (const auto &[first, range] : degrees) {
        if (!wholeNumberIn(cells.at(first), range.first, range.second)) {
            fault(first, u"度が範囲外です"_s);
        }
        if (!wholeNumberIn(cells.at(first + 1), 0, 59)) {
            fault(first + 1, u"分は0から59で入力してください"_s);
        }
        if (!secondsInRange(cells.at(first + 2))) {
            fault(first + 2, u"秒は0から59で入力してください"_s);
        }
    }
    if (!cells.at(elevation).isEmpty() && !isElevation(cells.at(elevation))) {
        fault(elevation, u"標高は整数で入力してください"_s);
    }
    if (indexOf(kTypes, cells.at(type)) < 0) {
        fault(type, u"RP種別が正しくありません"_s);
    }
    if (!cells.at(status).isEmpty() && indexOf(kStatuses, cells.at(status)) < 0) {
        fault(status, u"ステータスが正しくありません"_s);
    }
    if (!cells.at(adiz).isEmpty() && indexOf(kAdiz, cells.at(adiz)) < 0) {
        fault(adiz, u"ADIZはYかNで入力してください"_s);
    }
    // The date must exist in the calendar as well as fit the pattern: 2024/02/30 is refused.
    if (!cells.at(registeredAt).isEmpty() &&
        !QDate::fromString(cells.at(registeredAt), kDateFormat.toString()).isValid()) {
        fault(registeredAt, u"登録日はyyyy/MM/ddで入力してください"_s);
    }
    if (archive) {
        for (qsizetype column = firstReference; column < count; ++column) {
            const QString &file = cells.at(column);
            if (file.isEmpty()) {
                continue;
            }
            const QString extension = extensionOf(file);
            const bool pdf = column < firstPhoto;
            // A wrong extension ends the check of this cell, so a cell gets one fault at most.
            // findFile also returns null when several entries share the name in different folders,
            // so an ambiguous name is reported as not found.
            if (pdf ? extension != u"pdf"_s : extension != u"jpg"_s && extension != u"jpeg"_s) {
                fault(column, pdf ? u"PDFファイルを指定してください"_s : u"JPEGファイルを指定してください"_s);
            } else if (!archive->findFile(file)) {
                fault(column, u"ZIPファイル内にファイルが見つかりません"_s);
            }
        }
    }
    return faults;
}

// Takes the cells from `from` up to but not including `to`, and stops early in a row that is too
// short.
QStringList filesIn(const QStringList &cells, qsizetype from, qsizetype to)
{
    QStringList names;
    for (qsizetype column = from; column < to && column < cells.size(); ++column) {
        if (!cells.at(column).isEmpty()) {
            names.append(cells.at(column));
        }
    }
    return names;
}

QJsonObject dms(const QStringList &cells, qsizetype first)
{
    return {{u"degree"_s, cells.at(first).toInt()},
            {u"minute"_s, cells.at(first + 1).toInt()},
            {u"second"_s, cells.at(first + 2).toDouble()}};
}

// Needs a row of exactly the layout's width that checkRow passed, since cells are read by fixed
// position.
QJsonObject pointOf(const QStringList &cells, const Known &known)
{
    // The colour is stored as text, "0" when the cell is empty, while the elevation below becomes
    // a number.
    QJsonObject point{
        {u"rendezvousPointName"_s, cells.at(name)},
        {u"gpsNumber"_s, cells.at(gpsNumber)},
        {u"locationName"_s, cells.at(base)},
        {u"rendezvousPointBubbleBackgroundColor"_s, cells.at(colour).isEmpty() ? u"0"_s : cells.at(colour)}};
    // These keys are written even when their cells are empty; prefecture, city, elevation and the
    // coded columns are left out instead.
    for (const auto &[column, key] : kTexts) {
        point.insert(key.toString(), cells.at(column));
    }
    if (const auto location = known.bases.constFind(cells.at(base)); location != known.bases.constEnd()) {
        point.insert(u"managementCodeMajor"_s, location->value(u"managementCodeMajor"_s));
        point.insert(u"managementCodeSub"_s, location->value(u"managementCodeSub"_s));
    }
    if (!cells.at(prefecture).isEmpty()) {
        point.insert(u"prefectureName"_s, cells.at(prefecture));
        point.insert(u"prefectureCode"_s, known.prefectureCodes.value(cells.at(prefecture)));
    }
    if (!cells.at(city).isEmpty()) {
        point.insert(u"cityName"_s, cells.at(city));
        point.insert(u"cityCode"_s, known.cityCode(cells.at(prefecture), cells.at(city)));
    }
    const QJsonObject latitude = dms(cells, latitudeDegree);
    const QJsonObject longitude = dms(cells, longitudeDegree);
    point.insert(u"latitudeDms"_s, latitude);
    point.insert(u"longitudeDms"_s, longitude);
    point.insert(u"latitude"_s, decimalDegrees(latitude));
    point.insert(u"longitude"_s, decimalDegrees(longitude));
    if (!cells.at(elevation).isEmpty()) {
        point.insert(u"elevation"_s, cells.at(elevation).toInt());
    }
    // An empty type, status or ADIZ is a point without one, as the export writes it.
    if (const qsizetype code = indexOf(kTypes, cells.at(type)); code > 0) {
        point.insert(u"rendezvousPointType"_s, code);
    }
    // Code 0 is 有効 and must be stored, so the test is >= 0 here and > 0 for the type, whose 0
    // means empty.
    if (const qsizetype code = indexOf(kStatuses, cells.at(status)); code >= 0) {
        point.insert(u"rendezvousPointStatus"_s, code);
    }
    if (const qsizetype code = indexOf(kAdiz, cells.at(adiz)); code >= 0) {
        point.insert(u"adiz"_s, code);
    }
    // The registration day becomes midnight without a time zone: 2024/04/01 gives
    // 2024-04-01T00:00:00. An empty cell parses to an invalid date and adds nothing.
    if (const QDate date = QDate::fromString(cells.at(registeredAt), kDateFormat.toString()); date.isValid()) {
        point.insert(u"registeredAt"_s, QString(date.toString(Qt::ISODate) + u"T00:00:00"_s));
    }
    return point;
}

} // namespace

// Built on the first call and shared afterwards. The position of each title must match its Column
// value.
const QStringList &bulkCsvTitles()
{
    static const QStringList titles{
        u"拠点名"_s,
        u"GPS番号"_s,
        u"地図ページ"_s,
        u"RP名称"_s,
        u"RP名称（かな）"_s,
        u"吹き出しの背景色"_s,
        u"管轄消防本部"_s,
        u"消防無線呼出名称"_s,
        u"所有者/管理者"_s,
        u"電話番号/連絡先"_s,
        u"所在地（都道府県）"_s,
        u"所在地（市区町村）"_s,
        u"所在地（住所）"_s,
        u"緯度（度）"_s,
        u"緯度（分）"_s,
        u"緯度（秒）"_s,
        u"経度（度）"_s,
        u"経度（分）"_s,
        u"経度（秒）"_s,
        u"地表面・広さ"_s,
        u"標高"_s,
        u"RP注意事項"_s,
        u"備考"_s,
        u"RP種別"_s,
        u"ステータス"_s,
        u"ADIZ"_s,
        u"登録日"_s,
        u"参考情報（PDF）1"_s,
        u"参考情報（PDF）2"_s,
        u"参考情報（PDF）3"_s,
        u"参考情報（PDF）4"_s,
        u"周辺写真（画像）1"_s,
        u"周辺写真（画像）2"_s,
        u"周辺写真（画像）3"_s,
        u"周辺写真（画像）4"_s,
        u"周辺写真（画像）5"_s,
        u"周辺写真（画像）6"_s,
    };
    return titles;
}

QJsonArray checkBulkRows(const QList<QStringList> &records, const DemoData &demo, const BulkZipContent *archive)
{
    QJsonArray rows;
    // No records at all give no faults, so the caller has to refuse an empty CSV itself, as
    // readBulkZip does.
    if (records.isEmpty()) {
        return rows;
    }
    const QStringList &titles = bulkCsvTitles();
    if (records.first() != titles) {
        QJsonArray columns;
        // Runs to the longer of the two lists, with value() giving an empty text past an end. A
        // missing 37th title is reported under its expected name with an empty value; a surplus
        // title is reported under its own name.
        for (qsizetype i = 0; i < std::max(titles.size(), records.first().size()); ++i) {
            const QString found = records.first().value(i);
            if (found != titles.value(i)) {
                columns.append(errorColumn(titles.value(i, found), found, u"見出しが正しくありません"_s));
            }
        }
        rows.append(errorRow(1, columns));
        // Stops here, because cells under the wrong titles would give misleading faults.
        return rows;
    }
    const Known known(demo);
    QSet<QString> gpsInFile;
    gpsInFile.reserve(records.size());
    // Record 0 is the header, so record i is row i + 1. Rows are counted by record: after a quoted
    // cell with a line break, the row number falls behind the line seen in a text editor.
    for (qsizetype i = 1; i < records.size(); ++i) {
        const QStringList &cells = records.at(i);
        // checkRow reads cells up to position 36, so the width has to be right first. A blank line
        // in the file is a record of one empty cell and is reported here with the value 1.
        if (cells.size() != count) {
            rows.append(dataErrorRow(i + 1, u"列数"_s, QString::number(cells.size()), u"列数は37列です"_s));
            continue;
        }
        const QJsonArray faults = checkRow(cells, known, gpsInFile, archive);
        if (!faults.isEmpty()) {
            rows.append(errorRow(i + 1, faults));
        }
    }
    return rows;
}

QJsonObject dataErrorInfo(const QJsonArray &rows)
{
    return {{u"amountOfErrors"_s, rows.size()}, {u"dataErrors"_s, rows}};
}

QJsonObject dataErrorRow(qsizetype line, const QString &column, const QString &value, const QString &message)
{
    return errorRow(line, QJsonArray{errorColumn(column, value, message)});
}

QStringList bulkReferenceFiles(const QStringList &cells)
{
    return filesIn(cells, firstReference, firstPhoto);
}

QStringList bulkPhotoFiles(const QStringList &cells)
{
    return filesIn(cells, firstPhoto, count);
}

// Skips the header, so the point at position i comes from record i + 1. File names are not part of
// the points; bulkReferenceFiles and bulkPhotoFiles read them from the same cells.
QList<QJsonObject> bulkPoints(const QList<QStringList> &records, const DemoData &demo)
{
    const Known known(demo);
    QList<QJsonObject> points;
    for (qsizetype i = 1; i < records.size(); ++i) {
        points.append(pointOf(records.at(i), known));
    }
    return points;
}

} // namespace hv::dev
