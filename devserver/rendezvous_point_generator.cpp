#include "rendezvous_point_generator.h"

#include <cmath>
#include <utility>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringList>

namespace hv::dev {

namespace {

struct City {
    const char16_t *prefectureCode;
    const char16_t *prefecture;
    const char16_t *cityCode;
    const char16_t *city;
    double latitude;
    double longitude;
};

constexpr City kCities[] = {
    {u"13", u"東京都", u"13201", u"八王子市", 35.666, 139.316},
    {u"13", u"東京都", u"13229", u"西東京市", 35.726, 139.538},
    {u"11", u"埼玉県", u"11201", u"川越市", 35.925, 139.486},
    {u"14", u"神奈川県", u"14150", u"相模原市", 35.571, 139.373},
    {u"12", u"千葉県", u"12100", u"千葉市", 35.607, 140.106},
    {u"19", u"山梨県", u"19201", u"甲府市", 35.662, 138.568},
};

constexpr const char16_t *kPlaces[] = {u"運動公園",         u"河川敷グラウンド", u"小学校校庭", u"中学校校庭",
                                       u"総合体育館駐車場", u"市民球場",         u"防災公園",   u"農業公園",
                                       u"臨時ヘリポート",   u"清掃工場跡地"};
constexpr const char16_t *kPlaceReadings[] = {u"うんどうこうえん",
                                              u"かせんじきぐらうんど",
                                              u"しょうがっこうこうてい",
                                              u"ちゅうがっこうこうてい",
                                              u"そうごうたいいくかんちゅうしゃじょう",
                                              u"しみんきゅうじょう",
                                              u"ぼうさいこうえん",
                                              u"のうぎょうこうえん",
                                              u"りんじへりぽーと",
                                              u"せいそうこうじょうあとち"};
constexpr const char16_t *kPrefixes[] = {u"第一", u"第二", u"北", u"南", u"東", u"西", u"中央", u"緑ヶ丘"};
constexpr const char16_t *kSurfaces[] = {u"土・約80m×60m", u"芝生・約100m×70m", u"アスファルト・約50m×50m",
                                         u"砂利・約60m×40m"};
constexpr const char16_t *kRemarks[] = {
    u"夜間照明あり。使用時は管理事務所へ事前連絡のこと。",
    u"南側に高圧線あり、進入は北側から。",
    u"休日は少年野球で使用されていることが多い。",
    u"積雪期は使用不可。周辺に民家が近接しているため騒音に注意。",
};
constexpr const char16_t *kPrecautions[] = {
    u"周辺の電線及び樹木に注意。砂塵が舞いやすいため散水を依頼すること。",
    u"進入経路上に鉄塔あり。東側の送電線に十分注意すること。",
    u"グラウンド中央に排水溝あり。着陸位置は誘導員の指示に従うこと。",
};

QString pick(QRandomGenerator &random, const auto &list)
{
    const auto size = static_cast<quint32>(std::size(list));
    return QString::fromUtf16(list[random.bounded(size)]);
}

// Zero to three files in all, each a photo or a reference document.
std::pair<QJsonArray, QJsonArray> files(QRandomGenerator &random, const QString &origin, int id)
{
    QJsonArray photos;
    QJsonArray references;
    const int count = static_cast<int>(random.bounded(4U));
    for (int i = 1; i <= count; ++i) {
        const bool photo = random.bounded(2U) == 0;
        const QString fileId = QStringLiteral("%1-%2").arg(id).arg(i);
        const QString extension = photo ? QStringLiteral("jpg") : QStringLiteral("pdf");
        (photo ? photos : references)
            .append(QJsonObject{
                {QStringLiteral("fileId"), fileId},
                {QStringLiteral("url"), QStringLiteral("%1/heli/api/v1/files/%2.%3").arg(origin, fileId, extension)},
                {QStringLiteral("fileName"),
                 QStringLiteral("%1_%2.%3").arg(photo ? u"周辺写真" : u"資料", QString::number(i), extension)},
            });
    }
    return {photos, references};
}

QJsonObject point(QRandomGenerator &random, const QString &origin, int id)
{
    const City &city = kCities[random.bounded(static_cast<quint32>(std::size(kCities)))];
    const quint32 placeIndex = random.bounded(static_cast<quint32>(std::size(kPlaces)));
    const QString prefix = pick(random, kPrefixes);
    const QString name = prefix + QString::fromUtf16(kPlaces[placeIndex]);
    const double latitude = city.latitude + (random.generateDouble() - 0.5) * 0.2;
    const double longitude = city.longitude + (random.generateDouble() - 0.5) * 0.2;
    const QString cityName = QString::fromUtf16(city.city);
    const auto [photos, references] = files(random, origin, id);
    return {
        {QStringLiteral("rendezvousPointId"), id},
        {QStringLiteral("rendezvousPointName"), name},
        {QStringLiteral("rendezvousPointNameRubi"), QString::fromUtf16(kPlaceReadings[placeIndex])},
        {QStringLiteral("rendezvousPointType"), static_cast<int>(random.bounded(1U, 4U))},
        {QStringLiteral("rendezvousPointStatus"), static_cast<int>(random.bounded(0U, 3U))},
        {QStringLiteral("managementCodeMajor"),
         QStringLiteral("A%1").arg(random.bounded(1U, 20U), 2, 10, QLatin1Char('0'))},
        {QStringLiteral("managementCodeSub"),
         QStringLiteral("%1").arg(random.bounded(1U, 1000U), 3, 10, QLatin1Char('0'))},
        {QStringLiteral("locationName"), QString(cityName + u"消防署")},
        {QStringLiteral("mapPage"), QStringLiteral("P-%1").arg(random.bounded(1U, 300U))},
        {QStringLiteral("gpsNumber"), QStringLiteral("GPS%1").arg(id, 6, 10, QLatin1Char('0'))},
        {QStringLiteral("owner"), QString(cityName + u"教育委員会")},
        {QStringLiteral("phoneNumber"), QStringLiteral("0%1-%2-%3")
                                            .arg(random.bounded(3U, 99U))
                                            .arg(random.bounded(100U, 999U))
                                            .arg(random.bounded(1000U, 9999U))},
        {QStringLiteral("fireHeadquarters"), QString(cityName + u"消防本部")},
        {QStringLiteral("fireHeadquartersId"), static_cast<int>(random.bounded(1U, 800U))},
        {QStringLiteral("prefectureCode"), QString::fromUtf16(city.prefectureCode)},
        {QStringLiteral("prefectureName"), QString::fromUtf16(city.prefecture)},
        {QStringLiteral("cityCode"), QString::fromUtf16(city.cityCode)},
        {QStringLiteral("cityName"), cityName},
        {QStringLiteral("address"),
         QStringLiteral("本町%1丁目%2番地").arg(random.bounded(1U, 9U)).arg(random.bounded(1U, 40U))},
        {QStringLiteral("surfaceAndSpace"), pick(random, kSurfaces)},
        {QStringLiteral("remarks"), pick(random, kRemarks)},
        {QStringLiteral("registeredAt"), QStringLiteral("2023-%1-%2T09:00:00")
                                             .arg(random.bounded(1U, 13U), 2, 10, QLatin1Char('0'))
                                             .arg(random.bounded(1U, 29U), 2, 10, QLatin1Char('0'))},
        {QStringLiteral("naming"), QString(prefix + u"ヘリポート")},
        {QStringLiteral("precausions"), pick(random, kPrecautions)},
        {QStringLiteral("elevation"), static_cast<int>(random.bounded(0U, 1200U))},
        {QStringLiteral("latitude"), latitude},
        {QStringLiteral("longitude"), longitude},
        {QStringLiteral("latitudeDms"), dmsJson(latitude)},
        {QStringLiteral("longitudeDms"), dmsJson(longitude)},
        {QStringLiteral("adiz"), static_cast<int>(random.bounded(0U, 2U))},
        {QStringLiteral("vicinityPhotoFiles"), photos},
        {QStringLiteral("referenceFiles"), references},
        {QStringLiteral("rendezvousPointBubbleBackgroundColor"), QString::number(random.bounded(0U, 11U))},
    };
}

} // namespace

QByteArray generateRendezvousPointsDiff(int count, quint32 seed, const QString &fileOrigin)
{
    QRandomGenerator random(seed);
    // Written record by record: one QJsonArray of every record costs seconds at the benchmark's size.
    QByteArray reply = R"({"rendezvousPoints":[)";
    for (int id = 1; id <= count; ++id) {
        if (id > 1) {
            reply += ',';
        }
        reply += QJsonDocument(point(random, fileOrigin, id)).toJson(QJsonDocument::Compact);
    }
    reply += R"(],"deletedIds":[],"latestUpdatedAt":"2024-04-01 09:00:00.000"})";
    return reply;
}

QJsonObject dmsJson(double value)
{
    const double magnitude = std::abs(value);
    const int degree = static_cast<int>(magnitude);
    const double minutes = (magnitude - degree) * 60;
    const int minute = static_cast<int>(minutes);
    const double second = std::round((minutes - minute) * 60 * 100) / 100;
    return {{QStringLiteral("degree"), degree}, {QStringLiteral("minute"), minute}, {QStringLiteral("second"), second}};
}

} // namespace hv::dev
