/*
 * Builds the in-memory data set of a development server and answers questions about it. The
 * DemoData constructor fills stores for accounts, bases, groups, points, cautions, memos and
 * addresses, in an order that matters: links read attributes already stored, and the showcase
 * functions overwrite points and cautions already generated. Each store is a ChangeTracked, which
 * takes a strictly rising time from its ChangeClock for each put or successful removal and
 * compares those times when a client asks what changed. Relations are stored as ids or codes, and
 * the JSON helpers at the end resolve ids into full objects when read. The login helpers work on
 * fixed account lists and a salted, peppered hash.
 */
#include "demo_data.h"

#include <optional>
#include <utility>

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>

#include <dev_pepper.h> // generated at configure time
#include <openssl/evp.h>

#include "rendezvous_point_generator.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

// The count is an input of the PBKDF2 result: the same password and salt give another hash under
// another count, so whoever compares against these hashes must use the same number.
constexpr int kHashIterations = 100000;

// The name has to end in the three characters 消防署: showcasePoint cuts three characters to get the
// city, and the DemoData constructor replaces that word to name the hospital. The showcase
// functions pick rows by position (0 and 3), so reordering the table changes their bases.
struct Base {
    qint64 id;
    const char16_t *name;
    const char16_t *prefectureCode;
    const char16_t *prefectureName;
    double latitude;
    double longitude;
};

// Named as the generated rendezvous points name their base.
constexpr Base kBases[] = {
    {1, u"八王子市消防署", u"13", u"東京都", 35.6664, 139.3160},
    {2, u"西東京市消防署", u"13", u"東京都", 35.7256, 139.5383},
    {3, u"川越市消防署", u"11", u"埼玉県", 35.9251, 139.4858},
    {4, u"相模原市消防署", u"14", u"神奈川県", 35.5714, 139.3733},
    {5, u"千葉市消防署", u"12", u"千葉県", 35.6073, 140.1063},
    {6, u"甲府市消防署", u"19", u"山梨県", 35.6623, 138.5683},
};

// The ids in locationIds are those of kBases. The two flags are independent of each other: group 1
// sets both, group 2 only the first.
struct Group {
    qint64 id;
    const char16_t *name;
    bool display;
    bool management;
    QList<qint64> locationIds;
};

// Ties one base to two groups by id. The ids are not checked when stored; attributeJson turns one
// that finds nothing into null.
struct Attribute {
    qint64 id;
    const char16_t *name;
    qint64 locationId;
    qint64 displayGroupId;
    qint64 managementGroupId;
};

// Serves prefectures and cities alike. For a prefecture only code and name reach the stored
// record; the ruby and the position are used for cities.
struct Area {
    const char16_t *code;
    const char16_t *name;
    const char16_t *ruby;
    double latitude;
    double longitude;
};

// Each name ends in a one-character suffix that the DemoData constructor cuts off to form a
// headquarters name, so 東京都 gives 東京東部消防本部.
constexpr Area kDemoDataPrefectures[] = {{u"11", u"埼玉県", u"さいたまけん", 35.857, 139.649},
                                         {u"12", u"千葉県", u"ちばけん", 35.605, 140.123},
                                         {u"13", u"東京都", u"とうきょうと", 35.689, 139.692},
                                         {u"14", u"神奈川県", u"かながわけん", 35.448, 139.643},
                                         {u"19", u"山梨県", u"やまなしけん", 35.664, 138.568}};
// The two prefectures with towns and blocks lie in different block partitions (01-11 and 12-17).
constexpr Area kDemoDataCities[] = {{u"11201", u"川越市", u"かわごえし", 35.925, 139.486},
                                    {u"13201", u"八王子市", u"はちおうじし", 35.666, 139.316},
                                    {u"13229", u"西東京市", u"にしとうきょうし", 35.726, 139.538}};
// Read by the same index as kTownRubies, from 0 to 2, so the two tables must keep equal length and
// order.
constexpr const char16_t *kTownNames[] = {u"本町", u"元町", u"栄町"};
constexpr const char16_t *kTownRubies[] = {u"ほんちょう", u"もとまち", u"さかえちょう"};

// A town whose codes carry letters where address codes allow them (positions 5, 8 and 11), beside plain
// digits there, so that fills and updates meet both.
constexpr const char16_t *kLetterTown1Code = u"13201A12";
// Suffixes are three characters for a town2 and five for a block, as in the digit-only codes.
// Joined to the town1 code they give 13201A12B01A0003, with letters at positions 5, 8 and 11
// counted from 0.
constexpr const char16_t *kLetterTown2Suffixes[] = {u"001", u"B01"};
constexpr const char16_t *kLetterBlockSuffixes[] = {u"00001", u"00002", u"A0003"};

// Reads up to the terminating zero, so the tables can stay constexpr arrays of plain pointers and
// become strings only when a record is built.
QString text(const char16_t *value)
{
    return QString::fromUtf16(value);
}

// A city of the area table, in the prefecture of its code's first two digits.
QJsonObject cityRecord(const Area &city)
{
    const QString cityCode = text(city.code);
    return {{u"cityCode"_s, cityCode},        {u"prefectureCode"_s, cityCode.left(2)},
            {u"cityName"_s, text(city.name)}, {u"cityNameRuby"_s, text(city.ruby)},
            {u"latitude"_s, city.latitude},   {u"longitude"_s, city.longitude}};
}

// Pads with zeros on the left but never cuts: 7 at width 3 gives 007, while 1234 at width 3 stays
// 1234. Codes joined from such parts keep their length only while the value fits the width.
QString demoDataDigits(int value, int width)
{
    return u"%1"_s.arg(value, width, 10, QLatin1Char('0'));
}

// The id and extension form the last part of the URL (c1-1 and jpg give c1-1.jpg), while fileName
// carries the readable name with the same extension. The three values are filled in by one arg
// call, so a percent sign inside the origin is not taken for a placeholder.
QJsonObject fileDetail(const QString &origin, const QString &fileId, const QString &name, const QString &extension)
{
    return {{u"fileId"_s, fileId},
            {u"url"_s, u"%1/heli/api/v1/files/%2.%3"_s.arg(origin, fileId, extension)},
            {u"fileName"_s, QString(name + u'.' + extension)}};
}

// A rendezvous point of the map showcase around base 1, in the generated points' form; without a position
// when lat is absent.
QJsonObject showcasePoint(qint64 id, const QString &name, std::optional<std::pair<double, double>> position,
                          const QString &colourCode, int status, const Base &base, const QString &cityCode)
{
    // "八王子市消防署" is the fire station of "八王子市".
    const QString city = text(base.name).chopped(3);
    // The codes derived from the id keep only its last digits: id 1234 gives managementCodeSub 234
    // and mapPage M-34, but gpsNumber GPS001234. They can therefore repeat between points, while
    // the id stays the key.
    QJsonObject point{{u"rendezvousPointId"_s, id},
                      {u"rendezvousPointName"_s, name},
                      {u"rendezvousPointNameRubi"_s, u"みほん"_s},
                      {u"rendezvousPointType"_s, 1},
                      {u"rendezvousPointStatus"_s, status},
                      {u"managementCodeMajor"_s, u"M01"_s},
                      {u"managementCodeSub"_s, u"%1"_s.arg(id % 1000, 3, 10, QLatin1Char('0'))},
                      {u"locationName"_s, text(base.name)},
                      {u"mapPage"_s, u"M-%1"_s.arg(id % 100)},
                      {u"gpsNumber"_s, u"GPS%1"_s.arg(id, 6, 10, QLatin1Char('0'))},
                      {u"owner"_s, city},
                      {u"phoneNumber"_s, u"042-000-0000"_s},
                      {u"fireHeadquarters"_s, QString(city + u"消防本部")},
                      {u"fireHeadquartersId"_s, 900},
                      {u"prefectureCode"_s, text(base.prefectureCode)},
                      {u"prefectureName"_s, text(base.prefectureName)},
                      {u"cityCode"_s, cityCode},
                      {u"cityName"_s, city},
                      {u"address"_s, u"見本町1番地"_s},
                      {u"surfaceAndSpace"_s, u"芝生・約60m×60m"_s},
                      {u"remarks"_s, u"地図表示の見本"_s},
                      {u"registeredAt"_s, u"2023-04-01T09:00:00"_s},
                      {u"naming"_s, name},
                      {u"precausions"_s, u"周辺の電線に注意。"_s},
                      {u"elevation"_s, 100},
                      {u"adiz"_s, 0},
                      {u"vicinityPhotoFiles"_s, QJsonArray()},
                      {u"referenceFiles"_s, QJsonArray()},
                      {u"rendezvousPointBubbleBackgroundColor"_s, colourCode}};
    // The decimal and the degree-minute-second forms go in together or not at all, so a point
    // without a position lacks the four keys instead of holding null or zero.
    if (position) {
        point.insert(u"latitude"_s, position->first);
        point.insert(u"longitude"_s, position->second);
        point.insert(u"latitudeDms"_s, dmsJson(position->first));
        point.insert(u"longitudeDms"_s, dmsJson(position->second));
    }
    return point;
}

// Around the cs demo user's base, so that its map at zoom 13 shows every look of the markers: a bubble of
// each colour code "0" to "10" and one unknown code, a suspended point, a point without position and two
// points of a base outside that user's display group take the places of the last 16 generated points (the
// list keeps its length); of the cautions, the second loses its position (drawn at the substitute point far
// away) and the third its name, moved next to the base.
void addMapShowcase(DemoData &data)
{
    // Must equal the number of points put below: 12 colour samples, one suspended, one without
    // position and two of the other base. The first id is counted back from the end by this
    // number.
    constexpr int kShowcasePoints = 16;
    const Base &base = kBases[0];
    const Base &outsideGroup = kBases[3];
    const QString baseCity = u"13201"_s;
    const QString outsideCity = u"14150"_s;
    // Counting back reuses existing ids, and put replaces the record under the same id. With 1000
    // as the largest id, nextId gives 1001 and the samples take 985 to 1000.
    qint64 id = data.rendezvousPoints.nextId() - kShowcasePoints;
    // With a largest id below 16 there is no room to replace points, so they are left alone. The
    // changes to the cautions further down still happen.
    if (id >= 1) {
        for (int code = 0; code <= 11; ++code) {
            // Lays the samples out in three rows of four, rows going south and columns going east.
            // Code 6 is row 1, column 2: latitude +0.03 - 0.025 = +0.005 and longitude -0.1 + 0.13
            // = +0.03 from the base.
            const double lat = base.latitude + 0.03 - (code / 4) * 0.025;
            const double lon = base.longitude - 0.1 + (code % 4) * 0.065;
            data.rendezvousPoints.put(showcasePoint(id++, u"色見本%1"_s.arg(code), std::pair(lat, lon),
                                                    QString::number(code), 0, base, baseCity));
        }
        data.rendezvousPoints.put(showcasePoint(id++, u"一時停止中の見本"_s,
                                                std::pair(base.latitude - 0.045, base.longitude - 0.05), u"5"_s, 1,
                                                base, baseCity));
        data.rendezvousPoints.put(showcasePoint(id++, u"位置未登録の見本"_s, std::nullopt, u"1"_s, 0, base, baseCity));
        data.rendezvousPoints.put(showcasePoint(id++, u"他拠点の見本1"_s,
                                                std::pair(base.latitude - 0.045, base.longitude + 0.04), u"7"_s, 0,
                                                outsideGroup, outsideCity));
        data.rendezvousPoints.put(showcasePoint(id++, u"他拠点の見本2"_s,
                                                std::pair(base.latitude + 0.055, base.longitude - 0.02), u"9"_s, 0,
                                                outsideGroup, outsideCity));
        // put does not touch the headquarters lists, so the names the samples carry are added
        // here, once per prefecture: 八王子市消防署 becomes 八王子市消防本部 under 13. Names of the replaced
        // points stay listed.
        for (const Base *owner : {&base, &outsideGroup}) {
            QStringList &names = data.fireHeadquartersByPrefecture[text(owner->prefectureCode)];
            const QString name = text(owner->name).chopped(3) + u"消防本部"_s;
            if (!names.contains(name)) {
                names.append(name);
            }
        }
    }

    // find hands out a copy, so the edited record has to go back through put, which also gives it
    // a new change time. A missing caution is skipped.
    if (std::optional<QJsonObject> unplaced = data.cautions.find(2)) {
        for (const QString &key : {u"latitude"_s, u"longitude"_s, u"latitudeDms"_s, u"longitudeDms"_s}) {
            unplaced->remove(key);
        }
        data.cautions.put(*unplaced);
    }
    // Both position forms are rewritten from the same two numbers; changing only the decimal pair
    // would leave the degree texts at the old place.
    if (std::optional<QJsonObject> unnamed = data.cautions.find(3)) {
        const double lat = base.latitude + 0.05;
        const double lon = base.longitude + 0.07;
        unnamed->remove(u"cautionName"_s);
        unnamed->insert(u"latitude"_s, lat);
        unnamed->insert(u"longitude"_s, lon);
        unnamed->insert(u"latitudeDms"_s, dmsJson(lat));
        unnamed->insert(u"longitudeDms"_s, dmsJson(lon));
        data.cautions.put(*unnamed);
    }
}

// Beside the map showcase, the points the rendezvous-point search is tried on: fire headquarters stored with
// blanks around the name (one with an ideographic space), one name under two ids, a point without a status,
// GPS numbers that a fragment finds or misses (1, 10, 012, 1203, ab, AB), a name with "[" and a base that no
// group lists. They take the places of the 12 generated points before the map showcase (the list keeps its
// length).
void addSearchShowcase(DemoData &data)
{
    // Must equal the number of entries below, and the 16 must equal the count in addMapShowcase,
    // or the two ranges of ids overlap or leave a gap.
    constexpr int kShowcasePoints = 12;
    constexpr int kMapShowcasePoints = 16;
    const Base &base = kBases[0];
    // The map samples replace records without raising nextId, so the end of the list is still
    // where it was. With 1000 as the largest id this gives 1001 - 16 - 12 = 973, and the entries
    // take 973 to 984.
    qint64 id = data.rendezvousPoints.nextId() - kMapShowcasePoints - kShowcasePoints;
    // Needs a largest id of at least 28. With 20, for instance, the map samples are placed but
    // these are not.
    if (id < 1) {
        return;
    }
    // An absent status means that the finished record has no status key at all, which differs from
    // status 0.
    struct Entry {
        const char16_t *name;
        const char16_t *gps;
        const char16_t *fireHeadquarters;
        std::optional<int> status;
        bool ungroupedBase;
    };
    const QList<Entry> entries{
        {u"検索見本 本部前後空白", u"1", u" 八王子市消防本部", 0, false},
        {u"検索見本 本部全角空白", u"10", u"八王子市消防本部\u3000", 0, false},
        {u"検索見本 同名", u"012", u"八王子市消防本部", 0, false},
        {u"検索見本 同名", u"1203", u"八王子市消防本部", 0, false},
        {u"検索見本 状態なし", u"ab", u"八王子市消防本部", std::nullopt, false},
        {u"検索見本 英大文字", u"AB", u"八王子市消防本部", 0, false},
        {u"[A]検索見本 角括弧", u"0451", u"八王子市消防本部", 0, false},
        {u"検索見本 一時停止", u"0452", u"八王子市消防本部", 1, false},
        {u"検索見本 使用不可", u"0453", u"八王子市消防本部", 2, false},
        {u"検索見本 医療機関", u"0454", u"八王子市消防本部", 0, false},
        {u"検索見本 グループ外拠点1", u"0455", u"八王子市消防本部", 0, true},
        {u"検索見本 グループ外拠点2", u"0456", u"八王子市消防本部", 0, true},
    };
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries.at(i);
        const double lat = base.latitude - 0.02 + 0.004 * static_cast<double>(i);
        const double lon = base.longitude + 0.12;
        QJsonObject point = showcasePoint(id++, text(entry.name), std::pair(lat, lon), u"2"_s, entry.status.value_or(0),
                                          base, u"13201"_s);
        // The inserts replace values showcasePoint has already set, such as its GPS text built
        // from the id.
        point.insert(u"gpsNumber"_s, text(entry.gps));
        point.insert(u"fireHeadquarters"_s, text(entry.fireHeadquarters));
        // Index 9 is the entry named 医療機関; it alone gets type 1.
        point.insert(u"rendezvousPointType"_s, i == 9 ? 1 : 2);
        if (i == 3) {
            point.insert(u"fireHeadquartersId"_s, 5); // the same name under a second id
        }
        if (!entry.status) {
            point.remove(u"rendezvousPointStatus"_s);
        }
        // Only the base name changes; prefecture, city and headquarters remain those of base 1.
        // The name matches no row of kBases, and groups list bases from that table.
        if (entry.ungroupedBase) {
            point.insert(u"locationName"_s, u"グループ外消防署"_s);
        }
        data.rendezvousPoints.put(point);
    }
}
} // namespace

// Builds a new list on each call. Both findDemoUser and the DemoData constructor read it, so an
// account added here can log in and is listed too.
QList<DemoUser> demoUsers()
{
    return {{u"demo"_s, u"demo-general"_s, u"general-pass"_s, u"heli_general"_s},
            {u"demo"_s, u"demo-cs"_s, u"demo-pass"_s, u"heli_cs"_s},
            {u"demo"_s, u"demo-data"_s, u"data-pass"_s, u"heli_data_admin"_s},
            {u"demo"_s, u"demo-admin"_s, u"admin-pass"_s, u"heli_system_admin"_s}};
}

// The second account has non-ASCII characters in password and salt, so its hash depends on the
// UTF-8 conversion in offlineLoginHash. The salt is used as the text it is, not decoded first.
QList<DemoEmergencyUser> demoEmergencyUsers()
{
    return {{u"demo"_s, u"em-user1"_s, u"em-pass-01"_s, u"salt-em-user1"_s},
            {u"demo"_s, u"em-user2"_s, u"緊急+&pass02"_s, u"塩-em-02"_s}};
}

// Company, user and password must all match exactly, including upper and lower case. The empty
// result does not tell which of them was wrong.
std::optional<DemoUser> findDemoUser(const QString &companyId, const QString &userId, const QString &password)
{
    for (const DemoUser &user : demoUsers()) {
        if (user.companyId == companyId && user.userId == userId && user.password == password) {
            return user;
        }
    }
    return std::nullopt;
}

// Runs PBKDF2 with HMAC-SHA-256 over the password's UTF-8 bytes followed by the pepper, salted
// with the salt's UTF-8 bytes. An empty string means that no hash could be made, and the DemoData
// constructor stores it as it comes.
QString offlineLoginHash(const QString &password, const QString &salt)
{
    const QByteArray pepper = QByteArray::fromHex(generated::kDevPepperHex);
    // fromHex skips characters that are not hex digits, so a pepper text without any also ends up
    // here. Without this check the hash would silently be one of the bare password.
    if (pepper.isEmpty()) {
        return {};
    }
    const QByteArray input = password.toUtf8() + pepper;
    const QByteArray saltBytes = salt.toUtf8();
    // 32 bytes is one full SHA-256 output. The buffer may start uninitialized because it is read
    // only after the derivation reports success with 1.
    QByteArray key(32, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(input.constData(), static_cast<int>(input.size()),
                          reinterpret_cast<const unsigned char *>(saltBytes.constData()),
                          static_cast<int>(saltBytes.size()), kHashIterations, EVP_sha256(),
                          static_cast<int>(key.size()), reinterpret_cast<unsigned char *>(key.data())) != 1) {
        return {};
    }
    // 32 bytes become 44 Base64 characters, the last one being padding.
    return QString::fromLatin1(key.toBase64());
}

// Returns a time strictly later than the one before, even for calls within one millisecond or
// after the system clock was set back. Two calls at 12.345 s give 12.345 and 12.346. changedSince
// compares with "later than", so a repeated time would hide a change from a client that already
// holds it. During a fast run of puts the stamps can run ahead of the real time.
QDateTime ChangeClock::stamp()
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    if (_last.isValid() && now <= _last) {
        now = _last.addMSecs(1);
    }
    _last = now;
    return now;
}

// Writes the time at the fixed offset +09:00 with milliseconds, so 00:00 UTC reads 09:00. The
// offset is part of the text, so parseChangeTime gets the same instant back whatever the server's
// zone; dropping the milliseconds would make a client receive its latest changes again.
QString changeTimeText(const QDateTime &time)
{
    return time.toTimeZone(QTimeZone(9 * 3600)).toString(Qt::ISODateWithMs);
}

// Accepts two shapes, one with an offset or Z and one without a zone, and demands three digits of
// milliseconds in both. Anything else gives an empty result, which the caller must tell apart from
// no time having been sent.
std::optional<QDateTime> parseChangeTime(const QString &text)
{
    static const QRegularExpression withOffset(uR"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}(Z|[+-]\d{2}:\d{2})$)"_s);
    // The pattern fixes the shape before Qt parses, since the ISO parser also takes other forms.
    // It does not check the values: month 13 matches here and is turned down by isValid.
    if (withOffset.match(text).hasMatch()) {
        const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
        return time.isValid() ? std::optional(time) : std::nullopt;
    }
    // Without a zone the text is local time, as QDateTime::fromString reads it.
    for (const QString &format : {u"yyyy-MM-dd HH:mm:ss.zzz"_s, u"yyyy-MM-ddTHH:mm:ss.zzz"_s}) {
        const QDateTime time = QDateTime::fromString(text, format);
        // The full form has 23 characters: 10 for the date, 1 separator and 12 for the time. The
        // length check refuses shorter spellings whatever fromString makes of them.
        if (time.isValid() && text.size() == 23) {
            return time;
        }
    }
    return std::nullopt;
}

// Number 9 becomes 000000000009 and sorts before 000000000010, where plain texts would put 10
// first. A numeric 12 and the text "12" give different keys, so a record must be looked up with
// the same JSON type it was stored with.
QString ChangeTracked::keyOf(const QJsonValue &id)
{
    // Numbers sort as numbers, codes as texts.
    return id.isDouble() ? demoDataDigits(static_cast<int>(id.toInteger()), 12) : id.toString();
}

// Adds or replaces; a replaced record is exchanged whole, not merged, so callers changing one
// field start from find. The record must hold its id under _idKey.
void ChangeTracked::put(const QJsonObject &record)
{
    const QDateTime now = _clock->stamp();
    const QString key = keyOf(record.value(_idKey));
    _records[key] = {record, now};
    // An id stands either among the records or among the deleted ones. Without this, a record
    // added again after its removal would be reported as changed and deleted at once.
    _deleted.erase(key);
    _latest = now;
}

// Leaves the id behind with the time of its removal, so that changedSince can report it. An
// unknown id returns false and takes no stamp, so nothing seems to have changed.
bool ChangeTracked::remove(const QJsonValue &id)
{
    const QString key = keyOf(id);
    if (_records.erase(key) == 0) {
        return false;
    }
    const QDateTime now = _clock->stamp();
    // The id is kept as the JSON value passed in beside its key, so deletedIds does not carry the
    // padded key text.
    _deleted[key] = {id, now};
    _latest = now;
    return true;
}

// Returns a copy; editing it changes nothing in the store until it is put back.
std::optional<QJsonObject> ChangeTracked::find(const QJsonValue &id) const
{
    const auto found = _records.find(keyOf(id));
    return found == _records.end() ? std::nullopt : std::optional(found->second.record);
}

QList<QJsonObject> ChangeTracked::all() const
{
    QList<QJsonObject> records;
    for (const auto &[key, entry] : _records) {
        records.append(entry.record);
    }
    return records;
}

// Deleted ids count too, so the id of a removed record is not given out again: with 1 to 5 stored
// and 5 then removed, the answer is 6. It suits numeric ids only, since a text id counts as 0
// here.
qint64 ChangeTracked::nextId() const
{
    qint64 largest = 0;
    for (const auto &[key, entry] : _records) {
        largest = std::max(largest, entry.record.value(_idKey).toInteger());
    }
    for (const auto &[key, deleted] : _deleted) {
        largest = std::max(largest, deleted.first.toInteger());
    }
    return largest + 1;
}

// Without a time it returns the whole store and the deleted ids still remembered. With one, it
// takes what is strictly later, so a client that sends back the latest value it received gets
// nothing until the next change.
ChangeTracked::Changes ChangeTracked::changedSince(const std::optional<QDateTime> &since) const
{
    Changes changes;
    for (const auto &[key, entry] : _records) {
        if (!since || entry.changedAt > *since) {
            changes.records.append(entry.record);
        }
    }
    for (const auto &[key, deleted] : _deleted) {
        if (!since || deleted.second > *since) {
            changes.deletedIds.append(deleted.first);
        }
    }
    // A store that has never been changed has no time of its own, so it takes a fresh stamp. That
    // moves the clock on, and a later change is sure to be newer than the time given out here.
    changes.latest = _latest.isValid() ? _latest : _clock->stamp();
    return changes;
}

// The seed fixes the generated points and the positions of the cautions, while memo dates follow
// the current day. Filling goes through put as later changes do, so a client asking without a time
// receives these records.
DemoData::DemoData(int rendezvousPointCount, quint32 seed, const QString &origin, int rendezvousPointFiles,
                   int memoHistory)
    : fileOrigin(origin), seed(seed)
{
    // The password stays out of the stored record; logins are checked against demoUsers by
    // findDemoUser instead.
    for (const DemoUser &user : demoUsers()) {
        users.put({{u"userId"_s, user.userId}, {u"companyId"_s, user.companyId}, {u"role"_s, user.role}});
    }
    // Listed only, without a password: an emergency-role account, and one whose role code no client knows.
    users.put({{u"userId"_s, u"demo-emergency"_s}, {u"companyId"_s, u"demo"_s}, {u"role"_s, u"heli_emergency"_s}});
    users.put({{u"userId"_s, u"demo-legacy"_s}, {u"companyId"_s, u"demo"_s}, {u"role"_s, u"heli_observer"_s}});
    // Only the hash and its salt are stored, not the password. Each account costs a full PBKDF2
    // run while the data is built.
    for (const DemoEmergencyUser &user : demoEmergencyUsers()) {
        emergencyUsers.put({{u"userId"_s, user.userId},
                            {u"companyId"_s, user.companyId},
                            {u"role"_s, u"heli_emergency"_s},
                            {u"salt"_s, user.salt},
                            {u"passwordHash"_s, offlineLoginHash(user.password, user.salt)},
                            {u"updatedAt"_s, u"2024-04-01T09:00:00.000"_s}});
    }
    // For base 1 the derived texts are 八王子市総合病院 as hospital and B01 as major code.
    for (const Base &base : kBases) {
        locations.put({{u"locationId"_s, base.id},
                       {u"locationName"_s, text(base.name)},
                       {u"prefectureCode"_s, text(base.prefectureCode)},
                       {u"prefectureName"_s, text(base.prefectureName)},
                       {u"baseHospitalName"_s, text(base.name).replace(u"消防署"_s, u"総合病院"_s)},
                       {u"latitude"_s, base.latitude},
                       {u"longitude"_s, base.longitude},
                       {u"latitudeDms"_s, dmsJson(base.latitude)},
                       {u"longitudeDms"_s, dmsJson(base.longitude)},
                       {u"managementCodeMajor"_s, u"B%1"_s.arg(demoDataDigits(static_cast<int>(base.id), 2))},
                       {u"managementCodeSub"_s, u"001"_s},
                       {u"flightSpeed"_s, 220}});
    }
    // Base 6 is the only base of group 4, so deleting it is refused; attribute 1 uses base 1 and group 1.
    const QList<Group> groups{{1, u"多摩地区", true, true, {1, 2}},
                              {2, u"埼玉連携", true, false, {3}},
                              {3, u"首都圏全域", false, true, {1, 3, 4, 5}},
                              {4, u"山梨連携", true, false, {6}}};
    for (const Group &group : groups) {
        QJsonArray ids;
        for (const qint64 id : group.locationIds) {
            ids.append(id);
        }
        // Only the ids of the bases are stored. groupJson looks them up at each read, so a changed
        // base shows in its groups without touching them.
        locationGroups.put({{u"locationGroupId"_s, group.id},
                            {u"locationGroupName"_s, text(group.name)},
                            {u"isRendezvousPointDisplayGroup"_s, group.display},
                            {u"isCsManagementGroup"_s, group.management},
                            {u"locationIds"_s, ids}});
    }
    // The columns after the name are base, display group and management group. The display groups
    // named here (1, 2 and 4) have the display flag set, and group 3 has the management flag.
    const QList<Attribute> attributeList{
        {1, u"多摩本部", 1, 1, 3}, {2, u"川越本部", 3, 2, 3}, {3, u"予備属性", 5, 4, 3}};
    for (const Attribute &attribute : attributeList) {
        attributes.put({{u"accountAttributeId"_s, attribute.id},
                        {u"accountAttributeName"_s, text(attribute.name)},
                        {u"locationId"_s, attribute.locationId},
                        {u"rendezvousPointDisplayGroupId"_s, attribute.displayGroupId},
                        {u"csManagementGroupId"_s, attribute.managementGroupId}});
    }
    const QList<std::pair<QString, qint64>> linkList{{u"demo-general"_s, 1}, {u"demo-cs"_s, 1}, {u"demo-data"_s, 2}};
    // The attributes must be stored before this loop, because the result of find is used without a
    // check. The name is copied into the link, so it does not follow a later change of the
    // attribute by itself.
    for (const auto &[userId, attributeId] : linkList) {
        links.put({{u"userId"_s, userId},
                   {u"accountAttributeId"_s, attributeId},
                   {u"accountAttributeName"_s, attributes.find(attributeId)->value(u"accountAttributeName"_s)}});
    }

    // The generator delivers JSON text, which is parsed back into records. Text that does not
    // parse or lacks the key gives an empty array, and then the showcase functions find no points
    // to replace.
    const QJsonArray points =
        QJsonDocument::fromJson(generateRendezvousPointsDiff(rendezvousPointCount, seed, origin, rendezvousPointFiles))
            .object()
            .value(u"rendezvousPoints"_s)
            .toArray();
    // Collects the distinct headquarters names per prefecture in order of first appearance, while
    // the generated points are still complete; the showcase functions replace some of them later.
    for (const QJsonValue &point : points) {
        rendezvousPoints.put(point.toObject());
        QStringList &names = fireHeadquartersByPrefecture[point[u"prefectureCode"_s].toString()];
        const QString name = point[u"fireHeadquarters"_s].toString();
        if (!names.contains(name)) {
            names.append(name);
        }
    }
    // Gives each of these prefectures at least one headquarters name, even when no generated point
    // lies in it.
    for (const Area &prefecture : kDemoDataPrefectures) {
        QStringList &names = fireHeadquartersByPrefecture[text(prefecture.code)];
        const QString name = text(prefecture.name).chopped(1) + u"東部消防本部"_s;
        if (!names.contains(name)) {
            names.append(name);
        }
    }

    // Seeded, so the same seed puts the cautions in the same places. The draws are taken in turn,
    // latitude first, so an extra draw in between would move those after it. Positions fall within
    // 35.6 to 35.9 north and 139.2 to 139.6 east.
    QRandomGenerator random(seed);
    const QList<std::pair<const char16_t *, const char16_t *>> cautionTexts{
        {u"高圧送電線", u"鉄塔間の送電線に注意。"},
        {u"クレーン作業", u"工事期間中は高さ80mのクレーンあり。"},
        {u"凧揚げ大会", u"毎年1月、河川敷で凧揚げ大会あり。"}};
    // addMapShowcase looks up cautions 2 and 3 by number, so numbering has to start at 1 and at
    // least three texts are needed to show both cases.
    qint64 cautionId = 1;
    for (const auto &[name, remarks] : cautionTexts) {
        const double latitude = 35.6 + random.generateDouble() * 0.3;
        const double longitude = 139.2 + random.generateDouble() * 0.4;
        const QString id = QString::number(cautionId);
        cautions.put(
            {{u"cautionId"_s, cautionId},
             {u"cautionName"_s, text(name)},
             {u"remarks"_s, text(remarks)},
             {u"latitude"_s, latitude},
             {u"longitude"_s, longitude},
             {u"latitudeDms"_s, dmsJson(latitude)},
             {u"longitudeDms"_s, dmsJson(longitude)},
             {u"cautionVicinityPhotoFiles"_s,
              QJsonArray{fileDetail(origin, u"c%1-1"_s.arg(id), u"周辺写真"_s, u"jpg"_s)}},
             {u"cautionReferenceFiles"_s, QJsonArray{fileDetail(origin, u"c%1-2"_s.arg(id), u"資料"_s, u"pdf"_s)}}});
        ++cautionId;
    }
    // Both calls must come after the points and cautions are stored: they count back from the last
    // point id and edit existing cautions. Run earlier, they would find nothing to replace.
    addMapShowcase(*this);
    addSearchShowcase(*this);

    // Today's memo by the server's local date, and a history before it.
    const QDate today = QDate::currentDate();
    // The upper bound is included: a history of 30 gives 31 memos, id 1 for today and id 31 for 30
    // days ago. With 0 only today's memo exists. The destination's latitude repeats every ten
    // days, so age 23 gives 35.73.
    for (int age = 0; age <= memoHistory; ++age) {
        const qint64 id = age + 1;
        flightMemos.put({{u"flightMemoId"_s, id},
                         {u"location"_s, QJsonObject{{u"locationId"_s, 1},
                                                     {u"locationName"_s, text(kBases[0].name)},
                                                     {u"flightSpeed"_s, 220},
                                                     {u"latitude"_s, kBases[0].latitude},
                                                     {u"longitude"_s, kBases[0].longitude}}},
                         {u"takeoffDate"_s, today.addDays(-age).toString(Qt::ISODate)},
                         {u"remarks"_s, age == 0 ? u"本日の訓練飛行"_s : u"訓練飛行"_s},
                         {u"destinations"_s, QJsonArray{QJsonObject{{u"rendezvousPointName"_s, u"第一運動公園"_s},
                                                                    {u"latitude"_s, 35.70 + (age % 10) * 0.01},
                                                                    {u"longitude"_s, 139.40}}}}});
    }

    for (const Area &prefecture : kDemoDataPrefectures) {
        prefectures.put({{u"prefectureCode"_s, text(prefecture.code)}, {u"prefectureName"_s, text(prefecture.name)}});
    }
    // Codes grow by joining the parent's code and a padded number: 13201, 13201001, 13201001002,
    // 1320100100200003, which is 5, 8, 11 and 16 characters. Each city gets 3 town1s, 6 town2s and
    // 18 blocks.
    for (const Area &city : kDemoDataCities) {
        const QString cityCode = text(city.code);
        cities.put(cityRecord(city));
        for (int t1 = 0; t1 < 3; ++t1) {
            const QString town1Code = cityCode + demoDataDigits(t1 + 1, 3);
            // Children are shifted slightly from their parent: 0.01 degrees north per town1, then
            // 0.002 per town2 and 0.0005 per block in both directions, so siblings do not share a
            // position.
            const double lat1 = city.latitude + 0.01 * t1;
            town1s.put({{u"town1Code"_s, town1Code},
                        {u"cityCode"_s, cityCode},
                        {u"town1Name"_s, text(kTownNames[t1])},
                        {u"town1NameRuby"_s, text(kTownRubies[t1])},
                        {u"latitude"_s, lat1},
                        {u"longitude"_s, city.longitude}});
            for (int t2 = 0; t2 < 2; ++t2) {
                const QString town2Code = town1Code + demoDataDigits(t2 + 1, 3);
                const QString town2Name = QString(text(kTownNames[t1]) + QString::number(t2 + 1) + u"丁目"_s);
                town2s.put(
                    {{u"town2Code"_s, town2Code},
                     {u"town1Code"_s, town1Code},
                     {u"town2Name"_s, town2Name},
                     {u"town2NameRuby"_s, QString(text(kTownRubies[t1]) + QString::number(t2 + 1) + u"ちょうめ"_s)},
                     {u"latitude"_s, lat1 + 0.002 * t2},
                     {u"longitude"_s, city.longitude + 0.002 * t2}});
                for (int b = 0; b < 3; ++b) {
                    block1s.put({{u"block1Code"_s, QString(town2Code + demoDataDigits(b + 1, 5))},
                                 {u"town2Code"_s, town2Code},
                                 {u"block1Name"_s, QString(QString::number(b + 1) + u"番"_s)},
                                 {u"latitude"_s, lat1 + 0.002 * t2 + 0.0005 * b},
                                 {u"longitude"_s, city.longitude + 0.002 * t2 + 0.0005 * b}});
                }
            }
        }
    }
    addLetterCodedTown();
    addAddressShowcase();
}

// Hangs its records under city 13201, taken from the first five characters of the town1 code; the
// constructor has stored that city by then. The A in the code keeps it apart from the numbered
// towns.
void DemoData::addLetterCodedTown()
{
    const QString town1Code = text(kLetterTown1Code);
    const double latitude = 35.68;
    const double longitude = 139.30;
    town1s.put({{u"town1Code"_s, town1Code},
                {u"cityCode"_s, town1Code.left(5)},
                {u"town1Name"_s, u"旭町"_s},
                {u"town1NameRuby"_s, u"あさひちょう"_s},
                {u"latitude"_s, latitude},
                {u"longitude"_s, longitude}});
    for (int t2 = 0; t2 < 2; ++t2) {
        const QString town2Code = town1Code + text(kLetterTown2Suffixes[t2]);
        const QString number = QString::number(t2 + 1);
        town2s.put({{u"town2Code"_s, town2Code},
                    {u"town1Code"_s, town1Code},
                    {u"town2Name"_s, QString(u"旭町"_s + number + u"丁目"_s)},
                    {u"town2NameRuby"_s, QString(u"あさひちょう"_s + number + u"ちょうめ"_s)},
                    {u"latitude"_s, latitude + 0.002 * t2},
                    {u"longitude"_s, longitude + 0.002 * t2}});
        for (int b = 0; b < 3; ++b) {
            block1s.put({{u"block1Code"_s, QString(town2Code + text(kLetterBlockSuffixes[b]))},
                         {u"town2Code"_s, town2Code},
                         {u"block1Name"_s, QString(QString::number(b + 1) + u"番"_s)},
                         {u"latitude"_s, latitude + 0.002 * t2 + 0.0005 * b},
                         {u"longitude"_s, longitude + 0.002 * t2 + 0.0005 * b}});
        }
    }
}

// The new town1 codes under 13201 end in 004 to 006, because the constructor's loop has used 001
// to 003. Reusing one of those would replace a town and leave its old children under the new one.
void DemoData::addAddressShowcase()
{
    // Tokyo's cities: a ruby with が, two with あ and い, one without ruby nor point.
    constexpr Area kShowcaseCities[] = {{u"13308", u"学園町", u"がくえんちょう", 35.71, 139.41},
                                        {u"13207", u"昭島市", u"あきしまし", 35.705, 139.353},
                                        {u"13225", u"稲城市", u"いなぎし", 35.637, 139.504}};
    for (const Area &city : kShowcaseCities) {
        cities.put(cityRecord(city));
    }
    // Put directly because cityRecord always writes the ruby and the position; here those keys are
    // absent.
    cities.put({{u"cityCode"_s, u"13361"_s}, {u"prefectureCode"_s, u"13"_s}, {u"cityName"_s, u"大島町"_s}});

    // Under 八王子市: a town1 without 大字 whose only town2 has no name, so the search passes over it.
    const double latitude = 35.65;
    const double longitude = 139.33;
    // The ruby key is present with an empty text here, whereas the town2 below has no name key at
    // all, so readers meet both forms of a missing text.
    town1s.put({{u"town1Code"_s, u"13201004"_s},
                {u"cityCode"_s, u"13201"_s},
                {u"town1Name"_s, u"（大字なし）"_s},
                {u"town1NameRuby"_s, QString()},
                {u"latitude"_s, latitude},
                {u"longitude"_s, longitude}});
    town2s.put({{u"town2Code"_s, u"13201004001"_s},
                {u"town1Code"_s, u"13201004"_s},
                {u"latitude"_s, latitude + 0.001},
                {u"longitude"_s, longitude + 0.001}});
    // A town1 with a town2 without 字, two digit-led rubies and a town2 without point.
    town1s.put({{u"town1Code"_s, u"13201005"_s},
                {u"cityCode"_s, u"13201"_s},
                {u"town1Name"_s, u"高尾町"_s},
                {u"town1NameRuby"_s, u"たかおまち"_s},
                {u"latitude"_s, 35.63},
                {u"longitude"_s, 139.27}});
    struct Town2Row {
        const char16_t *suffix;
        const char16_t *name;
        const char16_t *ruby;
        bool hasPoint;
    };
    // The suffix is joined to town1 code 13201005. A null ruby means that the key is left out of
    // the record.
    constexpr Town2Row kTakao[] = {{u"001", u"(字・地番なし)", nullptr, true},
                                   {u"002", u"１丁目", u"１ちょうめ", true},
                                   {u"003", u"２丁目", u"２ちょうめ", true},
                                   {u"004", u"北", u"きた", false}};
    for (const Town2Row &row : kTakao) {
        const QString town2Code = u"13201005"_s + text(row.suffix);
        QJsonObject town2{
            {u"town2Code"_s, town2Code}, {u"town1Code"_s, u"13201005"_s}, {u"town2Name"_s, text(row.name)}};
        if (row.ruby != nullptr) {
            town2.insert(u"town2NameRuby"_s, text(row.ruby));
        }
        // The rows with a point share one position. The last row gets neither coordinate, so it
        // has no place of its own.
        if (row.hasPoint) {
            town2.insert(u"latitude"_s, 35.631);
            town2.insert(u"longitude"_s, 139.271);
        }
        town2s.put(town2);
    }
    // A town1 without point, and its town2 without point.
    town1s.put({{u"town1Code"_s, u"13201006"_s},
                {u"cityCode"_s, u"13201"_s},
                {u"town1Name"_s, u"台町"_s},
                {u"town1NameRuby"_s, u"だいまち"_s}});
    town2s.put({{u"town2Code"_s, u"13201006001"_s},
                {u"town1Code"_s, u"13201006"_s},
                {u"town2Name"_s, u"台町1丁目"_s},
                {u"town2NameRuby"_s, u"だいまち1ちょうめ"_s}});
    // Blocks under the skipped town2 and the town2 without 字.
    for (const QString &town2Code : {u"13201004001"_s, u"13201005001"_s}) {
        // Numbers start at 1, giving for example 1320100400100001. The blocks of the two town2s
        // lie at the same two positions and differ only by code and parent.
        for (int b = 0; b < 2; ++b) {
            block1s.put({{u"block1Code"_s, QString(town2Code + demoDataDigits(b + 1, 5))},
                         {u"town2Code"_s, town2Code},
                         {u"block1Name"_s, QString(QString::number(b + 1) + u"番"_s)},
                         {u"latitude"_s, 35.64 + 0.0005 * b},
                         {u"longitude"_s, 139.30 + 0.0005 * b}});
        }
    }
}

// An unknown id gives JSON null, so the caller's object keeps its key instead of losing it.
QJsonValue DemoData::locationJson(qint64 locationId) const
{
    const std::optional<QJsonObject> location = locations.find(locationId);
    return location ? QJsonValue(*location) : QJsonValue(QJsonValue::Null);
}

// Works on a copy and exchanges the id list for the full base records, in the order of the ids. An
// id whose base no longer exists is passed over, so the result can be shorter than the stored
// list.
QJsonObject DemoData::groupJson(const QJsonObject &stored) const
{
    QJsonObject group = stored;
    QJsonArray full;
    for (const QJsonValue &id : stored.value(u"locationIds"_s).toArray()) {
        if (const auto location = locations.find(id)) {
            full.append(*location);
        }
    }
    group.remove(u"locationIds"_s);
    group.insert(u"locations"_s, full);
    return group;
}

// Attribute 1 as first stored comes out with base 1, display group 1 holding bases 1 and 2, and
// management group 3 holding bases 1, 3, 4 and 5. The object is built anew, so the stored id keys
// do not appear in it.
QJsonObject DemoData::attributeJson(const QJsonObject &stored) const
{
    // A group is expanded through groupJson, so its bases are complete here too; an id that finds
    // no group becomes null.
    const auto groupOf = [this](const QJsonValue &id) -> QJsonValue {
        const auto group = locationGroups.find(id);
        return group ? QJsonValue(groupJson(*group)) : QJsonValue(QJsonValue::Null);
    };
    return {{u"accountAttributeId"_s, stored.value(u"accountAttributeId"_s)},
            {u"accountAttributeName"_s, stored.value(u"accountAttributeName"_s)},
            {u"location"_s, locationJson(stored.value(u"locationId"_s).toInteger())},
            {u"rendezvousPointDisplayGroup"_s, groupOf(stored.value(u"rendezvousPointDisplayGroupId"_s))},
            {u"csManagementGroup"_s, groupOf(stored.value(u"csManagementGroupId"_s))}};
}

} // namespace hv::dev
