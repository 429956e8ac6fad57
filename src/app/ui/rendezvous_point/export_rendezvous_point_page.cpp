/*
 * Shows the dialog for choosing the range and columns of a CSV export, and the progress dialog
 * that runs on top of it. Both draw themselves from the shared page state: a click writes to the
 * notifier, whose change calls showState. The export button starts a coroutine that begins the
 * export, waits for the progress dialog to close and then reads the outcome from the state. A
 * failed page can be retried from there, while a failed file is just reported.
 */
#include "ui/rendezvous_point/export_rendezvous_point_page.h"

#include <optional>
#include <utility>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "common/constant/dialog_action_type.h"
#include "state/detach.h"
#include "ui/common/app_style.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/kit/bound_dropdown.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/navigator.h"
#include "ui/rendezvous_point/export_rendezvous_point_page_state_notifier.h"
#include "ui/rendezvous_point/location_range_dropdowns.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kExportRpButtonWidth = 160;
constexpr int kExportRpDropdownWidth = 240;
constexpr int kBoxesPerRow = 5;
constexpr int kBoxColumnWidth = 176;
constexpr int kExportRpGap = 12;
constexpr int kExportRpCheckSize = 56;
constexpr QStringView kExportRpCheckImage = u"asset/image/check_circle.png";
constexpr TextStyle kExportRpTitle{20, QFont::Bold};
constexpr TextStyle kLead{16, QFont::Bold};
constexpr TextStyle kExportRpCaption{14, QFont::Bold};
constexpr TextStyle kExportRpBox{14, QFont::Normal};

// Not dismissable, so the progress dialog is left through its own buttons or its own closing after
// a failure.
RouteOptions fixedDialog()
{
    return RouteOptions::dialog().withDismissable(false);
}

QCheckBox *checkBox(const QString &objectName, const QString &label)
{
    auto *box = new QCheckBox(label);
    box->setObjectName(objectName);
    kExportRpBox.apply(box);
    // Greyed while the input layout makes the columns moot.
    QPalette palette = box->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, AppStyle::kThemeDisabled);
    }
    box->setPalette(palette);
    return box;
}

} // namespace

ExportRendezvousPointPage::ExportRendezvousPointPage(ProviderContainer &container, std::shared_ptr<const User> user,
                                                     QWidget *parent)
    : AlertDialog(AppStyle::kAlertDialogRadius, parent), _container(container), _range(nullptr),
      _forInput(checkBox(u"isOutputCsvForInputCheckbox"_s, u"一括登録用フォーマット"_s))
{
    setObjectName(u"exportRendezvousPointPage"_s);
    // Listened to first, so that the dialog's state lives from here until the dialog goes.
    _subscription =
        container.listen(exportRendezvousPointPageStateProvider, [this](const auto &, const auto &) { showState(); });
    ExportRendezvousPointPageState &state = container.notifier(exportRendezvousPointPageStateProvider);
    // Set before the range dropdowns are built on this state. The listener is already active and
    // may call showState now, which is why _range starts as null and is tested there.
    state.setUser(std::move(user));

    addText(u"一括出力"_s, kExportRpTitle);
    column()->addWidget(kLead.label(u"出力範囲を選択してください。"_s));
    _range = new LocationRangeDropdowns(container, state, kExportRpDropdownWidth, this);
    auto *range = new QHBoxLayout;
    range->setSpacing(kExportRpGap);
    range->addWidget(kExportRpCaption.label(u"管理拠点グループ："_s));
    range->addWidget(_range->groups());
    range->addSpacing(kExportRpGap);
    range->addWidget(kExportRpCaption.label(u"拠点："_s));
    range->addWidget(_range->locations());
    range->addStretch(1);
    column()->addLayout(range);

    auto *lead = new QHBoxLayout;
    lead->setSpacing(kExportRpGap * 2);
    lead->addWidget(kLead.label(u"出力項目を選択してください。"_s));
    lead->addWidget(_forInput);
    lead->addStretch(1);
    column()->addLayout(lead);
    // The tick goes to the page state, and showState then greys or frees the column boxes from it.
    connect(_forInput, &QCheckBox::toggled, this,
            [this](bool on) { _container.notifier(exportRendezvousPointPageStateProvider).setOutputCsvForInput(on); });
    column()->addWidget(columnBoxes());

    auto *exportButton = new GradientButton(u"CSV出力"_s, kExportRpButtonWidth);
    exportButton->setObjectName(u"exportCsvButton"_s);
    // The export is a coroutine that waits for other dialogs, so the click starts it detached and
    // returns.
    connect(exportButton, &GradientButton::clicked, this, [this] { detach(runExport()); });
    auto *cancel = new OutlinedButton(u"キャンセル"_s, AppStyle::blackFontButton(), AppStyle::kBodyBold);
    cancel->setObjectName(u"cancelButton"_s);
    connect(cancel, &OutlinedButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->close(this, DialogActionType::cancel);
        }
    });
    QHBoxLayout *buttons = addButtonRow();
    buttons->addWidget(exportButton);
    buttons->addWidget(cancel);
    // Draws the starting values, since the listener reacts to later changes.
    showState();
}

ExportRendezvousPointPage::~ExportRendezvousPointPage() = default;

// Builds the boxes in the order of exportCsvColumns and appends them to _columns in that same
// order; showState relies on the matching index to find a box's key.
QWidget *ExportRendezvousPointPage::columnBoxes()
{
    auto *holder = new QWidget;
    auto *grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kExportRpGap);
    grid->setVerticalSpacing(kExportRpGap);
    int at = 0;
    for (const ExportCSVColumn &entry : exportCsvColumns()) {
        // Copied for the lambda, which outlives this pass of the loop.
        const ExportCSVKey key = entry.key;
        QCheckBox *box = checkBox(u"exportColumn%1"_s.arg(at), entry.label.toString());
        box->setMinimumWidth(kBoxColumnWidth);
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
            _container.notifier(exportRendezvousPointPageStateProvider).setTicked(key, on);
        });
        // Filled row by row: with five to a row, box 7 lands in row 1, column 2, counting from 0.
        grid->addWidget(box, at / kBoxesPerRow, at % kBoxesPerRow);
        _columns << box;
        ++at;
    }
    return holder;
}

void ExportRendezvousPointPage::showState()
{
    const ExportRendezvousPointValue &value = _container.read(exportRendezvousPointPageStateProvider);
    if (_range) {
        _range->showChoice();
    }
    // setChecked would emit toggled and write the value being drawn back into the state. The
    // blockers here and in the loop keep drawing one-way.
    const QSignalBlocker quiet(_forInput);
    _forInput->setChecked(value._isOutputCsvForInput);
    for (qsizetype i = 0; i < _columns.size(); ++i) {
        QCheckBox *box = _columns.at(i);
        const QSignalBlocker quietBox(box);
        box->setChecked(value.isTicked(exportCsvColumns()[static_cast<std::size_t>(i)].key));
        // Kept, but not used, while the input layout is ticked.
        box->setEnabled(!value._isOutputCsvForInput);
    }
}

// Runs one export per pass and repeats while the user answers a failed page with retry. The page
// or the navigator may be destroyed during a wait, so both are held by QPointer and tested after
// it, before a member is used.
QCoro::Task<> ExportRendezvousPointPage::runExport()
{
    const QPointer<ExportRendezvousPointPage> self(this);
    const QPointer<Navigator> navigator(Navigator::of(this));
    if (!navigator) {
        co_return;
    }
    bool again = true;
    while (again) {
        again = false;
        // Started before the progress dialog exists, so the outcome may already be set when that
        // dialog is built; its constructor draws the state once to catch this.
        _container.notifier(exportRendezvousPointPageStateProvider).exportCsv();
        auto *progress = new ExportRendezvousPointAlertContent(_container);
        const std::optional<DialogActionType> closed =
            co_await navigator->push<DialogActionType>(progress, fixedDialog());
        // Cancel has already been dealt with by the progress dialog. Its close button and its
        // closing after a failure both give no value, so those two are told apart by the outcome
        // below.
        if (!self || !navigator || closed == DialogActionType::cancel) {
            co_return;
        }
        // An outcome other than the two failures ends the loop and leaves the export dialog open
        // for another run.
        const ExportOutcome outcome = _container.read(exportRendezvousPointPageStateProvider).outcome;
        if (outcome == ExportOutcome::pageFailed) {
            const std::optional<ErrorDialogActionType> answer =
                co_await ErrorDialog::show(*navigator, ErrorDialogType::errorWithRetry, false);
            if (!self || !navigator) {
                co_return;
            }
            // An error dialog closed without an answer counts as no retry. A new pass calls
            // exportCsv again, which works from the page state as it stands then.
            again = answer == ErrorDialogActionType::retry;
        } else if (outcome == ExportOutcome::fileFailed) {
            const std::optional<ErrorDialogActionType> answer =
                co_await ErrorDialog::show(*navigator, ErrorDialogType::error, false);
            if (!self) {
                co_return;
            }
            Q_UNUSED(answer);
        }
    }
}

// Lays out the spinner and the check image on one stack and both buttons in one row; showState
// picks which of them are seen, so no widget is created or removed when the export ends.
ExportRendezvousPointAlertContent::ExportRendezvousPointAlertContent(ProviderContainer &container, QWidget *parent)
    : AlertDialog(AppStyle::kAlertDialogRadius, parent), _container(container),
      _text(AppStyle::kDialogMessage.label(QString(), Qt::AlignCenter)), _picture(new QStackedLayout),
      _cancel(new GradientButton(u"キャンセル"_s, kExportRpButtonWidth)),
      _close(new GradientButton(u"閉じる"_s, kExportRpButtonWidth))
{
    setObjectName(u"exportRendezvousPointAlertContent"_s);
    _text->setObjectName(u"exportProgressText"_s);
    column()->addWidget(_text, 0, Qt::AlignHCenter);
    auto *picture = new QWidget;
    // The fixed size keeps the dialog from shifting when the picture changes.
    picture->setFixedSize(kExportRpCheckSize, kExportRpCheckSize);
    _picture->setParent(picture);
    picture->setLayout(_picture);
    auto *spinner = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinner);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinnerLayout->addWidget(new CircularProgressIndicator, 0, Qt::AlignCenter);
    QLabel *check = AppStyle::imageLabel(kExportRpCheckImage, kExportRpCheckSize);
    check->setObjectName(u"exportDoneImage"_s);
    // The order counts: showState selects index 0 for the spinner and index 1 for the check image.
    _picture->addWidget(spinner);
    _picture->addWidget(check);
    column()->addWidget(picture, 0, Qt::AlignHCenter);

    _cancel->setObjectName(u"cancelButton"_s);
    _close->setObjectName(u"closeButton"_s);
    // Cancelled here, not when the export dialog resumes: an export started meanwhile must keep running.
    connect(_cancel, &GradientButton::clicked, this, [this] {
        _container.notifier(exportRendezvousPointPageStateProvider).cancelExport();
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->close(this, DialogActionType::cancel);
        }
    });
    // Closes without a value, which runExport tells apart from cancel.
    connect(_close, &GradientButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->close(this);
        }
    });
    QHBoxLayout *buttons = addButtonRow();
    buttons->addWidget(_cancel);
    buttons->addWidget(_close);

    // Two subscriptions, as the text, picture and buttons follow the fetching flag while the
    // closing by itself follows the outcome. Either change redraws the whole dialog.
    _fetching = container.listen(isFetchingProvider, [this](bool, bool) { showState(); });
    _outcome =
        container.listen(exportRendezvousPointPageStateProvider, [this](const auto &, const auto &) { showState(); });
    showState();
}

ExportRendezvousPointAlertContent::~ExportRendezvousPointAlertContent() = default;

// Draws either the running or the finished look, and closes the dialog by itself when the export
// has failed so that runExport can go on to the error dialog.
void ExportRendezvousPointAlertContent::showState()
{
    const bool fetching = _container.read(isFetchingProvider);
    _text->setText(fetching ? u"データを出力しています"_s : u"データ出力が完了しました"_s);
    _picture->setCurrentIndex(fetching ? 0 : 1);
    _cancel->setVisible(fetching);
    _close->setVisible(!fetching);
    const ExportOutcome outcome = _container.read(exportRendezvousPointPageStateProvider).outcome;
    // Both subscriptions lead here, so one failure can pass this test more than once; _closing
    // lets a single close be scheduled. It is not reset, as a retry builds a new dialog.
    if ((outcome == ExportOutcome::pageFailed || outcome == ExportOutcome::fileFailed) && !_closing) {
        _closing = true;
        // On the next turn: the failure may come before the dialog is shown.
        QTimer::singleShot(0, this, [this] {
            // The timer has this dialog as its context, so Qt drops the call if the dialog is
            // destroyed first. The navigator is looked up when the timer fires, not when it is
            // set.
            if (Navigator *navigator = Navigator::of(this)) {
                navigator->close(this);
            }
        });
    }
}

} // namespace hv
