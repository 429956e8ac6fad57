#pragma once

#include <QWidget>

namespace hv {

class ProviderContainer;

// The account attributes of the company (アカウント属性管理). For now the management frame around an empty body.
class AccountAttributePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountAttributePage)

public:
    explicit AccountAttributePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~AccountAttributePage() override;
};

} // namespace hv
