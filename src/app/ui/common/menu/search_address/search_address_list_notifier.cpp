/*
 * Turns the records of one address level into display rows with group labels and scroll offsets.
 * The city and town builders map each record to an Entry with its sort key, group key and, for
 * towns, the name that must not repeat; buildList then sorts, groups and counts offsets in one
 * pass for all of them. Blocks take a shorter way: they are sorted by code and get neither labels
 * nor offsets. The functions work on their arguments alone, and the only thing kept between calls
 * is the constant kana table.
 */
#include "ui/common/menu/search_address/search_address_list_notifier.h"

#include <algorithm>

#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include "common/extension/string_extension.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// Whether the character may join the one before it into one grapheme: marks (the combining sound marks
// included), joiners and selectors, surrogates and Hangul jamo.
bool mayExtend(QChar c)
{
    const QChar::Category category = c.category();
    return c.isMark() || c.isSurrogate() || category == QChar::Other_Format || (c >= u'\u1100' && c <= u'\u11FF') ||
           (c >= u'\uAC00' && c <= u'\uD7AF');
}

QString firstGrapheme(const QString &text)
{
    if (text.isEmpty()) {
        return {};
    }
    // A plain character followed by another plain one is a grapheme of its own: the common case, without
    // the boundary finder's set-up.
    if (!mayExtend(text.at(0)) && (text.size() == 1 || !mayExtend(text.at(1)))) {
        return text.left(1);
    }
    // Reached when one of the first two code units may combine. か followed by the combining mark
    // U+3099 gives a boundary at 2, so both units stay together as the first character.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end <= 0 ? text : text.left(end);
}

// One record on its way into a list.
struct Entry {
    QString sortKey;
    QString groupKey;
    // Within a group, the rows of one name are shown once (town1s and town2s).
    std::optional<QString> dedupeName;
    AddressRow row;
};

// Sorts by the key (ties keep the read order), groups by the key in the order the groups first come, and
// fills the labels and index offsets. A group of the key `unindexed` gets no index entry; the group keys in
// `unlabelled` label no row.
AddressList buildList(QList<Entry> entries, const std::optional<QString> &unindexed, const QSet<QString> &unlabelled)
{
    // Has to come before the grouping: the groups hold pointers into `entries`, which must not be
    // reordered or resized afterwards.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.sortKey < b.sortKey; });
    // QHash has no order of its own, so this list remembers in which order the groups first came.
    QList<QString> order;
    QHash<QString, QList<const Entry *>> groups;
    for (const Entry &entry : std::as_const(entries)) {
        auto found = groups.find(entry.groupKey);
        if (found == groups.end()) {
            order.append(entry.groupKey);
            found = groups.insert(entry.groupKey, {});
        }
        found->append(&entry);
    }
    AddressList list;
    for (const QString &key : std::as_const(order)) {
        // An empty optional differs from every key, so passing std::nullopt gives all groups an
        // index entry.
        if (key != unindexed) {
            int &offset = list.indexOffsets[std::size_t(addressIndexHeadOf(key))];
            // Several groups can share a head, and the first one sets its offset. With three rows
            // under あ and two under い, the あ head stays at 0 and a か group after them gets 5 * 54
            // = 270. Names dropped as repeats are not in list.rows, so they do not shift the
            // offsets.
            if (offset == -1) {
                offset = int(list.rows.size()) * kAddressRowHeight;
            }
        }
        // Made anew for each group: a name already shown in one group can still appear in another.
        // Within a group the first entry in sort order is the one kept.
        QSet<QString> names;
        bool first = true;
        for (const Entry *entry : std::as_const(groups[key])) {
            if (entry->dedupeName) {
                if (names.contains(*entry->dedupeName)) {
                    continue;
                }
                names.insert(*entry->dedupeName);
            }
            AddressRow row = entry->row;
            if (first && !unlabelled.contains(key)) {
                row.label = key;
            }
            first = false;
            list.rows.append(std::move(row));
        }
    }
    return list;
}

QString shownRuby(const QString &ruby)
{
    // Ruby with other characters is left out of the row only; the builders still sort or group by
    // the full text.
    return StringExtension::isOnlyHiragana(ruby) ? ruby : QString();
}

QString rubySortKey(const QString &ruby)
{
    // Puts the first character in front, so かい becomes かかい and first characters are compared
    // before the rest. Empty ruby gives an empty key, which sorts ahead of all others.
    return firstGrapheme(ruby) + ruby;
}

} // namespace

int addressIndexHeadOf(QStringView key)
{
    static const QHash<QString, int> fold = [] {
        // A column's position is the number of its head, so this array must keep the order of
        // kAddressIndexHeads. ぎ stands in column 2 and therefore maps to か.
        const std::array<QStringView, kAddressIndexHeads.size()> columns{u"１",
                                                                         u"あいうえお",
                                                                         u"かきくけこがぎぐげご",
                                                                         u"さしすせそざじずぜぞ",
                                                                         u"たちつてとだぢづでど",
                                                                         u"なにぬねの",
                                                                         u"はひふへほばびぶべぼぱぴぷぺぽ",
                                                                         u"まみむめも",
                                                                         u"やゆよ",
                                                                         u"らりるれろ",
                                                                         u"わをん"};
        QHash<QString, int> table;
        for (std::size_t head = 0; head < columns.size(); ++head) {
            for (const QChar kana : columns[head]) {
                table.insert(QString(kana), int(head));
            }
        }
        return table;
    }();
    // A key that is not in the table gets 11 - 1 = 10, the last head.
    return fold.value(key.toString(), int(kAddressIndexHeads.size()) - 1);
}

AddressList buildCityList(const QList<std::shared_ptr<City>> &cities)
{
    QList<Entry> entries;
    entries.reserve(cities.size());
    for (const auto &city : cities) {
        const QString ruby = city->cityNameRuby.value_or(QString());
        // A city without ruby is grouped under its own code, so the code becomes its row's label.
        // Cities pass no name to compare, so two of the same name are both shown.
        const QString key = ruby.isEmpty() ? city->cityCode : firstGrapheme(ruby);
        entries.append(
            {rubySortKey(ruby), key, std::nullopt,
             AddressRow{{}, city->cityCode, city->cityName, shownRuby(ruby), false, city->latitude, city->longitude}});
    }
    return buildList(std::move(entries), std::nullopt, {});
}

AddressList buildTown1List(const QList<std::shared_ptr<Town1>> &town1s)
{
    QList<Entry> entries;
    entries.reserve(town1s.size());
    for (const auto &town : town1s) {
        // Ruby gives both the order and the group here. Town1s whose ruby is empty share one
        // group, which has an empty label.
        entries.append({rubySortKey(town->town1NameRuby), firstGrapheme(town->town1NameRuby), town->town1Name,
                        AddressRow{{},
                                   town->town1Code,
                                   town->town1Name,
                                   shownRuby(town->town1NameRuby),
                                   false,
                                   town->latitude,
                                   town->longitude}});
    }
    return buildList(std::move(entries), std::nullopt, {});
}

AddressList buildTown2List(const QList<std::shared_ptr<Town2>> &town2s)
{
    const QString digits = u"１"_s;
    QList<Entry> entries;
    entries.reserve(town2s.size());
    for (const auto &town : town2s) {
        const QString ruby = town->town2NameRuby.value_or(QString());
        QString key = firstGrapheme(ruby);
        // Full-width １ to ９ share one group, so a ruby starting with ３ comes under the １ head.
        if (key.size() == 1 && key.at(0) >= u'１' && key.at(0) <= u'９') {
            key = digits;
        }
        const QString name = town->town2Name.value_or(QString());
        // Sorted by code, so the groups come in the order of their lowest code. A missing name
        // counts as an empty one, so several unnamed town2s of one group show as a single row.
        entries.append(
            {town->town2Code, key, name,
             AddressRow{{}, town->town2Code, name, shownRuby(ruby), false, town->latitude, town->longitude}});
    }
    // Rows without ruby get no head, and the digit group gets a head but no label.
    AddressList list = buildList(std::move(entries), QString(), {digits});
    // Tests the record, not the row: the name has to be absent, as an empty one does not count.
    // The row stays in the list beside the skip.
    if (town2s.size() == 1 && !town2s.front()->town2Name) {
        const Town2 &only = *town2s.front();
        list.town2Skip = Town2Skip{only.town2Code, only.latitude, only.longitude, only.isValidLatitudeLongitude()};
    }
    return list;
}

AddressList buildBlock1List(const QList<std::shared_ptr<Block1Part>> &blocks, const QString &selectedBlockName)
{
    // The input is const, so a copy is sorted; it shares the records and copies only the pointers.
    QList<std::shared_ptr<Block1Part>> sorted = blocks;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a->block1Code < b->block1Code; });
    AddressList list;
    list.rows.reserve(sorted.size());
    for (const auto &block : std::as_const(sorted)) {
        list.rows.append(AddressRow{{},
                                    block->block1Code,
                                    block->block1Name,
                                    {},
                                    block->block1Name == selectedBlockName,
                                    block->latitude,
                                    block->longitude});
    }
    return list;
}

} // namespace hv
