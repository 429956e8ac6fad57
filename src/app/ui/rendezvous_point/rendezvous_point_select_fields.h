#pragma once

#include <memory>

#include <QList>
#include <QWidget>

#include "model/entity/city.h"
#include "state/provider.h"

class QComboBox;
class QLabel;

namespace hv {

class EditingRendezvousPointNotifier;

// Cities by their reading ("" when none) followed by their code, compared code unit by code unit.
[[nodiscard]] QList<std::shared_ptr<City>> sortedCities(QList<std::shared_ptr<City>> cities);
// "名 （よみ）", or the name alone without a reading.
[[nodiscard]] QString cityLabel(const City &city);
// One of the form's choice fields: a dropdown in the forms' look that shows one value of the form's state and
// hands the choice to its setter. The items carry indexes into the field's own list, refilled without firing
// the setter (only `activated` is bound).
class RendezvousPointSelectField : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RendezvousPointSelectField)

public:
    ~RendezvousPointSelectField() override;

    [[nodiscard]] QComboBox *dropdown() const { return _dropdown; }

protected:
    RendezvousPointSelectField(ProviderContainer &container, const QString &key, const QString &hint, QWidget *parent);

    [[nodiscard]] ProviderContainer &container() const { return _container; }
    [[nodiscard]] EditingRendezvousPointNotifier &form() const;
    // Called on every change of the form's state; shows the state's value.
    virtual void refresh() = 0;
    virtual void chosen(int index) = 0;
    void listenToForm();

    QComboBox *_dropdown;

private:
    ProviderContainer &_container;
    ProviderSubscription _form;
};

// Prefecture ("都道府県"), city ("市区町村"), status, kind (with its grey note in its box while none), ADIZ and colour.
RendezvousPointSelectField *selectPrefectureField(ProviderContainer &container);
RendezvousPointSelectField *selectCityField(ProviderContainer &container);
RendezvousPointSelectField *selectStatusField(ProviderContainer &container);
RendezvousPointSelectField *selectTypeField(ProviderContainer &container);
RendezvousPointSelectField *selectAdizField(ProviderContainer &container);
RendezvousPointSelectField *selectBubbleBackgroundColorField(ProviderContainer &container);

} // namespace hv
