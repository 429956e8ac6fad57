#pragma once

#include <optional>

#include <QWidget>

namespace hv {

// The heading of a delete confirmation: the title, the description and, only when given, a red warning.
class DeletePageTitleDescription final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeletePageTitleDescription)

public:
    DeletePageTitleDescription(const QString &title, const QString &description,
                               const std::optional<QString> &warning = std::nullopt, QWidget *parent = nullptr);
    ~DeletePageTitleDescription() override;
};

} // namespace hv
