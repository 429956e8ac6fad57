#pragma once

#include <functional>

#include <QWidget>

namespace hv {

class ProviderContainer;

// The rendezvous-point search form of the search panel's first tab. For now an empty panel that keeps the
// callback its "リセット" runs before the form is reset.
class RpSearchCondition final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RpSearchCondition)

public:
    RpSearchCondition(ProviderContainer &container, std::function<void()> onTapResetButton, QWidget *parent = nullptr);
    ~RpSearchCondition() override;

    [[nodiscard]] const std::function<void()> &onTapResetButton() const { return _onTapResetButton; }

private:
    std::function<void()> _onTapResetButton;
};

[[nodiscard]] QWidget *rpSearchCondition(ProviderContainer &container, std::function<void()> onTapResetButton);

} // namespace hv
