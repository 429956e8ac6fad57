#pragma once

#include <memory>

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "model/entity/location.h"
#include "model/entity/prefecture.h"
#include "state/provider_element.h"
#include "state/route_stack.h"
#include "ui/common/kit/form_dialog.h"

class QComboBox;
class QLabel;

namespace hv {

class ApiFailure;
class EditingLocationNotifier;
class ProviderContainer;

// The base form: "拠点を登録" without a base, "拠点を編集" with one (the form's base id, which the list page
// sets, decides between add and change). Its boxes are bound to the form's controllers; the primary button
// follows the form's readiness. A save closes the dialog, clears the form and reloads the base list; a name
// already in use shows the red line under the name box, any other failure the error dialog, and the dialog
// stays open with what was typed. "キャンセル" closes it with cancel and clears the form.
class AddModifyLocationPage final : public FormDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddModifyLocationPage)

public:
    AddModifyLocationPage(ProviderContainer &container, std::shared_ptr<const Location> location,
                          QWidget *parent = nullptr);
    ~AddModifyLocationPage() override;

    // Centred over the usual barrier, closed only by its own buttons.
    [[nodiscard]] static RouteOptions routeOptions();

private:
    void buildFields();
    QWidget *coordinateRow(const QString &keyPrefix, int first);
    void onSaved();
    void onFailed(const ApiFailure &failure);
    void onFormChanged();
    void onPrefectureActivated(int index);
    void selectPrefecture();
    void showPrefectures(const QList<std::shared_ptr<Prefecture>> &prefectures);
    void cancel();

    ProviderContainer &_container;
    QPointer<EditingLocationNotifier> _form;
    QComboBox *_prefecture = nullptr;
    QLabel *_nameInUse = nullptr;
    QList<std::shared_ptr<Prefecture>> _prefectures;
    ProviderSubscription _formState;
    ProviderSubscription _nameInUseState;
    ProviderSubscription _prefectureList;
};

} // namespace hv
