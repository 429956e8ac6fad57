#pragma once

#include <array>
#include <concepts>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <variant>

#include <QList>
#include <QString>
#include <QStringView>

#include "common/util/record.h"
#include "platform/object_store/collection.h"
#include "platform/object_store/filter.h"
#include "platform/object_store/schema.h"

namespace hv {

// The five block collections, chosen by the prefecture of a block's town2 code.
enum class Block1Partition { part1, part2, part3, part4, part5 };
inline constexpr std::array kBlock1Partitions{Block1Partition::part1, Block1Partition::part2, Block1Partition::part3,
                                              Block1Partition::part4, Block1Partition::part5};

// The partition of a town2, block or prefecture code by its first two characters, compared as exact
// texts: "01"-"11" part1, "12"-"17" part2, "18"-"26" part3, "27"-"33" part4, "34"-"47" part5. Anything
// else, a code shorter than two characters included, has none. The one rule for storing, deleting and
// reading blocks.
[[nodiscard]] std::optional<Block1Partition> block1PartitionOf(QStringView code);

// Calls fn with the partition as a std::integral_constant, so that fn can name the partition's type.
template <class Fn>
decltype(auto) visitBlock1Partition(Block1Partition partition, Fn &&fn)
{
    using P = Block1Partition;
    if (partition == P::part1) {
        return fn(std::integral_constant<P, P::part1>{});
    }
    if (partition == P::part2) {
        return fn(std::integral_constant<P, P::part2>{});
    }
    if (partition == P::part3) {
        return fn(std::integral_constant<P, P::part3>{});
    }
    if (partition == P::part4) {
        return fn(std::integral_constant<P, P::part4>{});
    }
    return fn(std::integral_constant<P, P::part5>{});
}

// A stored address block; the fields of all five block collections. Compared by identity.
struct Block1Part {
    QString block1Code{};
    QString town2Code{};
    QString block1Name{};
    std::optional<double> latitude{};
    std::optional<double> longitude{};

    // Held by the store as shared pointers.
    static constexpr RecordKind kind = RecordKind::plain;

    // The blocks whose town2Code is exactly this text.
    [[nodiscard]] static Filter town2CodeEqualTo(QString code);

    // A page of all blocks of a collection in ascending id order, and the same page as ids only.
    template <std::derived_from<Block1Part> R>
    [[nodiscard]] static QList<std::shared_ptr<R>> anyId(const ReadCollection<R> &blocks, qint64 offset, qint64 limit)
    {
        return blocks.query().offset(offset).limit(limit).findAll();
    }
    template <std::derived_from<Block1Part> R>
    [[nodiscard]] static QList<qint64> idProperty(const ReadCollection<R> &blocks, qint64 offset, qint64 limit)
    {
        return blocks.query().offset(offset).limit(limit).ids();
    }
};

// The record type of one block collection; the five differ only in their collection.
template <Block1Partition P>
struct Block1PartOf final : Block1Part {
    static constexpr Block1Partition partition = P;
};

using Block1Part1 = Block1PartOf<Block1Partition::part1>;
using Block1Part2 = Block1PartOf<Block1Partition::part2>;
using Block1Part3 = Block1PartOf<Block1Partition::part3>;
using Block1Part4 = Block1PartOf<Block1Partition::part4>;
using Block1Part5 = Block1PartOf<Block1Partition::part5>;
// The rows of one page or batch, one list per partition.
using Block1PartLists = std::tuple<QList<std::shared_ptr<Block1Part1>>, QList<std::shared_ptr<Block1Part2>>,
                                   QList<std::shared_ptr<Block1Part3>>, QList<std::shared_ptr<Block1Part4>>,
                                   QList<std::shared_ptr<Block1Part5>>>;

// A block converted for storage: its variant index is its partition.
using Block1PartRecord =
    std::variant<std::shared_ptr<Block1Part1>, std::shared_ptr<Block1Part2>, std::shared_ptr<Block1Part3>,
                 std::shared_ptr<Block1Part4>, std::shared_ptr<Block1Part5>>;

[[nodiscard]] inline Block1Partition partitionOf(const Block1PartRecord &record)
{
    return static_cast<Block1Partition>(record.index());
}

// The collection "Block1Part1" to "Block1Part5". Id: addressCodeId of block1Code, so a code that is
// neither a number nor packable fails the put.
template <Block1Partition P>
const Schema<Block1PartOf<P>> &block1PartSchema();

extern template const Schema<Block1Part1> &block1PartSchema<Block1Partition::part1>();
extern template const Schema<Block1Part2> &block1PartSchema<Block1Partition::part2>();
extern template const Schema<Block1Part3> &block1PartSchema<Block1Partition::part3>();
extern template const Schema<Block1Part4> &block1PartSchema<Block1Partition::part4>();
extern template const Schema<Block1Part5> &block1PartSchema<Block1Partition::part5>();

// Calls fn with the schema of the partition's collection:
//     withBlock1PartSchema(p, [&](const auto &schema) { return txn.collection(schema).deleteAll(ids); });
template <class Fn>
decltype(auto) withBlock1PartSchema(Block1Partition partition, Fn &&fn)
{
    return visitBlock1Partition(
        partition, [&fn](auto tag) -> decltype(auto) { return fn(block1PartSchema<decltype(tag)::value>()); });
}

} // namespace hv
