/*
 * Turns the state of the search form into a query and answers it over the index's columns.
 * buildRpSearchQuery writes each condition twice, as a plain field and as a term of the compiled
 * Filter, so a change to one must be made to the other. answer reads only the fields: chosen texts
 * become flags per ordinal, and the two free-text patterns are scanned last. Ordinals are looked
 * up at answering, but the fire-headquarters spellings are fixed at building.
 */
#include "ui/common/provider/rp_search_query.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "common/constant/rendezvous_point_type.h"

using namespace Qt::StringLiterals;

namespace hv {

// With "*12*" on "3124" the first star is noted at position 0; the 3 fails against the 1, so the
// star takes it and matching resumes at position 1, where 1 and 2 fit and the last star takes the
// 4.
bool globMatches(QStringView pattern, QStringView text)
{
    // Iterative matching with one backtrack point, the last "*"; "?" takes one code point.
    const auto step = [](QStringView s, qsizetype i) {
        return (i + 1 < s.size() && s.at(i).isHighSurrogate() && s.at(i + 1).isLowSurrogate()) ? 2 : 1;
    };
    qsizetype p = 0;
    qsizetype t = 0;
    qsizetype starP = -1;
    qsizetype starT = 0;
    while (t < text.size()) {
        // Tested before the equal-character case, so a * in the text cannot use up a star of the
        // pattern. The star takes nothing at first.
        if (p < pattern.size() && pattern.at(p) == u'*') {
            starP = ++p;
            starT = t;
        } else if (p < pattern.size() && pattern.at(p) == u'?') {
            t += step(text, t);
            ++p;
        } else if (p < pattern.size() && pattern.at(p) == text.at(t)) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            // The star takes one more code point and the pattern after it starts over. Whole code
            // points keep a later ? from starting inside a surrogate pair.
            starT += step(text, starT);
            t = starT;
            p = starP;
        } else {
            return false;
        }
    }
    // The text is used up: stars left over can stand for nothing, while any other character left
    // means no match.
    while (p < pattern.size() && pattern.at(p) == u'*') {
        ++p;
    }
    return p == pattern.size();
}

namespace {

// Which points of a text column may match, by ordinal shifted by one: entry 0 stands for the points without the
// text. Read without a branch per point: which condition fails is as good as random.
class Accepted final
{
public:
    // Every point, the ones without the text included.
    explicit Accepted(const RpSearchIndex::Interned &column)
        : _flags(static_cast<std::size_t>(column.ordinals.size()) + 1, 1)
    {}
    // The points that carry one of the texts.
    Accepted(const RpSearchIndex::Interned &column, const QStringList &texts)
        : _flags(static_cast<std::size_t>(column.ordinals.size()) + 1, 0)
    {
        // A text that no point carries sets no flag. Entry 0 stays 0, so points without the text
        // drop out.
        for (const QString &text : texts) {
            if (const int ordinal = column.ordinalOf(text); ordinal >= 0) {
                _flags[static_cast<std::size_t>(ordinal) + 1] = 1;
            }
        }
    }
    // The texts' points when any is given, else every point.
    static Accepted ofGiven(const RpSearchIndex::Interned &column, const QString &text)
    {
        return text.isEmpty() ? Accepted(column) : Accepted(column, {text});
    }

    // Both must come from the same column, as the flags are paired by ordinal and the length is
    // taken from this one.
    void keepOnly(const Accepted &other)
    {
        for (std::size_t i = 0; i < _flags.size(); ++i) {
            _flags[i] &= other._flags[i];
        }
    }
    [[nodiscard]] bool none() const { return std::find(_flags.begin(), _flags.end(), 1) == _flags.end(); }
    // The flags, read at a point's ordinal + 1.
    [[nodiscard]] const char *byOrdinal() const { return _flags.data() + 1; }

private:
    // Ordinal n has entry n + 1: three texts make four entries, and byOrdinal()[-1] is entry 0.
    // That pointer lasts only as long as this object.
    std::vector<char> _flags;
};

// A "*fragment*" condition as the store's GLOB reads it; a fragment without wildcards is a plain search.
class Fragment final
{
public:
    explicit Fragment(const QString &pattern) : _pattern(pattern)
    {
        // For "*12*" this is "12"; the length is held at 0 for the empty pattern. The view points
        // into _pattern, not the argument, so it stays valid as long as the member does.
        const QStringView literal = QStringView(_pattern).mid(1, std::max<qsizetype>(0, _pattern.size() - 2));
        _isLiteral = pattern.size() >= 2 && !literal.contains(u'*') && !literal.contains(u'?');
        _literal = std::u16string_view(literal.utf16(), static_cast<std::size_t>(literal.size()));
    }

    // A missing text matches nothing.
    bool matches(const RpSearchIndex::Texts &texts, std::size_t i) const
    {
        const int length = texts.length[i];
        if (length < 0) {
            return false;
        }
        // The texts are a few characters long: a plain scan beats the set-up of QStringView::contains.
        const std::u16string_view text(QStringView(texts.buffer).utf16() + texts.start[i],
                                       static_cast<std::size_t>(length));
        return _isLiteral ? text.find(_literal) != std::u16string_view::npos
                          : globMatches(_pattern, QStringView(text.data(), text.size()));
    }

private:
    QString _pattern;
    std::u16string_view _literal;
    bool _isLiteral = false;
};

} // namespace

QList<std::shared_ptr<RendezvousPoint>> RpSearchQuery::answer(const RpSearchIndex &index) const
{
    // Both base conditions must hold: with A and B offered and B chosen only B stays, and a chosen
    // base that is not offered leaves none.
    Accepted bases(index.bases, locationNames);
    bases.keepOnly(Accepted::ofGiven(index.bases, locationName));
    const Accepted prefectures = Accepted::ofGiven(index.prefectureNames, prefectureName);
    const Accepted cities = Accepted::ofGiven(index.cityNames, cityName);
    const Accepted headquarters = fireHeadquarters.isEmpty() ? Accepted(index.fireHeadquarters)
                                                             : Accepted(index.fireHeadquarters, fireHeadquarters);
    if (bases.none() || prefectures.none() || cities.none() || headquarters.none()) {
        return {};
    }
    const Fragment gps(gpsNumberPattern);
    const Fragment name(namePattern);

    // The columns' arrays once, not through the vectors' checked access per point.
    const std::size_t count = index.bases.ofPoint.size();
    const int *base = index.bases.ofPoint.data();
    const int *prefecture = index.prefectureNames.ofPoint.data();
    const int *city = index.cityNames.ofPoint.data();
    const int *fireHeadquarter = index.fireHeadquarters.ofPoint.data();
    const qint64 *types = index.types.data();
    const qint64 *statuses = index.statuses.data();
    const char *baseFits = bases.byOrdinal();
    const char *prefectureFits = prefectures.byOrdinal();
    const char *cityFits = cities.byOrdinal();
    const char *headquartersFits = headquarters.byOrdinal();
    const bool anyType = !type;
    const qint64 wantedType = type.value_or(0);
    // The rows first, then the list at its size: no regrowth of a list of tens of thousands.
    std::vector<qsizetype> rows;
    for (std::size_t i = 0; i < count; ++i) {
        // A point without the text has ordinal -1 and reads the entry before ordinal 0, which is 1
        // only where the column has no condition.
        const char columnsFit = baseFits[base[i]] & prefectureFits[prefecture[i]] & cityFits[city[i]] &
                                headquartersFits[fireHeadquarter[i]];
        // With onlyEnabled just status 0 passes; otherwise everything but 2 does, a missing status
        // included.
        const bool statusFits = onlyEnabled ? statuses[i] == 0 : statuses[i] != 2;
        const bool valuesFit = (anyType | (types[i] == wantedType)) & statusFits;
        // The patterns come last because they scan text. An empty one must be skipped, not asked:
        // Fragment rejects points without the text, and those stay when there is no condition.
        if (!(columnsFit != 0 && valuesFit) || (!gpsNumberPattern.isEmpty() && !gps.matches(index.gpsNumbers, i)) ||
            (!namePattern.isEmpty() && !name.matches(index.names, i))) {
            continue;
        }
        rows.push_back(static_cast<qsizetype>(i));
    }
    QList<std::shared_ptr<RendezvousPoint>> found;
    found.reserve(static_cast<qsizetype>(rows.size()));
    for (const qsizetype row : rows) {
        found.append(index.points.at(row));
    }
    return found;
}

std::shared_ptr<const RpSearchQuery> buildRpSearchQuery(const RpSearchConditionState &state,
                                                        const QStringList &offeredBases, const RpSearchIndex &index)
{
    auto query = std::make_shared<RpSearchQuery>();
    QList<Filter> conditions;
    // With no base offered the search asks for the empty name; dropping the condition would let
    // the points of every base through.
    query->locationNames = offeredBases.isEmpty() ? QStringList{QString()} : offeredBases;
    if (offeredBases.isEmpty()) {
        conditions.append(Filter::eq(u"locationName"_s, QString()));
    } else {
        conditions.append(
            Filter::anyOf(u"locationName"_s, QList<FilterValue>(offeredBases.cbegin(), offeredBases.cend())));
    }
    if (!state.rpLocationNameState.isEmpty()) {
        query->locationName = state.rpLocationNameState;
        conditions.append(Filter::eq(u"locationName"_s, query->locationName));
    }
    if (!state.rpPrefectureNameState.isEmpty()) {
        query->prefectureName = state.rpPrefectureNameState;
        conditions.append(Filter::eq(u"prefectureName"_s, query->prefectureName));
    }
    if (!state.rpFireHeadquartersNameState.isEmpty()) {
        const QString chosen = state.rpFireHeadquartersNameState;
        QStringList spellings{chosen};
        // The chosen text is already in the list, so an index that knows no spelling still leaves
        // a condition. With "North" chosen and "North" and "North " stored, the first is skipped
        // and the second added.
        for (const QString &stored : index.fireHeadquartersSpellings.value(chosen.trimmed())) {
            if (!spellings.contains(stored)) {
                spellings.append(stored);
            }
        }
        query->fireHeadquarters = spellings;
        conditions.append(
            Filter::anyOf(u"fireHeadquarters"_s, QList<FilterValue>(spellings.cbegin(), spellings.cend())));
    }
    if (!state.rpCityNameState.isEmpty()) {
        query->cityName = state.rpCityNameState;
        conditions.append(Filter::eq(u"cityName"_s, query->cityName));
    }
    if (!state.rpGpsNumberControllerState.isEmpty()) {
        // The outer stars find the entry anywhere in the number, and Fragment counts on them when
        // it cuts off the first and last character.
        query->gpsNumberPattern = u'*' + state.rpGpsNumberControllerState + u'*';
        conditions.append(Filter::wildcard(u"gpsNumber"_s, query->gpsNumberPattern));
    }
    if (!state.rpNameControllerState.isEmpty()) {
        query->namePattern = u'*' + state.rpNameControllerState + u'*';
        conditions.append(Filter::wildcard(u"rendezvousPointName"_s, query->namePattern));
    }
    if (const RendezvousPointType type = rendezvousPointTypeFromName(state.rpTypeState);
        type != RendezvousPointType::none) {
        query->type = value(type);
        conditions.append(Filter::eq(u"rendezvousPointType"_s, *query->type));
    }
    query->onlyEnabled = state.rpStatus;
    conditions.append(state.rpStatus ? Filter::eq(u"rendezvousPointStatus"_s, qint64{0})
                                     : Filter::negate(Filter::eq(u"rendezvousPointStatus"_s, qint64{2})));
    query->filter = std::make_shared<const Filter>(Filter::allOf(std::move(conditions)));
    return query;
}

} // namespace hv
