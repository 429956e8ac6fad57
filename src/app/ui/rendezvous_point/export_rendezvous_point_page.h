#pragma once

#include <memory>

#include <QList>

#include <qcoro/qcorotask.h>

#include "model/entity/user.h"
#include "state/provider.h"
#include "ui/common/kit/alert_dialog.h"

class QCheckBox;
class QLabel;
class QStackedLayout;

namespace hv {

class GradientButton;
class LocationRangeDropdowns;

// "一括出力": the range (group and base), the layout ("一括登録用フォーマット" or the ticked columns) and
// "CSV出力", which fetches every page of the range behind the progress dialog and writes the file to the
// downloads folder. The dialog stays open for another export; "キャンセル" closes it with cancel.
class ExportRendezvousPointPage final : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportRendezvousPointPage)

public:
    ExportRendezvousPointPage(ProviderContainer &container, std::shared_ptr<const User> user,
                              QWidget *parent = nullptr);
    ~ExportRendezvousPointPage() override;

private:
    QWidget *columnBoxes();
    void showState();
    // One export with its progress dialog, then its failure's dialog; a retry runs it again.
    QCoro::Task<> runExport();

    ProviderContainer &_container;
    ProviderSubscription _subscription;
    LocationRangeDropdowns *_range;
    QCheckBox *_forInput;
    QList<QCheckBox *> _columns;
};

// The progress of an export over the export dialog, sharing its state: "データを出力しています" with a
// spinner and "キャンセル" (closes with cancel) while the pages load; "データ出力が完了しました" with the
// check and "閉じる" (closes with no value) once the file is written. A failed export closes it with no value,
// and the export dialog tells the failure.
class ExportRendezvousPointAlertContent final : public AlertDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportRendezvousPointAlertContent)

public:
    explicit ExportRendezvousPointAlertContent(ProviderContainer &container, QWidget *parent = nullptr);
    ~ExportRendezvousPointAlertContent() override;

private:
    void showState();

    ProviderContainer &_container;
    ProviderSubscription _fetching;
    ProviderSubscription _outcome;
    QLabel *_text;
    QStackedLayout *_picture;
    GradientButton *_cancel;
    GradientButton *_close;
    bool _closing = false;
};

} // namespace hv
