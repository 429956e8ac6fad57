/*
 * Supplies address-block rows through pull-style sources, which return one row per call and then
 * an empty optional. Rows come from listed JSON objects or are computed from a row number and a
 * seed, and archiveBlockRows chains the two. The remaining functions turn a row into a JSON record
 * or a CSV line.
 */
#include "block_rows.h"

#include <cmath>
#include <memory>
#include <utility>

#include <QJsonValue>
#include <QLocale>

#include "demo_data.h"

using namespace Qt::StringLiterals;

namespace hv::dev {

namespace {

constexpr int kBlockRowsPrefectures = 47;
constexpr qint64 kBlocksPerTown2 = 100;

// A value in [0, span), to six decimals.
double jitter(quint64 hash, double span)
{
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them to a fraction
    // below 1.
    const double unit = static_cast<double>(hash >> 11) / static_cast<double>(1ULL << 53);
    return std::round(unit * span * 1e6) / 1e6;
}

QString blockRowsDigits(qint64 value, int width)
{
    return u"%1"_s.arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

// SplitMix64: fast and well mixed, so a row made from the seed and its number needs no rows before it.
quint64 mixBits(quint64 value)
{
    // Unsigned arithmetic wraps modulo 2^64, which the mixing relies on.
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

BlockRowSource listedBlockRows(QList<QJsonObject> blocks)
{
    // The cursor lives in the closure, so a source is used up by reading. A missing or wrongly
    // typed key yields an empty string or 0 rather than an error.
    return [blocks = std::move(blocks), next = qsizetype(0)]() mutable -> std::optional<BlockRow> {
        if (next >= blocks.size()) {
            return std::nullopt;
        }
        const QJsonObject &block = blocks.at(next++);
        return BlockRow{.block1Code = block.value(u"block1Code"_s).toString(),
                        .block1Name = block.value(u"block1Name"_s).toString(),
                        .longitude = block.value(u"longitude"_s).toDouble(),
                        .latitude = block.value(u"latitude"_s).toDouble(),
                        .town2Code = block.value(u"town2Code"_s).toString()};
    };
}

BlockRowSource generatedBlockRows(qint64 count, quint32 seed)
{
    return [count, seed, next = qint64(0)]() mutable -> std::optional<BlockRow> {
        if (next >= count) {
            return std::nullopt;
        }
        return generatedBlockRow(next++, seed);
    };
}

BlockRow generatedBlockRow(qint64 row, quint32 seed)
{
    // Rows go round the prefectures in turn: rows 0 to 46 are index 0 of prefectures 1 to 47, and
    // row 100 is index 2 of prefecture 7. The shift keeps the seed clear of row numbers below
    // 2^40.
    return generatedPrefectureBlock(static_cast<int>(row % kBlockRowsPrefectures) + 1, row / kBlockRowsPrefectures,
                                    u'9', mixBits((quint64(seed) << 40) ^ quint64(row)));
}

BlockRow generatedPrefectureBlock(int prefecture, qint64 index, QChar lead, quint64 hash)
{
    // A town takes 100 consecutive indexes. With prefecture 7, lead 9 and index 250, the block is
    // 51, the town code 07900000002 and the block code 0790000000200051.
    const qint64 block = index % kBlocksPerTown2 + 1;
    const QString town2Code = blockRowsDigits(prefecture, 2) + lead + blockRowsDigits(index / kBlocksPerTown2, 8);
    // From Hokkaido in the north-east to Okinawa in the south-west, each prefecture a small square.
    const double step = static_cast<double>(prefecture - 1) / (kBlockRowsPrefectures - 1);
    // Base points run from 141.35, 43.06 for prefecture 1 to 127.68, 26.21 for prefecture 47.
    // Latitude mixes the hash again, as reusing it would put every block on its square's diagonal.
    return BlockRow{.block1Code = town2Code + blockRowsDigits(block, 5),
                    .block1Name = QString::number(block) + u"番"_s,
                    .longitude = std::round((141.35 - 13.67 * step) * 1e6) / 1e6 + jitter(hash, 0.2),
                    .latitude = std::round((43.06 - 16.85 * step) * 1e6) / 1e6 + jitter(mixBits(hash), 0.2),
                    .town2Code = town2Code};
}

BlockRowSource chainedBlockRows(BlockRowSource first, BlockRowSource second)
{
    // Once the first source runs out, the flag stops it from being called again.
    return [first = std::move(first), second = std::move(second), firstDone = false]() mutable {
        if (!firstDone) {
            if (std::optional<BlockRow> row = first()) {
                return row;
            }
            firstDone = true;
        }
        return second();
    };
}

BlockRowSource archiveBlockRows(const DemoData &data, qint64 generated, quint32 seed)
{
    return chainedBlockRows(listedBlockRows(data.block1s.all()), generatedBlockRows(generated, seed));
}

QJsonObject blockRecord(const BlockRow &row)
{
    // Uses the same keys that listedBlockRows reads.
    return {{u"block1Code"_s, row.block1Code},
            {u"town2Code"_s, row.town2Code},
            {u"block1Name"_s, row.block1Name},
            {u"latitude"_s, row.latitude},
            {u"longitude"_s, row.longitude}};
}

QByteArray blockCsvHeader()
{
    // The column order must match the one in appendBlockCsvLine.
    return QByteArrayLiteral("block1Code,block1Name,longitude,latitude,town2Code\n");
}

void appendBlockCsvLine(QByteArray &out, const BlockRow &row)
{
    // Text is written without quoting, so codes and names must hold no commas, quotes or line
    // breaks.
    out += row.block1Code.toUtf8();
    out += ',';
    out += row.block1Name.toUtf8();
    out += ',';
    // Shortest form gives the fewest digits that read back as the same double, with a point as
    // decimal separator whatever the locale.
    out += QByteArray::number(row.longitude, 'g', QLocale::FloatingPointShortest);
    out += ',';
    out += QByteArray::number(row.latitude, 'g', QLocale::FloatingPointShortest);
    out += ',';
    out += row.town2Code.toUtf8();
    out += '\n';
}

} // namespace hv::dev
