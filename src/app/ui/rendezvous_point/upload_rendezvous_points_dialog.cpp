/*
 * Shows the bulk registration as a dialog that swaps its whole body whenever the upload state
 * changes. The constructor listens to two providers: the upload state, which picks the body, and
 * the chosen zip, which starts the upload. Buttons call the upload notifier or close the dialog;
 * they never switch bodies themselves, so each step comes back through showState(). The bodies are
 * built from what the notifiers hold at that moment, so a notifier has to store its file name or
 * error before it changes the state.
 */
#include "ui/rendezvous_point/upload_rendezvous_points_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/util/log.h"
#include "state/detach.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/navigator.h"
#include "ui/rendezvous_point/upload_rendezvous_points_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// uploadedBody() derives the room for the file name from this fixed width.
constexpr int kUploadRpsDialogWidth = 520;
constexpr int kUploadRpsDialogButtonWidth = 160;
constexpr int kNameBoxPadding = 12;
constexpr int kCheckImageSize = 72;
constexpr int kUploadRpsDialogRowSpacing = 4;
// Of a DataError's rows, the dialog lists the first few; the count says how many there are.
constexpr qsizetype kShownRows = 5;
constexpr QStringView kUploadRpsDialogCheckImage = u"asset/image/check_circle.png";

// A body: its parts in a centred column, the buttons in a row below.
struct Body {
    // Has no parent at first; showState() gives it to the dialog's column, which then owns it.
    QWidget *widget = new QWidget;
    QVBoxLayout *column = new QVBoxLayout(widget);
    QHBoxLayout *buttons = new QHBoxLayout;

    Body()
    {
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(AppStyle::kAlertDialogSpacing);
        buttons->setSpacing(AppStyle::kButtonSpacing);
        buttons->setAlignment(Qt::AlignHCenter);
    }
    QLabel *text(const QString &key, const QString &value, const TextStyle &style) const
    {
        QLabel *label = style.label(value, Qt::AlignCenter);
        label->setObjectName(key);
        label->setWordWrap(true);
        column->addWidget(label);
        return label;
    }
    void image(QStringView resource, int size) const
    {
        QLabel *label = AppStyle::imageLabel(resource, size);
        label->setFixedSize(size, size);
        column->addWidget(label, 0, Qt::AlignHCenter);
    }
    QWidget *finish() const
    {
        // The column's own spacing already separates the button row from the part above, so only
        // the difference is added and the whole gap comes to kAlertDialogPadding.
        column->addSpacing(AppStyle::kAlertDialogPadding - AppStyle::kAlertDialogSpacing);
        column->addLayout(buttons);
        return widget;
    }
};

} // namespace

UploadRendezvousPointsDialog::UploadRendezvousPointsDialog(ProviderContainer &container, QWidget *parent)
    : AlertDialog(AppStyle::kAlertDialogRadius, parent), _container(container)
{
    setObjectName(u"uploadRendezvousPointsDialog"_s);
    setFixedWidth(kUploadRpsDialogWidth);
    // Listening keeps both notifiers while the dialog lives; they go with it, and so do their late answers.
    _subscriptions.push_back(container.listen(uploadRendezvousPointsStateProvider,
                                              [this](UploadState, UploadState next) { showState(next); }));
    // Choosing a file is enough to start the upload; there is no separate button for it.
    _subscriptions.push_back(container.listen(
        zipFileStateProvider, [this](const std::optional<QString> &prev, const std::optional<QString> &next) {
            auto &upload = _container.notifier(uploadRendezvousPointsStateProvider);
            // A cleared or repeated path starts nothing, and neither does a path that arrives once
            // the dialog has left its initial step, so a request under way is not joined by a
            // second one.
            if (next && next != prev && upload.state() == UploadState::initial) {
                log.info(u"ZIPファイル選択 → アップロード"_s);
                detach(upload.uploadZipFile(*next));
            }
        }));
    // The first body comes from a direct read, so the dialog has content before any change is
    // reported.
    showState(container.read(uploadRendezvousPointsStateProvider));
}

UploadRendezvousPointsDialog::~UploadRendezvousPointsDialog() = default;

void UploadRendezvousPointsDialog::showState(UploadState state)
{
    if (_body) {
        // A button of the old body may be inside its click.
        _body->hide();
        // Deletion waits for the event loop, so until then the old body is still a child of the
        // dialog. Being hidden, it takes no room in the column when adjustSize() measures the new
        // one.
        _body->deleteLater();
    }
    // Every case replaces _body, so it does not keep pointing at the widget just handed to
    // deleteLater(). A new UploadState needs its own case here.
    switch (state) {
    case UploadState::initial:
        _body = initialBody();
        break;
    case UploadState::verifying:
        _body = verifyingBody();
        break;
    case UploadState::uploaded:
        _body = uploadedBody();
        break;
    case UploadState::invalid:
        _body = invalidBody();
        break;
    case UploadState::successed:
        _body = successedBody();
        break;
    }
    column()->addWidget(_body);
    // Shown now, not on the layout's next turn, so the card never shows between two bodies.
    _body->show();
    adjustSize();
    // The last button answers Enter, as in every alert dialog.
    const QList<InkButton *> buttons = _body->findChildren<InkButton *>();
    // Each body adds its closing button last, so that one gets the focus even with an action
    // button beside it. During the constructor the dialog is not visible yet and no focus is set.
    if (!buttons.isEmpty() && isVisible()) {
        buttons.constLast()->setFocus(Qt::OtherFocusReason);
    }
}

QWidget *UploadRendezvousPointsDialog::initialBody()
{
    Body body;
    body.text(u"title"_s, u"一括登録"_s, AppStyle::kTitle);
    body.text(u"description"_s, u"読み込むファイルを選択してください。"_s, AppStyle::kBody);
    // The click only opens the picker. The path returns through the zip listener in the
    // constructor, which then starts the upload.
    addActionButton(body.buttons, u"selectZipFileButtonKey"_s, u"ファイル選択"_s, [this] {
        log.info(u"「ファイル選択」タップ"_s);
        detach(_container.notifier(uploadRendezvousPointsStateProvider).chooseZipFile());
    });
    addCloseButton(body.buttons, u"cancelButton"_s, u"キャンセル"_s, DialogActionType::cancel);
    return body.finish();
}

QWidget *UploadRendezvousPointsDialog::verifyingBody()
{
    Body body;
    body.text(u"description"_s, u"データを読み込んでいます"_s, AppStyle::kDialogMessage);
    body.column->addWidget(new CircularProgressIndicator, 0, Qt::AlignHCenter);
    // The request runs on to its end on the server; its answer finds the dialog gone.
    addCloseButton(body.buttons, u"cancelButton"_s, u"キャンセル"_s, DialogActionType::cancel);
    return body.finish();
}

QWidget *UploadRendezvousPointsDialog::uploadedBody()
{
    Body body;
    body.text(u"title"_s, u"一括登録"_s, AppStyle::kTitle);
    body.text(u"description"_s, u"以下のファイルを読み込みます。\nよろしいですか？"_s, AppStyle::kBody);
    auto *frame = new QFrame;
    frame->setObjectName(u"zipFileNameBox"_s);
    // The selector names this one frame because a QLabel is a QFrame too: a plain QFrame rule
    // would also draw the border around the file name inside.
    frame->setStyleSheet(
        u"#zipFileNameBox { border: 1px solid %1; border-radius: 4px; }"_s.arg(AppStyle::kDivider.name()));
    auto *inside = new QVBoxLayout(frame);
    inside->setContentsMargins(kNameBoxPadding, kNameBoxPadding, kNameBoxPadding, kNameBoxPadding);
    const std::optional<QString> name = _container.notifier(zipFileStateProvider).name();
    // Both the dialog's padding and the box's padding are taken off on the left and right: 520 - 2
    // * (kAlertDialogPadding + 12), which is 496 less twice the dialog's padding. Longer names are
    // elided to one line.
    const int nameWidth = kUploadRpsDialogWidth - 2 * (AppStyle::kAlertDialogPadding + kNameBoxPadding);
    auto *label = new ElidedLabel(name.value_or(QString()), AppStyle::kBody, 1, nameWidth);
    label->setObjectName(u"zipFileName"_s);
    inside->addWidget(label);
    body.column->addWidget(frame);
    // registerChosenZip() enters verifying before it first waits, so this body is replaced while
    // its button is still handling the click.
    addActionButton(body.buttons, u"uploadZipFileButtonKey"_s, u"読み込む"_s, [this] {
        log.info(u"「読み込む」タップ → 一括登録API実行"_s);
        detach(_container.notifier(uploadRendezvousPointsStateProvider).registerChosenZip());
    });
    addCloseButton(body.buttons, u"cancelButton"_s, u"キャンセル"_s, DialogActionType::cancel);
    return body.finish();
}

QWidget *UploadRendezvousPointsDialog::invalidBody()
{
    // fail() stores the error before it enters invalid, so this already is the error that led to
    // this body.
    const UploadError &error = _container.notifier(uploadRendezvousPointsStateProvider).uploadError();
    log.info(u"一括登録エラー: "_s + enumText(error.type));
    Body body;
    body.image(AppStyle::kWarningImage, AppStyle::kWarningImageSize);
    body.text(u"errorMessage"_s, message(error.type).toString(), AppStyle::kDialogMessage);
    if (!error.messages.isEmpty()) {
        // The count and its rows read as one block.
        auto *rows = new QVBoxLayout;
        rows->setSpacing(kUploadRpsDialogRowSpacing);
        // The number is the error's own total, not the number of rows listed below it.
        QLabel *count = AppStyle::kBodyBold.label(QString::number(error.amountOfErrors) + u"件"_s, Qt::AlignCenter);
        count->setObjectName(u"errorCount"_s);
        rows->addWidget(count);
        // first() must not be asked for more than the list holds, hence the minimum: 3 messages
        // give 3 rows, 12 give 5.
        for (const QString &text : error.messages.first(std::min(kShownRows, error.messages.size()))) {
            QLabel *row = AppStyle::kBody.label(text, Qt::AlignCenter);
            row->setObjectName(u"errorRow"_s);
            row->setWordWrap(true);
            rows->addWidget(row);
        }
        body.column->addLayout(rows);
    }
    addCloseButton(body.buttons, u"closeButton"_s, u"閉じる"_s, DialogActionType::cancel);
    return body.finish();
}

QWidget *UploadRendezvousPointsDialog::successedBody()
{
    Body body;
    body.text(u"description"_s, u"データの読み込みが完了しました"_s, AppStyle::kDialogMessage);
    body.image(kUploadRpsDialogCheckImage, kCheckImageSize);
    // The one body that closes with complete, which tells whoever opened the dialog that points
    // were registered.
    addCloseButton(body.buttons, u"closeButton"_s, u"閉じる"_s, DialogActionType::complete);
    return body.finish();
}

void UploadRendezvousPointsDialog::addActionButton(QHBoxLayout *row, const QString &key, const QString &label,
                                                   const std::function<void()> &action)
{
    auto *button = new GradientButton(label, kUploadRpsDialogButtonWidth);
    button->setObjectName(key);
    // With the dialog as context object the connection ends with it, so an action that captures
    // the dialog cannot run after it is gone.
    connect(button, &GradientButton::clicked, this, action);
    row->addWidget(button);
}

void UploadRendezvousPointsDialog::addCloseButton(QHBoxLayout *row, const QString &key, const QString &label,
                                                  DialogActionType action)
{
    auto *button = new OutlinedButton(label, AppStyle::blackFontButton(), AppStyle::kBodyBold);
    button->setObjectName(key);
    connect(button, &OutlinedButton::clicked, this, [this, action] {
        // Looked up at the click rather than on construction, when the dialog need not be inside a
        // navigator yet. Without one the click does nothing.
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->close(this, action);
        }
    });
    row->addWidget(button);
}

} // namespace hv
