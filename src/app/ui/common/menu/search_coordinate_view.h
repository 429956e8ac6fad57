#pragma once

#include <QWidget>

namespace hv {

class ProviderContainer;

// The search panel's "座標検索" tab. For now an empty panel.
class SearchCoordinateView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchCoordinateView)

public:
    explicit SearchCoordinateView(ProviderContainer &container, QWidget *parent = nullptr);
    ~SearchCoordinateView() override;
};

} // namespace hv
