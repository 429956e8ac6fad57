#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "model/local_db/attachment_dictionary.h"

namespace hv {

// The reference files of cautions, under "Caution" / the caution's id.
class CautionFileDictionary final : public AttachmentDictionary<CautionFileTraits>
{
public:
    // Every stored caution.
    static QCoro::Task<> fetchCautionFiles(ProviderContainer &container,
                                           std::optional<CancellationToken> token = std::nullopt)
    {
        return fullPass(container, std::move(token));
    }
    // The changed cautions; orphans are judged against every stored caution.
    static QCoro::Task<> fetchFilesDiff(QList<std::shared_ptr<Caution>> cautions, ProviderContainer &container,
                                        std::optional<CancellationToken> token = std::nullopt)
    {
        return diffPass(container, std::move(cautions), std::move(token));
    }
    // One file, stored or new, at the path getPath gives for it.
    static QCoro::Task<> fetchDetailFilesDiff(std::shared_ptr<CautionFile> file, QString path,
                                              ProviderContainer &container,
                                              std::optional<CancellationToken> token = std::nullopt)
    {
        return detailPass(std::move(file), std::move(path), container, std::move(token));
    }
};

// The vicinity photos of cautions, in the same folders as the reference files.
class CautionImageDictionary final : public AttachmentDictionary<CautionImageTraits>
{
public:
    static QCoro::Task<> fetchCautionImages(ProviderContainer &container,
                                            std::optional<CancellationToken> token = std::nullopt)
    {
        return fullPass(container, std::move(token));
    }
    static QCoro::Task<> fetchImagesDiff(QList<std::shared_ptr<Caution>> cautions, ProviderContainer &container,
                                         std::optional<CancellationToken> token = std::nullopt)
    {
        return diffPass(container, std::move(cautions), std::move(token));
    }
    static QCoro::Task<> fetchDetailImagesDiff(std::shared_ptr<CautionImage> image, QString path,
                                               ProviderContainer &container,
                                               std::optional<CancellationToken> token = std::nullopt)
    {
        return detailPass(std::move(image), std::move(path), container, std::move(token));
    }
};

} // namespace hv
