#pragma once

#include <QStringList>
#include <QWidget>

#include "ui/common/kit/async_value_binding.h"

class QComboBox;
class QStackedLayout;

namespace hv {

// One search condition's dropdown in the kit's look, over the list it offers: a centred spinner while the list
// loads, nothing after a failure (with the binding's one retry dialog), else the box. Only the user's picks are
// told (activated), never a refill.
class ConditionDropdown final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConditionDropdown)

public:
    ConditionDropdown(const QString &objectName, int width, QWidget *parent = nullptr);
    ~ConditionDropdown() override;

    // Binds the list's provider; the owner fills the box from onData through setItems.
    [[nodiscard]] AsyncValueBinding *binding() const { return _binding; }
    // Follows the binding's pages only while `follows` holds (a box whose list is not the bound one ignores them).
    void followBinding(bool follows);

    // Refills the box (server texts as plain item texts) and shows `current` (-1: nothing).
    void setItems(const QStringList &texts, int current);
    void setUsable(bool usable);
    [[nodiscard]] QComboBox *box() const { return _box; }

signals:
    void picked(int index);

private:
    void showPage(AsyncValueBinding::Shown shown);

    QStackedLayout *_area;
    QWidget *_loading;
    QComboBox *_box;
    QWidget *_empty;
    AsyncValueBinding *_binding;
    AsyncValueBinding::Shown _shown = AsyncValueBinding::Shown::content;
    bool _follows = true;
};

} // namespace hv
