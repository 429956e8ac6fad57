#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "model/entity/location.h"
#include "model/entity/rendezvous_point.h"
#include "state/provider.h"
#include "ui/common/kit/form_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace hv {

class AsyncValueBinding;
class EditingRendezvousPointNotifier;
class FormAttachments;
class TextController;

// The rendezvous-point form, "RPを登録" without a point and "RPを編集" with one: three equal columns of fields
// (at most 1324 wide, scrolling as a whole), the reference PDFs and vicinity photos uploaded as they are
// picked and shown as chips, "登録する" or "変更する" while the form is ready, and "キャンセル". After its first
// show it fills itself from the point. A save closes it with add; a refused GPS number shows the red note
// under it; any other failure shows the error dialog once; either way the input stays and the button waits for
// the next change.
class AddModifyRendezvousPointPage final : public FormDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddModifyRendezvousPointPage)

public:
    AddModifyRendezvousPointPage(ProviderContainer &container, std::shared_ptr<const RendezvousPoint> point,
                                 QWidget *parent = nullptr);
    ~AddModifyRendezvousPointPage() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *leftColumn();
    QWidget *centreColumn();
    QWidget *rightColumn();
    QLineEdit *textBox(const QString &key, const QString &hint, TextController *controller, int limit, bool optional);
    QWidget *coordinateRow(const QString &key, bool latitude);
    void setUp();
    void onFormChanged();
    void showBases();
    void showFireHeadquarters();
    void followFireHeadquarters();
    void submit();

    ProviderContainer &_container;
    std::shared_ptr<const RendezvousPoint> _point;
    EditingRendezvousPointNotifier *_form = nullptr;
    QComboBox *_base = nullptr;
    QList<std::shared_ptr<Location>> _bases;
    QLabel *_managementCode = nullptr;
    QComboBox *_fireHeadquarters = nullptr;
    QWidget *_fireHeadquartersSpinner = nullptr;
    QStringList _fireHeadquartersNames;
    std::optional<QString> _fireHeadquartersPrefecture;
    // The bound list of the chosen prefecture, its names and whether it loads.
    QPointer<AsyncValueBinding> _fireHeadquartersList;
    QStringList _fireHeadquartersLoaded;
    bool _fireHeadquartersLoading = false;
    QLabel *_duplicated = nullptr;
    FormAttachments *_attachments = nullptr;
    bool _setUp = false;
    std::vector<ProviderSubscription> _subscriptions;
};

} // namespace hv
