#pragma once

#include <memory>

#include <QWidget>

namespace hv {

class ConnectivitySource;
class Directories;
class FilePicker;
class KivoNureAppState;
class Navigator;
class ProviderContainer;
class SystemClock;

// The application's root view inside the host window: it holds the run's provider container, the root
// state and the window's navigator, whose first route is the home router.
class RootPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RootPage)

public:
    // Without a file picker the system's file dialog is used.
    RootPage(std::shared_ptr<const Directories> directories, std::unique_ptr<ConnectivitySource> connectivity,
             std::shared_ptr<FilePicker> filePicker = nullptr, QWidget *parent = nullptr);
    // The routes go first: their widgets still use the container while they close.
    ~RootPage() override;

    ProviderContainer &container() const { return *_container; }
    Navigator &navigator() const { return *_navigator; }
    KivoNureAppState &state() const { return *_state; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<SystemClock> _clock;
    std::unique_ptr<ProviderContainer> _container;
    std::unique_ptr<KivoNureAppState> _state;
    Navigator *_navigator;
};

} // namespace hv
