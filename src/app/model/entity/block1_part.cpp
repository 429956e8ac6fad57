/*
 * Sorts block codes into five partitions and builds the store schema of each partition's
 * collection. Both jobs read one table: block1PartitionOf searches its prefix ranges, while
 * block1PartSchema picks a row directly by the enum value. The schemas share their properties, id
 * rule and index, and differ in record type, collection name and collection identifier. The schema
 * template is defined here, so its five instantiations at the end serve the extern declarations of
 * the header.
 */
#include "model/entity/block1_part.h"

#include <array>

#include "common/util/address_code.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Both bounds are inclusive. The views refer to string literals, which live as long as the
// program, so a row owns no text.
struct PartitionRange {
    QStringView first;
    QStringView last;
    Block1Partition partition;
    QStringView collection;
    qint64 identifier;
};

// Row order must follow Block1Partition, because block1PartSchema uses the enum value as the
// index: part3 has value 2 and must be the third row. The ranges do not overlap, so the search
// finds at most one row.
constexpr std::array kPartitions{
    PartitionRange{u"01", u"11", Block1Partition::part1, u"Block1Part1", 2224844587860639745},
    PartitionRange{u"12", u"17", Block1Partition::part2, u"Block1Part2", 6254575185171367186},
    PartitionRange{u"18", u"26", Block1Partition::part3, u"Block1Part3", 3143152944354897279},
    PartitionRange{u"27", u"33", Block1Partition::part4, u"Block1Part4", -6048830201895008026},
    PartitionRange{u"34", u"47", Block1Partition::part5, u"Block1Part5", -1443646443002846615},
};

constexpr qint64 kTown2CodeIndex = 7496943262405219321;

// QChar::isDigit would also accept digits of other scripts, which do not sort between the ASCII
// bounds.
bool block1PartIsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

std::optional<Block1Partition> block1PartitionOf(QStringView code)
{
    if (code.size() < 2) {
        return std::nullopt;
    }
    const QStringView prefix = code.first(2);
    // Among two ASCII digits, text order is numeric order; anything else would fall between the bounds
    // by code unit and is refused first.
    if (!block1PartIsAsciiDigit(prefix[0]) || !block1PartIsAsciiDigit(prefix[1])) {
        return std::nullopt;
    }
    for (const PartitionRange &range : kPartitions) {
        // For "13101" the prefix "13" lies above "11", so the first row fails, and the second row,
        // "12" to "17", gives part2. "00" and "48" fit no row.
        if (prefix.compare(range.first) >= 0 && prefix.compare(range.last) <= 0) {
            return range.partition;
        }
    }
    return std::nullopt;
}

Filter Block1Part::town2CodeEqualTo(QString code)
{
    return Filter::eq(u"town2Code"_s, std::move(code));
}

template <Block1Partition P>
const Schema<Block1PartOf<P>> &block1PartSchema()
{
    using R = Block1PartOf<P>;
    // Each partition has its own static, built on the first call and returned by reference from
    // then on.
    static const Schema<R> schema = [] {
        const PartitionRange &range = kPartitions[static_cast<std::size_t>(P)];
        // The members belong to Block1Part; naming the type converts them to members of R.
        return SchemaBuilder<R>::collection(range.collection.toString(), range.identifier)
            .idFromCode([](const R &block) { return addressCodeId(block.block1Code); })
            .template property<QString>(u"block1Code"_s, &Block1Part::block1Code)
            .template property<QString>(u"block1Name"_s, &Block1Part::block1Name)
            .template property<std::optional<double>>(u"latitude"_s, &Block1Part::latitude)
            .template property<std::optional<double>>(u"longitude"_s, &Block1Part::longitude)
            .template property<QString>(u"town2Code"_s, &Block1Part::town2Code)
            .index(u"town2Code"_s, kTown2CodeIndex)
            .build();
    }();
    return schema;
}

template const Schema<Block1Part1> &block1PartSchema<Block1Partition::part1>();
template const Schema<Block1Part2> &block1PartSchema<Block1Partition::part2>();
template const Schema<Block1Part3> &block1PartSchema<Block1Partition::part3>();
template const Schema<Block1Part4> &block1PartSchema<Block1Partition::part4>();
template const Schema<Block1Part5> &block1PartSchema<Block1Partition::part5>();

} // namespace hv
