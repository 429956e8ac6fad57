#pragma once

#include <QWidget>

namespace hv {

class ProviderContainer;

// The search panel's "住所検索" tab. For now an empty panel.
class SearchAddressView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchAddressView)

public:
    explicit SearchAddressView(ProviderContainer &container, QWidget *parent = nullptr);
    ~SearchAddressView() override;
};

} // namespace hv
