#pragma once

#include <QWidget>

namespace hv {

class ProviderContainer;

// The main map screen. For now an empty page; after its first frame it ends the session when the local
// database has never been filled, since nothing could be shown offline.
class MapPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MapPage)

public:
    explicit MapPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~MapPage() override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void checkLocalDb();

    ProviderContainer &_container;
    bool _checked = false;
};

} // namespace hv
