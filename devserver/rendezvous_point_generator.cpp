/*
 * Makes up a change list of rendezvous points as JSON text, repeatable from a seed.
 * generateRendezvousPointsDiff() creates one random generator and hands it by reference to point()
 * for each record, which passes it on to pick() and files(). All of them advance the same
 * sequence, so the number and order of draws decide every later value. generatedCities() and
 * dmsJson() draw nothing.
 */
#include "rendezvous_point_generator.h"

#include <cmath>
#include <utility>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

// The texts are plain UTF-16 pointers so that the table can be constexpr; they become QString only
// on use. The coordinates, in degrees, are the middle of the area over which point() scatters a
// city's records.
struct City {
    const char16_t *prefectureCode;
    const char16_t *prefecture;
    const char16_t *cityCode;
    const char16_t *city;
    double latitude;
    double longitude;
};

// In each row the city code begins with the prefecture code. Adding a row changes which city a
// given draw selects, and so the data a seed gives.
constexpr City kRpGeneratorCities[] = {
    {u"13", u"東京都", u"13201", u"八王子市", 35.666, 139.316},
    {u"13", u"東京都", u"13229", u"西東京市", 35.726, 139.538},
    {u"11", u"埼玉県", u"11201", u"川越市", 35.925, 139.486},
    {u"14", u"神奈川県", u"14150", u"相模原市", 35.571, 139.373},
    {u"12", u"千葉県", u"12100", u"千葉市", 35.607, 140.106},
    {u"19", u"山梨県", u"19201", u"甲府市", 35.662, 138.568},
};

// Runs parallel to kPlaceReadings: the same index must hold the name and its reading, so both
// tables have to be changed together. Nothing checks this at compile time.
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

// Takes exactly one draw. The list is taken by reference, so it stays an array and std::size can
// count its entries.
QString pick(QRandomGenerator &random, const auto &list)
{
    const auto size = static_cast<quint32>(std::size(list));
    return QString::fromUtf16(list[random.bounded(size)]);
}

// Zero to three files in all, each a photo or a reference document; at most maxFiles are kept. The draws are
// the same whatever maxFiles is, so the other fields do not change with it.
std::pair<QJsonArray, QJsonArray> files(QRandomGenerator &random, const QString &origin, int id, int maxFiles)
{
    QJsonArray photos;
    QJsonArray references;
    // The upper limit is excluded, so this gives 0 to 3.
    const int count = static_cast<int>(random.bounded(4U));
    for (int i = 1; i <= count; ++i) {
        const bool photo = random.bounded(2U) == 0;
        // Goes on with the loop instead of leaving it, so the draw above is still made for each
        // dropped file: with count 3 and maxFiles 1, files 2 and 3 are drawn but not stored.
        if (i > maxFiles) {
            continue;
        }
        // The number runs over photos and documents together, which keeps the ID unique within a
        // point: if the second file of point 12 is a document, it is 12-2 and its address ends in
        // 12-2.pdf.
        const QString fileId = u"%1-%2"_s.arg(id).arg(i);
        const QString extension = photo ? u"jpg"_s : u"pdf"_s;
        (photo ? photos : references)
            .append(QJsonObject{
                {u"fileId"_s, fileId},
                {u"url"_s, u"%1/heli/api/v1/files/%2.%3"_s.arg(origin, fileId, extension)},
                {u"fileName"_s, u"%1_%2.%3"_s.arg(photo ? u"周辺写真" : u"資料", QString::number(i), extension)},
            });
    }
    return {photos, references};
}

QJsonObject point(QRandomGenerator &random, const QString &origin, int id, int maxFiles)
{
    const City &city = kRpGeneratorCities[random.bounded(static_cast<quint32>(std::size(kRpGeneratorCities)))];
    // The index is drawn here and not through pick(), because the name and its reading must come
    // from the same position.
    const quint32 placeIndex = random.bounded(static_cast<quint32>(std::size(kPlaces)));
    const QString prefix = pick(random, kPrefixes);
    const QString name = prefix + QString::fromUtf16(kPlaces[placeIndex]);
    // Shifts the point by up to 0.1 degrees either way: a draw of 0.75 adds 0.05, so 35.666
    // becomes 35.716.
    const double latitude = city.latitude + (random.generateDouble() - 0.5) * 0.2;
    const double longitude = city.longitude + (random.generateDouble() - 0.5) * 0.2;
    const QString cityName = QString::fromUtf16(city.city);
    const auto [photos, references] = files(random, origin, id, maxFiles);
    // The entries of a braced list are evaluated in the order written, so the draws below are too.
    // Adding, removing or moving one changes the fields after it and all later records. Upper
    // limits are excluded: the month is 1 to 12, and the day stops at 28 so that it exists in
    // every month.
    return {
        {u"rendezvousPointId"_s, id},
        {u"rendezvousPointName"_s, name},
        {u"rendezvousPointNameRubi"_s, QString::fromUtf16(kPlaceReadings[placeIndex])},
        {u"rendezvousPointType"_s, static_cast<int>(random.bounded(1U, 4U))},
        {u"rendezvousPointStatus"_s, static_cast<int>(random.bounded(0U, 3U))},
        {u"managementCodeMajor"_s, u"A%1"_s.arg(random.bounded(1U, 20U), 2, 10, QLatin1Char('0'))},
        {u"managementCodeSub"_s, u"%1"_s.arg(random.bounded(1U, 1000U), 3, 10, QLatin1Char('0'))},
        {u"locationName"_s, QString(cityName + u"消防署")},
        {u"mapPage"_s, u"P-%1"_s.arg(random.bounded(1U, 300U))},
        {u"gpsNumber"_s, u"GPS%1"_s.arg(id, 6, 10, QLatin1Char('0'))},
        {u"owner"_s, QString(cityName + u"教育委員会")},
        {u"phoneNumber"_s,
         u"0%1-%2-%3"_s.arg(random.bounded(3U, 99U)).arg(random.bounded(100U, 999U)).arg(random.bounded(1000U, 9999U))},
        {u"fireHeadquarters"_s, QString(cityName + u"消防本部")},
        {u"fireHeadquartersId"_s, static_cast<int>(random.bounded(1U, 800U))},
        {u"prefectureCode"_s, QString::fromUtf16(city.prefectureCode)},
        {u"prefectureName"_s, QString::fromUtf16(city.prefecture)},
        {u"cityCode"_s, QString::fromUtf16(city.cityCode)},
        {u"cityName"_s, cityName},
        {u"address"_s, u"本町%1丁目%2番地"_s.arg(random.bounded(1U, 9U)).arg(random.bounded(1U, 40U))},
        {u"surfaceAndSpace"_s, pick(random, kSurfaces)},
        {u"remarks"_s, pick(random, kRemarks)},
        {u"registeredAt"_s, u"2023-%1-%2T09:00:00"_s.arg(random.bounded(1U, 13U), 2, 10, QLatin1Char('0'))
                                .arg(random.bounded(1U, 29U), 2, 10, QLatin1Char('0'))},
        {u"naming"_s, QString(prefix + u"ヘリポート")},
        {u"precausions"_s, pick(random, kPrecautions)},
        {u"elevation"_s, static_cast<int>(random.bounded(0U, 1200U))},
        {u"latitude"_s, latitude},
        {u"longitude"_s, longitude},
        {u"latitudeDms"_s, dmsJson(latitude)},
        {u"longitudeDms"_s, dmsJson(longitude)},
        {u"adiz"_s, static_cast<int>(random.bounded(0U, 2U))},
        {u"vicinityPhotoFiles"_s, photos},
        {u"referenceFiles"_s, references},
        {u"rendezvousPointBubbleBackgroundColor"_s, QString::number(random.bounded(0U, 11U))},
    };
}

} // namespace

// Gives other code the codes and names the records are built from, in table order and without the
// coordinates.
QList<GeneratedCity> generatedCities()
{
    QList<GeneratedCity> cities;
    for (const City &city : kRpGeneratorCities) {
        cities.append({QString::fromUtf16(city.prefectureCode), QString::fromUtf16(city.cityCode),
                       QString::fromUtf16(city.city)});
    }
    return cities;
}

// IDs run from 1 to count; a count of 0 gives a valid reply with an empty list. The deleted IDs
// and the update time are constants, so the reply depends on the arguments alone.
QByteArray generateRendezvousPointsDiff(int count, quint32 seed, const QString &fileOrigin, int maxFiles)
{
    // One generator serves the whole list, so a longer list begins with the same records as a
    // shorter one of the same seed, origin and maxFiles.
    QRandomGenerator random(seed);
    // Written record by record: one QJsonArray of every record costs seconds at the benchmark's size.
    QByteArray reply = R"({"rendezvousPoints":[)";
    for (int id = 1; id <= count; ++id) {
        if (id > 1) {
            reply += ',';
        }
        reply += QJsonDocument(point(random, fileOrigin, id, maxFiles)).toJson(QJsonDocument::Compact);
    }
    reply += R"(],"deletedIds":[],"latestUpdatedAt":"2024-04-01 09:00:00.000"})";
    return reply;
}

// Splits the size of an angle into degrees, minutes and seconds; the sign is dropped. 35.666 gives
// 35 degrees, then 0.666 * 60 = 39.96, so 39 minutes, then 0.96 * 60 = 57.6 seconds.
QJsonObject dmsJson(double value)
{
    const double magnitude = std::abs(value);
    const int degree = static_cast<int>(magnitude);
    const double minutes = (magnitude - degree) * 60;
    const int minute = static_cast<int>(minutes);
    // Rounded to hundredths, which removes the tiny floating-point remainders the subtractions
    // leave.
    const double second = std::round((minutes - minute) * 60 * 100) / 100;
    return {{u"degree"_s, degree}, {u"minute"_s, minute}, {u"second"_s, second}};
}

} // namespace hv::dev
