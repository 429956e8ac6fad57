#pragma once

#include <memory>

#include <QWidget>

namespace hv {

class ProviderContainer;
struct User;

// The rendezvous-point management screen of the signed-in user (RP管理). For now the management frame
// around an empty body.
class RendezvousPointPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RendezvousPointPage)

public:
    RendezvousPointPage(ProviderContainer &container, std::shared_ptr<User> user, QWidget *parent = nullptr);
    ~RendezvousPointPage() override;

    [[nodiscard]] const std::shared_ptr<User> &user() const { return _user; }

private:
    std::shared_ptr<User> _user;
};

} // namespace hv
