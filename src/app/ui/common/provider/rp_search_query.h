#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "model/entity/rendezvous_point.h"
#include "ui/common/menu/rp_search/rp_search_condition_notifier.h"
#include "ui/common/provider/rp_search_index.h"

namespace hv {

// A search the results read: the compiled condition, and the same condition answered over the index.
struct RpSearchQuery {
    RendezvousPointFilter filter;
    QStringList locationNames; // never empty: the offered bases, or the empty name
    QString locationName;
    QString prefectureName;
    QStringList fireHeadquarters; // every stored spelling of the chosen name
    QString cityName;
    QString gpsNumberPattern; // empty: no condition
    QString namePattern;
    std::optional<qint64> type;
    bool onlyEnabled = true;

    // The points of the index that match, in the index's order (the results column's): the points the compiled
    // filter finds in the store, sorted.
    [[nodiscard]] QList<std::shared_ptr<RendezvousPoint>> answer(const RpSearchIndex &index) const;
};

// The search of the form's state over the offered bases; the fire headquarters matches every stored
// spelling that trims to the chosen name.
[[nodiscard]] std::shared_ptr<const RpSearchQuery>
buildRpSearchQuery(const RpSearchConditionState &state, const QStringList &offeredBases, const RpSearchIndex &index);

// Whether the text matches a pattern of "*" (any run) and "?" (any one character), as the store's GLOB does.
[[nodiscard]] bool globMatches(QStringView pattern, QStringView text);

} // namespace hv
