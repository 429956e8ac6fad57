/*
 * Builds the short base copies a group is stored with, and the label text for its two kind flags.
 * The two public label functions share one helper and differ only in the separator they pass.
 */
#include "model/entity/location_group.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace hv {

namespace {

QString groupTypeText(const LocationGroup &group, QStringView separator)
{
    const bool display = group.isRendezvousPointDisplayGroup.value_or(false);
    const bool management = group.isCsManagementGroup.value_or(false);
    // The case with both flags comes first; after it, a set flag is known to stand alone.
    if (display && management) {
        return u"RP情報利用拠点"_s + separator + u"CS管理拠点"_s;
    }
    if (display) {
        return u"RP情報利用拠点"_s;
    }
    if (management) {
        return u"CS管理拠点"_s;
    }
    return {};
}

} // namespace

void LocationGroup::setEmbeddedLocation()
{
    if (!locations) {
        embeddedLocation.reset();
        return;
    }
    QList<EmbeddedLocation> copies;
    copies.reserve(locations->size());
    for (const std::shared_ptr<Location> &location : *locations) {
        if (!location) {
            // A null entry still adds a copy, with its four fields null, so position 2 here stays
            // position 2 in `locations`.
            copies.append(EmbeddedLocation{});
            continue;
        }
        copies.append(EmbeddedLocation{.locationId = location->locationId,
                                       .locationName = location->locationName,
                                       .prefectureCode = location->prefectureCode,
                                       .prefectureName = location->prefectureName});
    }
    // Replaces the old list whole, so a second run adds no duplicates.
    embeddedLocation = ConstList<EmbeddedLocation>(std::move(copies));
}

QString groupTypeDisplayName(const LocationGroup &group)
{
    return groupTypeText(group, u"/");
}

QString groupTypeDisplayNameForMultiLine(const LocationGroup &group)
{
    return groupTypeText(group, u"/\n");
}

} // namespace hv
