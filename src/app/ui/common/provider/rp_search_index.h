#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "model/entity/rendezvous_point.h"
#include "model/local_db/local_read_providers.h"
#include "state/provider.h"

namespace hv {

// What the offered lists and the search need of the stored rendezvous points, built once per load on a
// worker so that no choice rescans every point on the UI thread. The search reads the filtered properties
// column by column (texts interned to ordinals, GPS numbers and names laid end to end) rather than from the
// scattered records. Fire-headquarters names are keyed trimmed where the lists need it.
struct RpSearchIndex {
    // A text property as ordinals: each distinct text once, -1 where a point has none.
    struct Interned {
        QHash<QString, int> ordinals;
        std::vector<int> ofPoint;
        void add(const std::optional<QString> &text);
        // The ordinal of the text, -1 when no point carries it.
        [[nodiscard]] int ordinalOf(const QString &text) const { return ordinals.value(text, -1); }
    };
    // A text property laid end to end in one buffer.
    struct Texts {
        QString buffer;
        std::vector<qsizetype> start;
        std::vector<int> length; // -1 where a point has none
        void add(const std::optional<QString> &text);
    };
    static constexpr qint64 kMissing = std::numeric_limits<qint64>::min();

    // Every stored point, in the results column's order (RpSortKey); the columns below follow it. The rows
    // share one count, which keeps the whole reading alive.
    QList<std::shared_ptr<RendezvousPoint>> points;
    Interned bases;
    Interned prefectureNames;
    Interned cityNames;
    Interned fireHeadquarters;
    Texts gpsNumbers;
    Texts names;
    std::vector<qint64> types;    // kMissing where a point has none
    std::vector<qint64> statuses; // kMissing where a point has none
    QHash<QString, QSet<QString>> prefectureCodesOfBase;
    // Keyed by cityKey(prefecture code, trimmed fire headquarters, base), any of which may be left open.
    QHash<QString, QSet<QString>> cityCodesOf;
    // Trimmed name → the spellings stored for it, in first-seen order.
    QHash<QString, QStringList> fireHeadquartersSpellings;
    [[nodiscard]] static std::shared_ptr<const RpSearchIndex> of(const QList<std::shared_ptr<RendezvousPoint>> &points);
    // nullopt leaves a part open.
    [[nodiscard]] static QString cityKey(const std::optional<QString> &prefectureCode,
                                         const std::optional<QString> &fireHeadquarters,
                                         const std::optional<QString> &base);
};

namespace rp_search_detail {
QCoro::Task<std::shared_ptr<const RpSearchIndex>> buildIndex(Ref ref);
// The built index, or an empty one while the first is built; watched, and only read.
std::shared_ptr<const RpSearchIndex> watchIndex(const Ref &ref);
std::shared_ptr<const RpSearchIndex> readIndex(const Ref &ref);
} // namespace rp_search_detail

// The index of the stored rendezvous points, for the whole run: it holds every point (what the form's offered
// lists start from) and answers the searches. Loading until the points are first read; built again on a
// worker for every new reading, the last index staying meanwhile.
inline constexpr FutureProvider<std::shared_ptr<const RpSearchIndex>> _rpSearchIndexProvider{
    &rp_search_detail::buildIndex};

} // namespace hv
