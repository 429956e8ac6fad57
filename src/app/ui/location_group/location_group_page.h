#pragma once

#include <QWidget>

namespace hv {

class ProviderContainer;

// The location groups of the company (拠点グループ管理). For now the management frame around an empty body.
class LocationGroupPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationGroupPage)

public:
    explicit LocationGroupPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~LocationGroupPage() override;
};

} // namespace hv
