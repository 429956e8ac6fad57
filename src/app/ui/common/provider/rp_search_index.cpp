#include "ui/common/provider/rp_search_index.h"

#include <utility>

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "platform/release_on_worker.h"
#include "ui/common/menu/rp_search/rp_search_result_notifier.h"

namespace hv {

namespace {

// Separates the parts of a city key; the open part is a character no stored name holds.
constexpr QChar kKeySeparator{0x1F};
constexpr QChar kOpenPart{0x1E};

} // namespace

void RpSearchIndex::Interned::add(const std::optional<QString> &text)
{
    if (!text) {
        ofPoint.push_back(-1);
        return;
    }
    auto found = ordinals.find(*text);
    if (found == ordinals.end()) {
        found = ordinals.insert(*text, static_cast<int>(ordinals.size()));
    }
    ofPoint.push_back(*found);
}

void RpSearchIndex::Texts::add(const std::optional<QString> &text)
{
    start.push_back(buffer.size());
    length.push_back(text ? static_cast<int>(text->size()) : -1);
    if (text) {
        buffer.append(*text);
    }
}

std::shared_ptr<const RpSearchIndex> RpSearchIndex::of(const QList<std::shared_ptr<RendezvousPoint>> &points)
{
    // Freed off the UI thread, where the provider or a screen's results let go of the last share: for 200,000
    // points its columns and rows take hundreds of milliseconds to free.
    auto index = makeSharedFreedOnWorker<RpSearchIndex>();
    // In the column's order, so that a search yields its rows sorted and no sort runs on the UI thread. Every
    // row shares the count of one owner, this reading: a search copies up to every row, and the counts of the
    // points' own blocks, scattered over the heap, would each cost a cache miss.
    const std::shared_ptr<const QList<std::shared_ptr<RendezvousPoint>>> reading =
        makeSharedFreedOnWorker<const QList<std::shared_ptr<RendezvousPoint>>>(sortedByRpSortKey(points));
    index->points.reserve(reading->size());
    for (const auto &point : *reading) {
        index->points.append(std::shared_ptr<RendezvousPoint>(reading, point.get()));
    }
    for (const auto &point : std::as_const(index->points)) {
        const std::optional<QString> &base = point->locationName;
        index->bases.add(base);
        index->prefectureNames.add(point->prefectureName);
        index->cityNames.add(point->cityName);
        index->fireHeadquarters.add(point->fireHeadquarters);
        index->gpsNumbers.add(point->gpsNumber);
        index->names.add(point->rendezvousPointName);
        index->types.push_back(point->rendezvousPointType.value_or(kMissing));
        index->statuses.push_back(point->rendezvousPointStatus.value_or(kMissing));
        if (base && point->prefectureCode) {
            index->prefectureCodesOfBase[*base].insert(*point->prefectureCode);
        }

        const std::optional<QString> trimmed =
            point->fireHeadquarters ? std::optional<QString>(point->fireHeadquarters->trimmed()) : std::nullopt;
        if (trimmed && !trimmed->isEmpty()) {
            QStringList &spellings = index->fireHeadquartersSpellings[*trimmed];
            if (!spellings.contains(*point->fireHeadquarters)) {
                spellings.append(*point->fireHeadquarters);
            }
        }
        if (!point->cityCode) {
            continue;
        }
        // Every combination of the three parts, each given or left open, so a lookup is one hash.
        for (int open = 0; open < 8; ++open) {
            const std::optional<QString> prefecture = (open & 1) ? std::nullopt : point->prefectureCode;
            const std::optional<QString> headquarters = (open & 2) ? std::nullopt : trimmed;
            const std::optional<QString> location = (open & 4) ? std::nullopt : base;
            if ((!(open & 1) && !prefecture) || (!(open & 2) && !headquarters) || (!(open & 4) && !location)) {
                continue;
            }
            index->cityCodesOf[cityKey(prefecture, headquarters, location)].insert(*point->cityCode);
        }
    }
    return index;
}

QString RpSearchIndex::cityKey(const std::optional<QString> &prefectureCode,
                               const std::optional<QString> &fireHeadquarters, const std::optional<QString> &base)
{
    const auto part = [](const std::optional<QString> &value) { return value ? *value : QString(kOpenPart); };
    return part(prefectureCode) + kKeySeparator + part(fireHeadquarters) + kKeySeparator + part(base);
}

namespace rp_search_detail {

QCoro::Task<std::shared_ptr<const RpSearchIndex>> buildIndex(Ref ref)
{
    // Once the points are read, and again for every new reading of them (a database update); meanwhile the
    // last index stays.
    QList<std::shared_ptr<RendezvousPoint>> points = co_await ref.future(rendezvousPointProvider);
    co_return co_await QtConcurrent::run(&RpSearchIndex::of, std::move(points));
}

namespace {

std::shared_ptr<const RpSearchIndex> indexOr(const AsyncValue<std::shared_ptr<const RpSearchIndex>> &value)
{
    if (value.value() && *value.value()) {
        return *value.value();
    }
    return std::make_shared<const RpSearchIndex>();
}

} // namespace

std::shared_ptr<const RpSearchIndex> watchIndex(const Ref &ref)
{
    return indexOr(ref.watch(_rpSearchIndexProvider));
}

std::shared_ptr<const RpSearchIndex> readIndex(const Ref &ref)
{
    return indexOr(ref.read(_rpSearchIndexProvider));
}

} // namespace rp_search_detail

} // namespace hv
