/*
 * Parses one comma-separated row of the block archive into a Block1, then converts that block into
 * the record type of the partition its town2Code belongs to. A row that is too short throws, while
 * a code without a partition gives an empty result.
 */
#include "model/entity/block1.h"

#include <array>
#include <stdexcept>

#include "common/util/log.h"
#include "common/util/number_text.h"

using namespace Qt::StringLiterals;

namespace hv {

Block1 Block1::fromCSV(QStringView line)
{
    // Runs for every row of the archive: plain scanning, no regular expressions, empty fields kept.
    constexpr qsizetype kFields = 5;
    // Views into the line, so splitting copies no text; the toString() calls below make the copies
    // the block keeps.
    std::array<QStringView, kFields> parts;
    qsizetype count = 0;
    qsizetype start = 0;
    while (count < kFields) {
        const qsizetype comma = line.indexOf(u',', start);
        parts[static_cast<std::size_t>(count++)] = comma < 0 ? line.sliced(start) : line.sliced(start, comma - start);
        if (comma < 0) {
            break;
        }
        // Text after a fifth comma is ignored. A row ending in its fourth comma still has five
        // fields, the last one empty.
        start = comma + 1;
    }
    if (count < kFields) {
        throw std::out_of_range("A block row has fewer than five fields");
    }
    Block1 block;
    block.block1Code = parts[0].toString();
    block.block1Name = parts[1].toString();
    // The row holds longitude before latitude, hence index 3 before 2.
    block.latitude = parseCsvDouble(parts[3]);
    block.longitude = parseCsvDouble(parts[2]);
    block.town2Code = parts[4].toString();
    return block;
}

std::optional<Block1PartRecord> Block1::convertToSubIsarEntity() const
{
    const std::optional<Block1Partition> partition = block1PartitionOf(town2Code);
    if (!partition) {
        debugPrint(u"default "_s + town2Code + u" - "_s + block1Code);
        return std::nullopt;
    }
    // The tag carries the partition as a compile-time value, which selects the record type. The
    // explicit return type gives all branches one common result.
    return visitBlock1Partition(*partition, [this](auto tag) -> Block1PartRecord {
        auto record = std::make_shared<Block1PartOf<decltype(tag)::value>>();
        // The cast reaches the shared base, since designated initializers cannot name inherited
        // members.
        static_cast<Block1Part &>(*record) = {.block1Code = block1Code,
                                              .town2Code = town2Code,
                                              .block1Name = block1Name,
                                              .latitude = latitude,
                                              .longitude = longitude};
        return record;
    });
}

} // namespace hv
