#pragma once

#include <QWidget>

namespace hv {

class ProviderContainer;

// The base list of the company (拠点管理). For now the management frame around an empty body.
class LocationPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationPage)

public:
    explicit LocationPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~LocationPage() override;
};

} // namespace hv
