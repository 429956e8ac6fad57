#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QStringView>

#include "model/entity/block1_part.h"
#include "model/entity/city.h"
#include "model/entity/town1.h"
#include "model/entity/town2.h"

// What the address search's list shows, built from the records of one level: the rows, their grouping and
// the index bar's offsets. Pure; the walk (search_address_notifier.h) reads its levels through these.
namespace hv {

// The height of every address row; the index offsets count in it, so an offset is a scroll position.
inline constexpr int kAddressRowHeight = 54;

// The heads of the index bar, in their order.
inline constexpr std::array<QStringView, 11> kAddressIndexHeads{u"１", u"あ", u"か", u"さ", u"た", u"な",
                                                                u"は", u"ま", u"や", u"ら", u"わ"};

// Per head, the scroll offset of its first row, or -1 when no row comes under it.
using AddressIndexOffsets = std::array<int, kAddressIndexHeads.size()>;
inline constexpr AddressIndexOffsets kNoAddressIndex{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// The position in kAddressIndexHeads of a group key: the kana of its column of the syllabary, voiced ones
// included; anything else (small kana, katakana, kanji, other digits, a city code, the empty key) is "わ".
[[nodiscard]] int addressIndexHeadOf(QStringView key);

// One shown row of an address list, with what a tap on it needs.
struct AddressRow {
    QString label;
    QString code;
    QString name;
    QString ruby;
    bool selected = false;
    std::optional<double> latitude;
    std::optional<double> longitude;

    bool operator==(const AddressRow &) const = default;
};

// The only town2 of a town1, when it has no name: the list is passed over.
struct Town2Skip {
    QString town2Code;
    std::optional<double> latitude;
    std::optional<double> longitude;
    bool validLatitudeLongitude = false;

    bool operator==(const Town2Skip &) const = default;
};

// A built address list: its rows in display order, the index offsets, and for a town2 list the skip.
struct AddressList {
    QList<AddressRow> rows;
    AddressIndexOffsets indexOffsets = kNoAddressIndex;
    std::optional<Town2Skip> town2Skip;

    bool operator==(const AddressList &) const = default;
};

// The lists as shown: sorted by ruby (cities, town1s) or code (town2s, blocks), grouped by the first
// character of the ruby, town1s and town2s shown once per name within a group, the group key as the label
// of a group's first row.
[[nodiscard]] AddressList buildCityList(const QList<std::shared_ptr<City>> &cities);
[[nodiscard]] AddressList buildTown1List(const QList<std::shared_ptr<Town1>> &town1s);
[[nodiscard]] AddressList buildTown2List(const QList<std::shared_ptr<Town2>> &town2s);
[[nodiscard]] AddressList buildBlock1List(const QList<std::shared_ptr<Block1Part>> &blocks,
                                          const QString &selectedBlockName);

} // namespace hv
