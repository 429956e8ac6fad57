/*
 * Turns a rendezvous point into one line of CSV in two layouts: the export layout, whose cells are
 * quoted and picked by key, and the input layout, a fixed row of 37 cells quoted only where
 * needed. A table holds, for each key, its titles and a function that writes its cells; header and
 * rows both walk that table, which keeps them aligned whatever order the keys come in. Cells pass
 * through a line writer that appends to the caller's bytes, and the variants returning string
 * lists write the same bytes, then cut them at recorded offsets. ExportCsvRows settles the
 * functions and the base once, before rows are appended.
 */
#include "model/entity/rendezvous_point_csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "common/constant/adiz.h"
#include "common/constant/rendezvous_point_bubble_background_color.h"
#include "common/constant/rendezvous_point_status.h"
#include "common/constant/rendezvous_point_type.h"
#include "common/extension/distance_azimuth_extension.h"
#include "common/extension/rendezvous_point_extension.h"
#include "common/util/heli_speed.h"
#include "common/util/number_text.h"
#include "common/util/vincenty_inverse.h"
#include "model/entity/location.h"
#include "model/entity/rendezvous_point.h"

using namespace Qt::StringLiterals;

namespace hv {

// One CSV line written straight into UTF-8 bytes, so that no cell becomes a string of its own. A comma goes
// before every cell but the first; cellStarts, when given, records where each cell begins.
class CsvLine final
{
public:
    // Both arguments are kept by reference or pointer, so they must outlive the line. Each row
    // needs a new object, since only a fresh one omits the leading comma.
    CsvLine(QByteArray &out, QList<qsizetype> *cellStarts) : _out(out), _cellStarts(cellStarts) {}

    // RFC 4180; an apostrophe before the value makes a spreadsheet read it as text.
    void quoted(QStringView value, bool apostrophe = false)
    {
        // A UTF-16 unit needs at most three bytes: a doubled quote takes two, and a surrogate pair
        // four for its two units. The last three are the enclosing quotes and the apostrophe.
        char *out = begin(3 * value.size() + 3);
        *out++ = '"';
        if (apostrophe) {
            *out++ = '\'';
        }
        out = utf8(out, value, true);
        *out++ = '"';
        end(out);
    }

    // Digits and other ASCII the layout formats itself.
    void quotedAscii(std::string_view value)
    {
        // Nothing is escaped here, so the value must not contain a double quote; the two extra
        // bytes are the enclosing ones.
        char *out = begin(static_cast<qsizetype>(value.size()) + 2);
        *out++ = '"';
        out = std::copy(value.begin(), value.end(), out);
        *out++ = '"';
        end(out);
    }

    // Writes without quotes or escaping, so the value must hold no comma, double quote or line
    // break; inputCell checks free text before it comes here.
    void bare(QStringView value) { end(utf8(begin(3 * value.size()), value, false)); }

    // An empty value still makes a cell, because begin() has already written the comma.
    void bareAscii(std::string_view value)
    {
        char *out = begin(static_cast<qsizetype>(value.size()));
        end(std::copy(value.begin(), value.end(), out));
    }

private:
    // Room for the comma and bytes more; the line's unused tail is cut again by end().
    char *begin(qsizetype bytes)
    {
        const qsizetype used = _out.size();
        // Growing to at least double the capacity keeps long runs of rows from reallocating for
        // each cell. With capacity 100, 90 bytes used and 20 asked for, 10 is less than 21, so 200
        // is reserved.
        if (_out.capacity() - used < bytes + 1) {
            _out.reserve(std::max(2 * _out.capacity(), used + bytes + 1));
        }
        // The array must have its full size before data() is taken: the cell functions write
        // through the raw pointer, which stays valid only because nothing resizes the array until
        // end().
        _out.resize(used + bytes + 1);
        char *out = _out.data() + used;
        if (_first) {
            _first = false;
        } else {
            *out++ = ',';
        }
        // Taken after the comma, so the offset is that of the cell's first byte. It counts from
        // the start of the whole array, not of the line, and as an offset it survives a later
        // reallocation.
        if (_cellStarts) {
            _cellStarts->append(out - _out.constData());
        }
        return out;
    }

    // The pointer must descend from the latest begin(); everything behind it is the unused part of
    // the worst-case estimate.
    void end(const char *out) { _out.truncate(out - _out.constData()); }

    // UTF-16 to UTF-8, doubling double quotes when asked. A lone surrogate is left to Qt's encoder, so the
    // bytes are those of QString::toUtf8 in every case.
    static char *utf8(char *out, QStringView value, bool doubleQuotes)
    {
        const char16_t *at = value.utf16();
        const char16_t *const last = at + value.size();
        // Each branch writes one code unit as one, two or three bytes. For example あ (U+3042)
        // becomes E3 81 82: 3 from the top four bits, then 01 and 02 from the two groups of six.
        while (at != last) {
            const char16_t c = *at;
            if (c < 0x80) {
                if (doubleQuotes && c == u'"') {
                    *out++ = '"';
                }
                *out++ = static_cast<char>(c);
                ++at;
            } else if (c < 0x800) {
                *out++ = static_cast<char>(0xC0 | (c >> 6));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
                ++at;
            } else if (!QChar::isSurrogate(c)) {
                *out++ = static_cast<char>(0xE0 | (c >> 12));
                *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
                ++at;
            } else {
                // The first surrogate hands over all the remaining text, not just the pair, so the
                // loop ends here. Quotes are doubled beforehand, because the loop no longer sees
                // them; what it wrote before this point stays.
                QString rest = QStringView(at, last).toString();
                if (doubleQuotes) {
                    rest.replace(u'"', u"\"\""_s);
                }
                const QByteArray bytes = rest.toUtf8();
                return std::copy(bytes.cbegin(), bytes.cend(), out);
            }
        }
        return out;
    }

    QByteArray &_out;
    // Null when the caller wants only the bytes.
    QList<qsizetype> *_cellStarts;
    // Cleared by the first cell even if that cell is empty. The size of _out could not tell this,
    // as it may already hold earlier rows.
    bool _first = true;
};

namespace {

// RFC 4180; for the titles, which are made once per file.
QString rpCsvQuoted(QStringView value)
{
    QString cell;
    cell.reserve(value.size() + 2);
    cell += u'"';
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
    // front() must not be called on an empty view.
    if (value.isEmpty()) {
        return false;
    }
    const QChar first = value.front();
    // Only the first character decides: "=1+1" gets the apostrophe, "1+1" does not.
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

// A missing value and an empty one both come out as a pair of quotes, so the row keeps its number
// of cells.
void text(const std::optional<QString> &value, CsvLine &line)
{
    if (value) {
        line.quoted(*value, looksLikeFormula(*value));
    } else {
        line.quotedAscii({});
    }
}

// ASCII digits in a small buffer, for numbers written without a QString.
class Digits final
{
public:
    static Digits whole(qint64 value)
    {
        Digits digits;
        // The longest qint64 takes 20 characters with its sign, so the conversion cannot run out
        // of room.
        digits.setEnd(std::to_chars(digits._buffer.data(), digits._buffer.data() + digits._buffer.size(), value).ptr);
        return digits;
    }

    // QString::number(value, 'f', decimals). to_chars gives the same correctly rounded digits for ordinary
    // values; zero (whose sign Qt may drop), huge and non-finite values go through Qt itself.
    static Digits fixed(double value, int decimals)
    {
        Digits digits;
        // The bound keeps the text short, at most 16 digits before the point. With 8 decimals,
        // 35.5 becomes 35.50000000.
        if (std::isfinite(value) && value != 0 && std::abs(value) < 1e15) {
            digits.setEnd(std::to_chars(digits._buffer.data(), digits._buffer.data() + digits._buffer.size(), value,
                                        std::chars_format::fixed, decimals)
                              .ptr);
        } else {
            const QByteArray text = QString::number(value, 'f', decimals).toLatin1();
            // The largest double has 309 digits before the point, so nothing is cut at the 7 or 8
            // decimals used here; the cap keeps the copy inside the buffer for larger counts.
            digits.setEnd(
                std::copy(text.cbegin(), text.cbegin() + std::min<qsizetype>(text.size(), 400), digits._buffer.data()));
        }
        return digits;
    }

    static Digits shortest(double value)
    {
        Digits digits;
        // Only the length is kept, as view() reads from the start of the buffer; the returned text
        // therefore has to begin at its first byte.
        const std::string_view text = shortestDecimalAscii(value, digits._buffer);
        digits._size = text.size();
        return digits;
    }

    // Points into this object. Callers use it on a temporary within a single call expression,
    // where the temporary lives until the call returns; storing such a view would leave it
    // dangling.
    [[nodiscard]] std::string_view view() const { return {_buffer.data(), _size}; }

private:
    void setEnd(const char *end) { _size = static_cast<size_t>(end - _buffer.data()); }

    // Only the first _size bytes have meaning. A default Digits has size 0 and so gives an empty
    // cell.
    std::array<char, 400> _buffer;
    size_t _size = 0;
};

// Numbers and codes the layout formats itself: never guarded.
void formatted(QStringView value, CsvLine &line)
{
    line.quoted(value);
}

QStringView typeText(const RendezvousPoint &point)
{
    // The field is tested first so that a point without a type gets an empty cell, not whatever
    // label the conversion would choose; statusText and adizText do the same.
    return point.rendezvousPointType ? label(rendezvousPointTypeFrom(point.rendezvousPointType)) : QStringView();
}

QStringView statusText(const RendezvousPoint &point)
{
    return point.rendezvousPointStatus ? label(rendezvousPointStatusFrom(point.rendezvousPointStatus)) : QStringView();
}

QStringView adizText(const RendezvousPoint &point)
{
    return point.adiz ? label(adizFrom(point.adiz)) : QStringView();
}

// "yyyy/MM/dd" as DateFormatter::dateStringFromDateTime writes it: each part zero-padded, a negative year
// with its sign before the padding; nothing for a missing time.
std::string_view registeredAtText(const RendezvousPoint &point, std::array<char, 64> &buffer)
{
    if (!point.registeredAt) {
        return {};
    }
    int year = 0;
    int month = 0;
    int day = 0;
    // One calendar conversion for the three parts; an invalid date gives zeros, as year() and the others do.
    point.registeredAt->date().getDate(&year, &month, &day);
    char *out = buffer.data();
    // Writes one part at the shared position and moves it on. With width 4, 987 gives 0987 and -5
    // gives -0005; the width is a minimum, so longer numbers are not cut.
    const auto padded = [&out, &buffer](int number, int width) {
        if (number < 0) {
            *out++ = '-';
        }
        std::array<char, 16> digits{};
        // Widened before the sign is dropped, because the negation of the smallest int does not
        // fit in an int.
        char *digitsEnd =
            std::to_chars(digits.data(), digits.data() + digits.size(), qAbs(static_cast<qint64>(number))).ptr;
        for (auto count = digitsEnd - digits.data(); count < width; ++count) {
            *out++ = '0';
        }
        out = std::copy(digits.data(), digitsEnd, out);
        Q_ASSERT(out < buffer.data() + buffer.size());
    };
    // 7 March 2024 becomes 2024/03/07, and an invalid date, with its three zeros, 0000/00/00.
    padded(year, 4);
    *out++ = '/';
    padded(month, 2);
    *out++ = '/';
    padded(day, 2);
    // The view refers to the caller's buffer, which must live until the cell has been written.
    return {buffer.data(), out};
}

QStringView colourCode(const RendezvousPoint &point)
{
    // Unlike typeText, there is no test for a missing value: the field goes straight to the
    // conversion, which decides the code.
    return code(rendezvousPointBubbleBackgroundColorFrom(point.rendezvousPointBubbleBackgroundColor));
}

Digits wholeNumber(const std::optional<qint64> &value)
{
    // A missing number gives an empty cell, while a stored 0 is written as 0.
    return value ? Digits::whole(*value) : Digits();
}

void dmsCells(const std::optional<DegMinSec> &dms, std::string_view missingSecond, CsvLine &line)
{
    // Three cells are written even without a value, or the cells that follow would slip under the
    // wrong titles.
    if (!dms) {
        line.quotedAscii({});
        line.quotedAscii({});
        line.quotedAscii({});
        return;
    }
    line.quotedAscii(wholeNumber(dms->degree).view());
    // A missing minute counts as 0, whereas a missing degree leaves its cell empty. A latitude of
    // 35 degrees with nothing else gives 35, 0 and 0.00000000, the last being the latitude
    // column's missingSecond.
    line.quotedAscii(Digits::whole(dms->minute.value_or(0)).view());
    line.quotedAscii(dms->second ? Digits::shortest(*dms->second).view() : missingSecond);
}

void computed(const ExportRowContext &context, CsvLine &line, Digits (*cell)(const ExportRowContext &))
{
    // The cell function runs only when a geodesic is present, which is why the lambdas in the
    // table may dereference fromBase unchecked.
    line.quotedAscii(context.fromBase ? cell(context).view() : std::string_view());
}

using RpCsvP = const RendezvousPoint &;
using C = const ExportRowContext &;
using R = CsvLine &;
using K = ExportCSVKey;

// The position of an entry is both the column's place in the file and the value of its key.
// titleCount must equal the number of cells the entry's function writes, or header and rows drift
// apart; the compiler checks only the order. With all 29 keys ticked a row has 36 cells, as four
// entries write two or three.
constexpr std::array<ExportCSVColumn, 29> columns{{
    {K::locationName, {u"拠点名"}, 1, u"拠点名", [](RpCsvP p, C, R r) { text(p.locationName, r); }},
    {K::managementCode,
     {u"管理コード（大分類）", u"管理コード（小分類）"},
     2,
     u"管理コード",
     [](RpCsvP p, C, R r) {
         text(p.managementCodeMajor, r);
         text(p.managementCodeSub, r);
     }},
    {K::gpsNumber, {u"GPS番号"}, 1, u"GPS番号", [](RpCsvP p, C, R r) { text(p.gpsNumber, r); }},
    {K::mapPage, {u"地図ページ"}, 1, u"地図ページ", [](RpCsvP p, C, R r) { text(p.mapPage, r); }},
    {K::gpsNumberAndMapPage,
     {u"GPS番号-地図ページ"},
     1,
     u"GPS-地図ページ",
     [](RpCsvP p, C, R r) {
         // The bare separator of a point without either part is no formula.
         const QString value = RendezvousPointExtension::gpsNumberAndMapPage(p);
         // Only the exact text "-" is exempt; "-12" still gets the apostrophe.
         r.quoted(value, value != u"-" && looksLikeFormula(value));
     }},
    {K::rendezvousPointName, {u"RP名称"}, 1, u"RP名称", [](RpCsvP p, C, R r) { text(p.rendezvousPointName, r); }},
    {K::rendezvousPointNameRubi,
     {u"RP名称（かな）"},
     1,
     u"RP名称（かな）",
     [](RpCsvP p, C, R r) { text(p.rendezvousPointNameRubi, r); }},
    {K::fireHeadquarters, {u"管轄消防本部"}, 1, u"管轄消防本部", [](RpCsvP p, C, R r) { text(p.fireHeadquarters, r); }},
    {K::naming, {u"消防無線呼出名称"}, 1, u"消防無線呼出名称", [](RpCsvP p, C, R r) { text(p.naming, r); }},
    {K::owner, {u"所有者/管理者"}, 1, u"所有者/管理者", [](RpCsvP p, C, R r) { text(p.owner, r); }},
    {K::phoneNumber, {u"電話番号/連絡先"}, 1, u"電話番号/連絡先", [](RpCsvP p, C, R r) { text(p.phoneNumber, r); }},
    {K::address,
     {u"所在地（都道府県）", u"所在地（市区町村）", u"所在地（住所）"},
     3,
     u"所在地（住所）",
     [](RpCsvP p, C, R r) {
         text(p.prefectureName, r);
         text(p.cityName, r);
         text(p.address, r);
     }},
    {K::latitude,
     {u"緯度（10進法）"},
     1,
     u"緯度（10進法）",
     [](RpCsvP p, C, R r) { r.quotedAscii(p.latitude ? Digits::fixed(*p.latitude, 8).view() : std::string_view()); }},
    {K::longitude,
     {u"経度（10進法）"},
     1,
     u"経度（10進法）",
     [](RpCsvP p, C, R r) { r.quotedAscii(p.longitude ? Digits::fixed(*p.longitude, 7).view() : std::string_view()); }},
    {K::latitudeDMS,
     {u"緯度（度）", u"緯度（分）", u"緯度（秒）"},
     3,
     u"緯度（60進法）",
     [](RpCsvP p, C, R r) { dmsCells(p.latitudeDms, "0.00000000", r); }},
    {K::longitudeDMS,
     {u"経度（度）", u"経度（分）", u"経度（秒）"},
     3,
     u"経度（60進法）",
     [](RpCsvP p, C, R r) { dmsCells(p.longitudeDms, "0", r); }},
    {K::surfaceAndSpace, {u"地表面・広さ"}, 1, u"地表面・広さ", [](RpCsvP p, C, R r) { text(p.surfaceAndSpace, r); }},
    {K::elevation,
     {u"標高（ft）"},
     1,
     u"標高（ft）",
     [](RpCsvP p, C, R r) { r.quotedAscii(wholeNumber(p.elevation).view()); }},
    {K::azimuth,
     {u"方位"},
     1,
     u"方位",
     [](RpCsvP, C c, R r) {
         computed(c, r, [](C x) { return Digits::whole(DistanceAzimuthExtension::azimuthForDisplay(*x.fromBase)); });
     }},
    {K::distanceNm,
     {u"距離（nm）"},
     1,
     u"距離（nm）",
     [](RpCsvP, C c, R r) {
         computed(c, r,
                  [](C x) { return Digits::shortest(DistanceAzimuthExtension::nauticalMilesForDisplay(*x.fromBase)); });
     }},
    {K::distanceKm,
     {u"距離（km）"},
     1,
     u"距離（km）",
     [](RpCsvP, C c, R r) {
         computed(c, r,
                  [](C x) { return Digits::shortest(DistanceAzimuthExtension::kilometresForDisplay(*x.fromBase)); });
     }},
    {K::flightTime,
     {u"所要時間"},
     1,
     u"時間",
     [](RpCsvP, C c, R r) {
         computed(c, r, [](C x) {
             // std::round rounds half away from zero.
             const double minutes = std::round(
                 DistanceAzimuthExtension::flightTimeForDisplayInMin(*x.fromBase, x.baseSpeedKt, x.baseSpeedKmh));
             // 12.5 minutes has become 13 by now. If truncatedInt64 gives no value the cell reads
             // 0, not empty.
             return Digits::whole(truncatedInt64(minutes).value_or(0));
         });
     }},
    {K::precausions, {u"RP注意事項"}, 1, u"RP注意事項", [](RpCsvP p, C, R r) { text(p.precausions, r); }},
    {K::remarks, {u"備考"}, 1, u"備考", [](RpCsvP p, C, R r) { text(p.remarks, r); }},
    {K::rendezvousPointType, {u"RP種別"}, 1, u"RP種別", [](RpCsvP p, C, R r) { formatted(typeText(p), r); }},
    {K::rendezvousPointStatus,
     {u"ステータス"},
     1,
     u"ステータス",
     [](RpCsvP p, C, R r) { formatted(statusText(p), r); }},
    {K::adiz, {u"ADIZ"}, 1, u"ADIZ", [](RpCsvP p, C, R r) { formatted(adizText(p), r); }},
    {K::registeredAt,
     {u"登録日"},
     1,
     u"登録日",
     [](RpCsvP p, C, R r) {
         std::array<char, 64> buffer{};
         r.quotedAscii(registeredAtText(p, buffer));
     }},
    {K::rendezvousPointBubbleBackgroundColor,
     {u"RP背景色"},
     1,
     u"RP背景色",
     [](RpCsvP p, C, R r) { formatted(colourCode(p), r); }},
}};

// Evaluated while compiling. exportCsvColumn uses a key as an index into the table, which is right
// only if entry i holds key i.
constexpr bool inDeclarationOrder()
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (static_cast<size_t>(columns[i].key) != i) {
            return false;
        }
    }
    // none comes last in the enum, so its value is the number of real keys; a key added without a
    // table entry fails here.
    return columns.size() == static_cast<size_t>(ExportCSVKey::none);
}
static_assert(inDeclarationOrder(), "one column entry per key, in declaration order");

// The order must match the calls in inputRow: 27 value columns, then ten for files. A title too
// few would still compile and leave an empty one at the end.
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
void inputCell(const std::optional<QString> &value, CsvLine &line)
{
    const QStringView cell = value ? QStringView(*value) : QStringView();
    for (const QChar c : cell) {
        // The text "a,b" is quoted, while "=1" stays bare: this layout adds no apostrophe, which
        // would change the value.
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            line.quoted(cell);
            return;
        }
    }
    line.bare(cell);
}

void inputDms(const std::optional<DegMinSec> &dms, CsvLine &line)
{
    // As in dmsCells, a missing value still takes three cells.
    if (!dms) {
        line.bareAscii({});
        line.bareAscii({});
        line.bareAscii({});
        return;
    }
    line.bareAscii(wholeNumber(dms->degree).view());
    line.bareAscii(Digits::whole(dms->minute.value_or(0)).view());
    // The input layout takes whole seconds, so 12.9 loses its fraction; a missing second is
    // written as 0.
    line.bareAscii(Digits::whole(dms->second ? truncatedInt64(*dms->second).value_or(0) : 0).view());
}

// The cells of a line written with cellStarts, each back as text.
QStringList splitCells(const QByteArray &line, const QList<qsizetype> &cellStarts)
{
    QStringList cells;
    cells.reserve(cellStarts.size());
    // Cutting by offset leaves commas inside quoted cells alone. For "a","b" the starts are 0 and
    // 4: the first cell is bytes 0 to 2, the second runs to the size, 7. The cells keep their
    // quotes.
    for (qsizetype i = 0; i < cellStarts.size(); ++i) {
        // The next cell's comma ends this one.
        const qsizetype end = i + 1 < cellStarts.size() ? cellStarts[i + 1] - 1 : line.size();
        cells.append(QString::fromUtf8(line.sliced(cellStarts[i], end - cellStarts[i])));
    }
    return cells;
}

void inputRow(const RendezvousPoint &point, QByteArray &out, QList<qsizetype> *cellStarts)
{
    // The calls below follow inputTitles one for one; moving, adding or dropping one needs the
    // same change there.
    CsvLine line(out, cellStarts);
    inputCell(point.locationName, line);
    inputCell(point.gpsNumber, line);
    inputCell(point.mapPage, line);
    inputCell(point.rendezvousPointName, line);
    inputCell(point.rendezvousPointNameRubi, line);
    // Codes and labels skip the check in inputCell, so none of them may contain a comma, double
    // quote or line break.
    line.bare(colourCode(point));
    inputCell(point.fireHeadquarters, line);
    inputCell(point.naming, line);
    inputCell(point.owner, line);
    inputCell(point.phoneNumber, line);
    inputCell(point.prefectureName, line);
    inputCell(point.cityName, line);
    inputCell(point.address, line);
    inputDms(point.latitudeDms, line);
    inputDms(point.longitudeDms, line);
    inputCell(point.surfaceAndSpace, line);
    line.bareAscii(wholeNumber(point.elevation).view());
    inputCell(point.precausions, line);
    inputCell(point.remarks, line);
    line.bare(typeText(point));
    line.bare(statusText(point));
    line.bare(adizText(point));
    std::array<char, 64> buffer{};
    line.bareAscii(registeredAtText(point, buffer));
    // The ten file columns stay empty.
    for (int i = 0; i < 10; ++i) {
        // Each pass adds just a comma, so the row ends in ten of them and still has 37 cells.
        line.bareAscii({});
    }
}

bool selected(const QList<ExportCSVKey> &keys, ExportCSVKey key)
{
    // Only membership counts, so repeated keys and none in the list have no effect on the columns.
    return keys.contains(key);
}

} // namespace

std::span<const ExportCSVColumn> exportCsvColumns()
{
    // The table is a constant with static lifetime, so the span, and the pointers from
    // exportCsvColumn, stay valid for the whole run.
    return columns;
}

const ExportCSVColumn *exportCsvColumn(ExportCSVKey key)
{
    // none converts to 29, one past the last index, and so gives null.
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
            // Unused places in titles are empty views, so the count limits the loop. The keys
            // address and locationName give four titles, 拠点名 first.
            for (qsizetype i = 0; i < column.titleCount; ++i) {
                titles.append(rpCsvQuoted(column.titles[i]));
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
        // Not quoted, unlike those of generateTitle; no title here holds a comma, double quote or
        // line break.
        titles.append(title.toString());
    }
    return titles;
}

QString csvFileName(QStringView timestamp)
{
    // The timestamp goes in as it stands, so it must hold only characters a file name allows.
    return u"RP_export_"_s + timestamp + u".csv"_s;
}

QStringList csvRowStrings(const RendezvousPoint &point, const QList<ExportCSVKey> &keys, const Location *location)
{
    QByteArray line;
    QList<qsizetype> cellStarts;
    // Goes through the same append as the file rows, so both agree byte for byte. The columns and
    // base are settled anew on each call; for many points, keep one ExportCsvRows instead.
    ExportCsvRows(keys, location).append(point, line, &cellStarts);
    return splitCells(line, cellStarts);
}

QStringList csvRowStringsForInput(const RendezvousPoint &point)
{
    QByteArray line;
    QList<qsizetype> cellStarts;
    // The same writer as appendCsvRowForInput, here with the offsets recorded.
    inputRow(point, line, &cellStarts);
    return splitCells(line, cellStarts);
}

ExportCsvRows::ExportCsvRows(const QList<ExportCSVKey> &keys, const Location *location)
{
    // Walks the table as generateTitle does, so the cells follow the header even when keys is in
    // another order.
    for (const auto &column : columns) {
        if (selected(keys, column.key)) {
            _cells.push_back(column.cells);
        }
    }
    // These four columns are the ones that read the geodesic; without them the calculation for
    // each point is skipped.
    const bool needsGeodesic = selected(keys, ExportCSVKey::azimuth) || selected(keys, ExportCSVKey::distanceNm) ||
                               selected(keys, ExportCSVKey::distanceKm) || selected(keys, ExportCSVKey::flightTime);
    if (location && needsGeodesic) {
        _measured = true;
        // The numbers are copied, so location need not outlive the constructor. A missing
        // coordinate or speed counts as 0.
        _baseLatitude = location->latitude.value_or(0);
        _baseLongitude = location->longitude.value_or(0);
        _baseSpeedKt = static_cast<double>(location->flightSpeed.value_or(0));
        _baseSpeedKmh = HeliSpeed::ktTokilometerPerHour(_baseSpeedKt);
    }
}

void ExportCsvRows::append(const RendezvousPoint &point, QByteArray &out) const
{
    append(point, out, nullptr);
}

void ExportCsvRows::append(const RendezvousPoint &point, QByteArray &out, QList<qsizetype> *cellStarts) const
{
    ExportRowContext context;
    // Otherwise fromBase stays empty and computed() writes empty cells.
    if (_measured) {
        // A missing coordinate of the point counts as 0, like one of the base.
        context.fromBase =
            vincentyInverse(_baseLatitude, _baseLongitude, point.latitude.value_or(0), point.longitude.value_or(0));
        context.baseSpeedKt = _baseSpeedKt;
        context.baseSpeedKmh = _baseSpeedKmh;
    }
    // The row goes behind whatever out already holds, without a leading comma; the caller puts the
    // line breaks between rows.
    CsvLine line(out, cellStarts);
    for (const ExportCellsFunction cells : _cells) {
        cells(point, context, line);
    }
}

void appendCsvRowForInput(const RendezvousPoint &point, QByteArray &out)
{
    // Appends to out without clearing it; no offsets are needed for a file.
    inputRow(point, out, nullptr);
}

} // namespace hv
