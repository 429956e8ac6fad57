#include "model/entity/rendezvous_point_csv.h"

#include <cmath>

#include "common/constant/adiz.h"
#include "common/constant/rendezvous_point_bubble_background_color.h"
#include "common/constant/rendezvous_point_status.h"
#include "common/constant/rendezvous_point_type.h"
#include "common/extension/distance_azimuth_extension.h"
#include "common/extension/rendezvous_point_extension.h"
#include "common/util/date_formatter.h"
#include "common/util/number_text.h"
#include "common/util/vincenty_inverse.h"
#include "model/entity/location.h"
#include "model/entity/rendezvous_point.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// RFC 4180; an apostrophe before the value makes a spreadsheet read it as text.
QString quoted(QStringView value, bool apostrophe = false)
{
    QString cell;
    cell.reserve(value.size() + 3);
    cell += u'"';
    if (apostrophe) {
        cell += u'\'';
    }
    for (const QChar c : value) {
        if (c == u'"') {
            cell += u'"';
        }
        cell += c;
    }
    cell += u'"';
    return cell;
}

// A spreadsheet evaluates a cell that begins with one of these.
bool looksLikeFormula(QStringView value)
{
    if (value.isEmpty()) {
        return false;
    }
    const QChar first = value.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

QString guardedText(const QString &value)
{
    return quoted(value, looksLikeFormula(value));
}

void text(const std::optional<QString> &value, QStringList &row)
{
    row.append(value ? guardedText(*value) : u"\"\""_s);
}

// Numbers and codes the layout formats itself: never guarded.
void formatted(const QString &value, QStringList &row)
{
    row.append(quoted(value));
}

QString typeText(const RendezvousPoint &point)
{
    return point.rendezvousPointType ? label(rendezvousPointTypeFrom(point.rendezvousPointType)).toString() : QString();
}

QString statusText(const RendezvousPoint &point)
{
    return point.rendezvousPointStatus ? label(rendezvousPointStatusFrom(point.rendezvousPointStatus)).toString()
                                       : QString();
}

QString adizText(const RendezvousPoint &point)
{
    return point.adiz ? label(adizFrom(point.adiz)).toString() : QString();
}

QString registeredAtText(const RendezvousPoint &point)
{
    return DateFormatter::dateStringFromDateTime(point.registeredAt, u"yyyy/MM/dd");
}

QString colourCode(const RendezvousPoint &point)
{
    return code(rendezvousPointBubbleBackgroundColorFrom(point.rendezvousPointBubbleBackgroundColor)).toString();
}

QString wholeNumber(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QString();
}

void dmsCells(const std::optional<DegMinSec> &dms, QStringView missingSecond, QStringList &row)
{
    if (!dms) {
        row.append({u"\"\""_s, u"\"\""_s, u"\"\""_s});
        return;
    }
    formatted(wholeNumber(dms->degree), row);
    formatted(QString::number(dms->minute.value_or(0)), row);
    formatted(dms->second ? shortestDecimalText(*dms->second) : missingSecond.toString(), row);
}

void computed(const ExportRowContext &context, QStringList &row, QString (*cell)(const ExportRowContext &))
{
    row.append(context.fromBase ? quoted(cell(context)) : u"\"\""_s);
}

using P = const RendezvousPoint &;
using C = const ExportRowContext &;
using R = QStringList &;
using K = ExportCSVKey;

constexpr std::array<ExportCSVColumn, 29> columns{{
    {K::locationName, {u"拠点名"}, 1, u"拠点名", [](P p, C, R r) { text(p.locationName, r); }},
    {K::managementCode,
     {u"管理コード（大分類）", u"管理コード（小分類）"},
     2,
     u"管理コード",
     [](P p, C, R r) {
         text(p.managementCodeMajor, r);
         text(p.managementCodeSub, r);
     }},
    {K::gpsNumber, {u"GPS番号"}, 1, u"GPS番号", [](P p, C, R r) { text(p.gpsNumber, r); }},
    {K::mapPage, {u"地図ページ"}, 1, u"地図ページ", [](P p, C, R r) { text(p.mapPage, r); }},
    {K::gpsNumberAndMapPage,
     {u"GPS番号-地図ページ"},
     1,
     u"GPS-地図ページ",
     [](P p, C, R r) {
         // The bare separator of a point without either part is no formula.
         const QString value = RendezvousPointExtension::gpsNumberAndMapPage(p);
         r.append(value == u"-" ? quoted(value) : guardedText(value));
     }},
    {K::rendezvousPointName, {u"RP名称"}, 1, u"RP名称", [](P p, C, R r) { text(p.rendezvousPointName, r); }},
    {K::rendezvousPointNameRubi,
     {u"RP名称（かな）"},
     1,
     u"RP名称（かな）",
     [](P p, C, R r) { text(p.rendezvousPointNameRubi, r); }},
    {K::fireHeadquarters, {u"管轄消防本部"}, 1, u"管轄消防本部", [](P p, C, R r) { text(p.fireHeadquarters, r); }},
    {K::naming, {u"消防無線呼出名称"}, 1, u"消防無線呼出名称", [](P p, C, R r) { text(p.naming, r); }},
    {K::owner, {u"所有者/管理者"}, 1, u"所有者/管理者", [](P p, C, R r) { text(p.owner, r); }},
    {K::phoneNumber, {u"電話番号/連絡先"}, 1, u"電話番号/連絡先", [](P p, C, R r) { text(p.phoneNumber, r); }},
    {K::address,
     {u"所在地（都道府県）", u"所在地（市区町村）", u"所在地（住所）"},
     3,
     u"所在地（住所）",
     [](P p, C, R r) {
         text(p.prefectureName, r);
         text(p.cityName, r);
         text(p.address, r);
     }},
    {K::latitude,
     {u"緯度（10進法）"},
     1,
     u"緯度（10進法）",
     [](P p, C, R r) { formatted(p.latitude ? QString::number(*p.latitude, 'f', 8) : QString(), r); }},
    {K::longitude,
     {u"経度（10進法）"},
     1,
     u"経度（10進法）",
     [](P p, C, R r) { formatted(p.longitude ? QString::number(*p.longitude, 'f', 7) : QString(), r); }},
    {K::latitudeDMS,
     {u"緯度（度）", u"緯度（分）", u"緯度（秒）"},
     3,
     u"緯度（60進法）",
     [](P p, C, R r) { dmsCells(p.latitudeDms, u"0.00000000", r); }},
    {K::longitudeDMS,
     {u"経度（度）", u"経度（分）", u"経度（秒）"},
     3,
     u"経度（60進法）",
     [](P p, C, R r) { dmsCells(p.longitudeDms, u"0", r); }},
    {K::surfaceAndSpace, {u"地表面・広さ"}, 1, u"地表面・広さ", [](P p, C, R r) { text(p.surfaceAndSpace, r); }},
    {K::elevation, {u"標高（ft）"}, 1, u"標高（ft）", [](P p, C, R r) { formatted(wholeNumber(p.elevation), r); }},
    {K::azimuth,
     {u"方位"},
     1,
     u"方位",
     [](P, C c, R r) {
         computed(c, r, [](C x) { return QString::number(DistanceAzimuthExtension::azimuthForDisplay(*x.fromBase)); });
     }},
    {K::distanceNm,
     {u"距離（nm）"},
     1,
     u"距離（nm）",
     [](P, C c, R r) {
         computed(c, r, [](C x) {
             return shortestDecimalText(DistanceAzimuthExtension::nauticalMilesForDisplay(*x.fromBase));
         });
     }},
    {K::distanceKm,
     {u"距離（km）"},
     1,
     u"距離（km）",
     [](P, C c, R r) {
         computed(c, r,
                  [](C x) { return shortestDecimalText(DistanceAzimuthExtension::kilometresForDisplay(*x.fromBase)); });
     }},
    {K::flightTime,
     {u"所要時間"},
     1,
     u"時間",
     [](P, C c, R r) {
         computed(c, r, [](C x) {
             // std::round rounds half away from zero.
             const double minutes =
                 std::round(DistanceAzimuthExtension::flightTimeForDisplayInMin(*x.fromBase, x.baseSpeedKt));
             return QString::number(truncatedInt64(minutes).value_or(0));
         });
     }},
    {K::precausions, {u"RP注意事項"}, 1, u"RP注意事項", [](P p, C, R r) { text(p.precausions, r); }},
    {K::remarks, {u"備考"}, 1, u"備考", [](P p, C, R r) { text(p.remarks, r); }},
    {K::rendezvousPointType, {u"RP種別"}, 1, u"RP種別", [](P p, C, R r) { formatted(typeText(p), r); }},
    {K::rendezvousPointStatus, {u"ステータス"}, 1, u"ステータス", [](P p, C, R r) { formatted(statusText(p), r); }},
    {K::adiz, {u"ADIZ"}, 1, u"ADIZ", [](P p, C, R r) { formatted(adizText(p), r); }},
    {K::registeredAt, {u"登録日"}, 1, u"登録日", [](P p, C, R r) { formatted(registeredAtText(p), r); }},
    {K::rendezvousPointBubbleBackgroundColor,
     {u"RP背景色"},
     1,
     u"RP背景色",
     [](P p, C, R r) { formatted(colourCode(p), r); }},
}};

constexpr bool inDeclarationOrder()
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (static_cast<size_t>(columns[i].key) != i) {
            return false;
        }
    }
    return columns.size() == static_cast<size_t>(ExportCSVKey::none);
}
static_assert(inDeclarationOrder(), "one column entry per key, in declaration order");

constexpr std::array<QStringView, 37> inputTitles{u"拠点名",
                                                  u"GPS番号",
                                                  u"地図ページ",
                                                  u"RP名称",
                                                  u"RP名称（かな）",
                                                  u"吹き出しの背景色",
                                                  u"管轄消防本部",
                                                  u"消防無線呼出名称",
                                                  u"所有者/管理者",
                                                  u"電話番号/連絡先",
                                                  u"所在地（都道府県）",
                                                  u"所在地（市区町村）",
                                                  u"所在地（住所）",
                                                  u"緯度（度）",
                                                  u"緯度（分）",
                                                  u"緯度（秒）",
                                                  u"経度（度）",
                                                  u"経度（分）",
                                                  u"経度（秒）",
                                                  u"地表面・広さ",
                                                  u"標高",
                                                  u"RP注意事項",
                                                  u"備考",
                                                  u"RP種別",
                                                  u"ステータス",
                                                  u"ADIZ",
                                                  u"登録日",
                                                  u"参考情報（PDF）1",
                                                  u"参考情報（PDF）2",
                                                  u"参考情報（PDF）3",
                                                  u"参考情報（PDF）4",
                                                  u"周辺写真（画像）1",
                                                  u"周辺写真（画像）2",
                                                  u"周辺写真（画像）3",
                                                  u"周辺写真（画像）4",
                                                  u"周辺写真（画像）5",
                                                  u"周辺写真（画像）6"};

// RFC 4180: only a cell that would break the row is quoted, so ordinary rows stay bare.
QString inputCell(const QString &value)
{
    for (const QChar c : value) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            return quoted(value);
        }
    }
    return value;
}

void inputDms(const std::optional<DegMinSec> &dms, QStringList &row)
{
    if (!dms) {
        row.append({QString(), QString(), QString()});
        return;
    }
    row.append(wholeNumber(dms->degree));
    row.append(QString::number(dms->minute.value_or(0)));
    row.append(QString::number(dms->second ? truncatedInt64(*dms->second).value_or(0) : 0));
}

bool selected(const QList<ExportCSVKey> &keys, ExportCSVKey key)
{
    return keys.contains(key);
}

} // namespace

std::span<const ExportCSVColumn> exportCsvColumns()
{
    return columns;
}

const ExportCSVColumn *exportCsvColumn(ExportCSVKey key)
{
    const auto index = static_cast<size_t>(key);
    return index < columns.size() ? &columns[index] : nullptr;
}

QList<ExportCSVKey> allExportCsvKeys()
{
    QList<ExportCSVKey> keys;
    keys.reserve(columns.size());
    for (const auto &column : columns) {
        keys.append(column.key);
    }
    return keys;
}

QStringList generateTitle(const QList<ExportCSVKey> &keys)
{
    QStringList titles;
    for (const auto &column : columns) {
        if (selected(keys, column.key)) {
            for (qsizetype i = 0; i < column.titleCount; ++i) {
                titles.append(quoted(column.titles[i]));
            }
        }
    }
    return titles;
}

QStringList generateTitleForInput()
{
    QStringList titles;
    titles.reserve(inputTitles.size());
    for (const auto title : inputTitles) {
        titles.append(title.toString());
    }
    return titles;
}

QString csvFileName(QStringView timestamp)
{
    return u"RP_export_"_s + timestamp + u".csv"_s;
}

QStringList csvRowStrings(const RendezvousPoint &point, const QList<ExportCSVKey> &keys, const Location *location)
{
    ExportRowContext context;
    const bool needsGeodesic = selected(keys, ExportCSVKey::azimuth) || selected(keys, ExportCSVKey::distanceNm) ||
                               selected(keys, ExportCSVKey::distanceKm) || selected(keys, ExportCSVKey::flightTime);
    if (location && needsGeodesic) {
        context.fromBase = vincentyInverse(location->latitude.value_or(0), location->longitude.value_or(0),
                                           point.latitude.value_or(0), point.longitude.value_or(0));
        context.baseSpeedKt = static_cast<double>(location->flightSpeed.value_or(0));
    }
    QStringList row;
    row.reserve(36);
    for (const auto &column : columns) {
        if (selected(keys, column.key)) {
            column.cells(point, context, row);
        }
    }
    return row;
}

QStringList csvRowStringsForInput(const RendezvousPoint &point)
{
    QStringList row;
    row.reserve(inputTitles.size());
    const auto add = [&row](const std::optional<QString> &value) { row.append(inputCell(value.value_or(QString()))); };
    add(point.locationName);
    add(point.gpsNumber);
    add(point.mapPage);
    add(point.rendezvousPointName);
    add(point.rendezvousPointNameRubi);
    row.append(colourCode(point));
    add(point.fireHeadquarters);
    add(point.naming);
    add(point.owner);
    add(point.phoneNumber);
    add(point.prefectureName);
    add(point.cityName);
    add(point.address);
    inputDms(point.latitudeDms, row);
    inputDms(point.longitudeDms, row);
    add(point.surfaceAndSpace);
    row.append(wholeNumber(point.elevation));
    add(point.precausions);
    add(point.remarks);
    row.append(typeText(point));
    row.append(statusText(point));
    row.append(adizText(point));
    row.append(registeredAtText(point));
    for (int i = 0; i < 10; ++i) {
        row.append(QString());
    }
    return row;
}

} // namespace hv
