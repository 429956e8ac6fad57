#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace hv::dev {

class DemoData;

// One row of the address-block archive.
struct BlockRow {
    QString block1Code{};
    QString block1Name{};
    double longitude = 0;
    double latitude = 0;
    QString town2Code{};
};

// Hands out rows one at a time, and nothing once all are out. Large archives are written from a source,
// never from a list: two million rows would not fit.
using BlockRowSource = std::function<std::optional<BlockRow>()>;

// The rows of stored blocks, in their order.
[[nodiscard]] BlockRowSource listedBlockRows(QList<QJsonObject> blocks);

// `count` rows over the 47 prefectures in turn (01, 02, ... 47, 01, ...), 100 blocks to a town2. The same
// seed gives the same rows. Town2 codes are <prefecture>9<8 digits> and block codes the town2 code and 5
// digits, so they never meet the demo data's codes.
[[nodiscard]] BlockRowSource generatedBlockRows(qint64 count, quint32 seed);
// Row `row` (from 0) of generatedBlockRows, made on its own: pages of a long list need no rows before them.
[[nodiscard]] BlockRow generatedBlockRow(qint64 row, quint32 seed);
// Block `index` (from 0) of a series in one prefecture (1 to 47): town2 code <prefecture><lead><8 digits>,
// 100 blocks to a town2, its place in the prefecture's square picked by hash. Distinct leads keep series
// apart; generatedBlockRows uses '9'.
[[nodiscard]] BlockRow generatedPrefectureBlock(int prefecture, qint64 index, QChar lead, quint64 hash);
// A well-mixed 64-bit hash of the value (SplitMix64).
[[nodiscard]] quint64 mixBits(quint64 value);

// The rows of `first`, then those of `second`.
[[nodiscard]] BlockRowSource chainedBlockRows(BlockRowSource first, BlockRowSource second);

// What the server's archive holds: the demo blocks, then `generated` generated rows.
[[nodiscard]] BlockRowSource archiveBlockRows(const DemoData &data, qint64 generated, quint32 seed);

// The row as a block record of the store and the block change list.
[[nodiscard]] QJsonObject blockRecord(const BlockRow &row);

// "block1Code,block1Name,longitude,latitude,town2Code" and a line feed.
[[nodiscard]] QByteArray blockCsvHeader();
// One row in the same order, coordinates in their shortest exact form, and a line feed.
void appendBlockCsvLine(QByteArray &out, const BlockRow &row);

} // namespace hv::dev
