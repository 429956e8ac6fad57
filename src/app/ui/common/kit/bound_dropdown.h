#pragma once

#include <functional>
#include <utility>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "ui/common/kit/async_value_binding.h"

class QComboBox;

namespace hv {

class StatePages;

// A dropdown in the forms' look over a provider's AsyncValue: the StatePages of its value (a centred spinner on
// every load, an empty place after a failure with one retry dialog per failure, "読み込む" running `retry`), the box
// once the value stands. The owner turns each value into the box's texts from onData (setItems); a refill is silent,
// and only the user's picks are told (picked, also of the item shown).
//
//   auto *groups = new BoundDropdown(u"groupDropdown"_s, u"選択してください"_s);
//   groups->bind(container, locationGroupNotifierProvider, [this](const QList<...> &all) { _groups = all; show(); });
//   connect(groups, &BoundDropdown::picked, this, [this](int index) { choose(_groups.at(index)); });
class BoundDropdown final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoundDropdown)

public:
    // The box is named `objectName`, its spinner's and failure's pages `<objectName>Loading` and `<objectName>Empty`;
    // `hint` shows while nothing is chosen. `dismissableError`: whether a click beside the retry dialog closes it.
    BoundDropdown(const QString &objectName, const QString &hint, bool dismissableError = false,
                  QWidget *parent = nullptr);
    ~BoundDropdown() override;

    // Follows `provider` from its current value on, calling onData(const T &) with each value before the list shows;
    // `retry` answers "読み込む" (by default the provider is read again).
    template <class P, class OnData>
    void bind(ProviderContainer &container, const P &provider, OnData onData, std::function<void()> retry = {})
    {
        if (retry) {
            _binding->setRetry(std::move(retry));
        }
        _binding->bind(container, provider, std::move(onData));
    }

    // Whether the bound value stands and its list shows.
    [[nodiscard]] bool showsList() const;
    // Whether the spinner and the failure page show (a box that offers another list than the bound one keeps the
    // box meanwhile).
    void followBinding(bool follows);

    // The texts offered (plain text) and the one shown (-1: the hint); the box is refilled only when they changed.
    void setItems(const QStringList &texts, int current);
    void setHint(const QString &hint);
    void setUsable(bool usable);
    [[nodiscard]] QComboBox *box() const { return _box; }

signals:
    void picked(int index);
    // A value came and the box shows its list (each time).
    void listShown();

private:
    QComboBox *_box;
    StatePages *_pages;
    AsyncValueBinding *_binding;
};

} // namespace hv
