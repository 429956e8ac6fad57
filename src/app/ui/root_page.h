#pragma once

#include <QWidget>
#include <memory>

namespace hv {

class Navigator;
class ProviderContainer;
class SystemClock;

// The application's root view inside the host window: it holds the run's provider container and the
// window's navigator, whose first route is the login screen.
class RootPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RootPage)

public:
    explicit RootPage(QWidget *parent = nullptr);
    // The routes go first: their widgets still use the container while they close.
    ~RootPage() override;

    ProviderContainer &container() const { return *_container; }
    Navigator &navigator() const { return *_navigator; }

private:
    std::unique_ptr<SystemClock> _clock;
    std::unique_ptr<ProviderContainer> _container;
    Navigator *_navigator;
};

} // namespace hv
