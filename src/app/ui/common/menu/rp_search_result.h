#pragma once

#include <functional>

#include <QWidget>

namespace hv {

class ProviderContainer;

// A chosen result: its latitude, longitude and rendezvous-point id.
using RendezvousPointResultTap = std::function<void(double latitude, double longitude, qint64 rendezvousPointId)>;

// The results column beside the search panel, 552 px wide. For now an empty column that keeps the callback
// a chosen result runs.
class RpSearchResult final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RpSearchResult)

public:
    RpSearchResult(ProviderContainer &container, RendezvousPointResultTap onTapRendezvousPointResult,
                   QWidget *parent = nullptr);
    ~RpSearchResult() override;

    [[nodiscard]] const RendezvousPointResultTap &onTapRendezvousPointResult() const { return _onTap; }

private:
    RendezvousPointResultTap _onTap;
};

[[nodiscard]] QWidget *rpSearchResult(ProviderContainer &container,
                                      RendezvousPointResultTap onTapRendezvousPointResult);

} // namespace hv
