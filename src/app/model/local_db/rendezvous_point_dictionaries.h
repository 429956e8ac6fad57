#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/local_db/attachment_dictionary.h"

namespace hv {

// The reference files of rendezvous points, under "RP" / the point's folder key. A point whose names change takes
// its files along; a moved file is fetched again from the URL stored with it.
class RendezvousPointFileDictionary final : public AttachmentDictionary<RendezvousPointFileTraits>
{
public:
    // Every stored rendezvous point.
    static QCoro::Task<> fetchRendezvousPointFiles(ProviderContainer &container,
                                                   std::optional<CancellationToken> token = std::nullopt)
    {
        return fullPass(container, std::move(token));
    }
    // The changed points; orphans are judged against every stored point.
    static QCoro::Task<> fetchFilesDiff(ProviderContainer &container,
                                        QList<std::shared_ptr<RendezvousPoint>> rendezvousPoints,
                                        std::optional<CancellationToken> token = std::nullopt)
    {
        return diffPass(container, std::move(rendezvousPoints), std::move(token));
    }
    // One file, stored or new, at the path getPath gives for it.
    static QCoro::Task<> fetchDetailFilesDiff(std::shared_ptr<RendezvousPointFile> file, QString path,
                                              ProviderContainer &container,
                                              std::optional<CancellationToken> token = std::nullopt)
    {
        return detailPass(std::move(file), std::move(path), container, std::move(token));
    }
};

// The vicinity photos of rendezvous points, in the same folders as the reference files. A moved photo is fetched
// from the URL the point lists now.
class RendezvousPointImageDictionary final : public AttachmentDictionary<RendezvousPointImageTraits>
{
public:
    static QCoro::Task<> fetchRendezvousPointImages(ProviderContainer &container,
                                                    std::optional<CancellationToken> token = std::nullopt)
    {
        return fullPass(container, std::move(token));
    }
    static QCoro::Task<> fetchImagesDiff(ProviderContainer &container,
                                         QList<std::shared_ptr<RendezvousPoint>> rendezvousPoints,
                                         std::optional<CancellationToken> token = std::nullopt)
    {
        return diffPass(container, std::move(rendezvousPoints), std::move(token));
    }
    static QCoro::Task<> fetchDetailImagesDiff(std::shared_ptr<RendezvousPointImage> image, QString path,
                                               ProviderContainer &container,
                                               std::optional<CancellationToken> token = std::nullopt)
    {
        return detailPass(std::move(image), std::move(path), container, std::move(token));
    }
};

} // namespace hv
