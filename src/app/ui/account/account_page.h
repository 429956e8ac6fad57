#pragma once

#include <QWidget>

namespace hv {

class ProviderContainer;

// The accounts of the company (アカウント管理). For now the management frame around an empty body.
class AccountPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountPage)

public:
    explicit AccountPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~AccountPage() override;
};

} // namespace hv
