#pragma once

#include <QWidget>

namespace hv {

// The application's root view inside the host window; later screens are routed inside it.
class RootPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RootPage)

public:
    explicit RootPage(QWidget *parent = nullptr);
    ~RootPage() override;
};

} // namespace hv
