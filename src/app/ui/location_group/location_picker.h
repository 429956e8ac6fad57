#pragma once

#include <memory>

#include <QList>
#include <QWidget>

#include "model/entity/location.h"
#include "state/async_value.h"
#include "state/provider_element.h"

class QComboBox;
class QStackedLayout;

namespace hv {

class AsyncValueBinding;
class ProviderContainer;

// The base box of the group form. It never shows a value: it offers every base of the shared base list
// that is not chosen yet, and a pick is handed on and the box goes back to its hint. A spinner stands in
// while the list loads; after a failure the place stays empty and the retry dialog opens once.
class LocationPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationPicker)

public:
    // `dismissableError`: whether a click beside the retry dialog closes it.
    LocationPicker(ProviderContainer &container, bool dismissableError, QWidget *parent = nullptr);
    ~LocationPicker() override;

    // What is chosen already, and whether more may be chosen.
    void setChosen(const QList<std::shared_ptr<Location>> &chosen, bool enabled);
    [[nodiscard]] QComboBox *box() const { return _box; }
    // The bases the box offers, in its order.
    [[nodiscard]] const QList<std::shared_ptr<Location>> &offered() const { return _offered; }

signals:
    void picked(const std::shared_ptr<Location> &location);

private:
    void show(const QList<std::shared_ptr<Location>> &all);
    void refill();

    ProviderContainer &_container;
    QStackedLayout *_area;
    QComboBox *_box;
    QWidget *_loading;
    QWidget *_empty;
    QList<std::shared_ptr<Location>> _all;
    QList<std::shared_ptr<Location>> _chosen;
    QList<std::shared_ptr<Location>> _offered;
    // Spinner on every load, one retry dialog per failure.
    AsyncValueBinding *_binding;
};

} // namespace hv
