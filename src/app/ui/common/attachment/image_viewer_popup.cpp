/*
 * Shows one photo of a list at a time and loads it asynchronously. moveTo drops the former photo
 * and starts load(), which stores the bytes and calls refit(); that starts fit(), whose result
 * lands in `_image`, which the picture widget paints. Resizing the widget enters the same chain at
 * refit(), without loading again. Since pages and sizes can change while a coroutine is suspended,
 * each one compares `_generation`, and fit() also the size, before it touches the state.
 */
#include "ui/common/attachment/image_viewer_popup.h"

#include <functional>
#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "state/detach.h"
#include "ui/common/app_style.h"
#include "ui/common/attachment/attachment_loader_notifier.h"
#include "ui/common/attachment/attachment_placeholder.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kImageViewerPopupLinkGap = 120;
constexpr int kPlaceholderWidth = 1084;
constexpr qreal kPictureShare = 0.8;
constexpr TextStyle kImageViewerPopupNameText{18, QFont::Bold, AppStyle::kWhite};

} // namespace

// Draws the fitted picture whole and centred, at its own size; while a new fit for a smaller size is on its way,
// the last one shrunk.
class ImageViewerPicture final : public QWidget
{
public:
    // Borrows the popup's image by pointer, so the popup can replace the image and just call
    // update(); `onResize` leads back to refit().
    ImageViewerPicture(const QImage *image, std::function<void()> onResize)
        : _image(image), _onResize(std::move(onResize))
    {
        setObjectName(u"picture"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (_image->isNull()) {
            return;
        }
        // Fitted images are in device pixels, while painting uses logical ones: 1600x1200 at ratio
        // 2 is shown as 800x600, placed at (100, 50) in a 1000x700 widget. In a 400x400 widget it
        // would shrink to 400x300 at (0, 50).
        QSize shown = (QSizeF(_image->size()) / _image->devicePixelRatio()).toSize();
        if (shown.width() > width() || shown.height() > height()) {
            shown = shown.scaled(size(), Qt::KeepAspectRatio);
        }
        const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
        QPainter painter(this);
        painter.drawImage(target, *_image);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        _onResize();
    }

private:
    const QImage *_image;
    std::function<void()> _onResize;
};

ImageViewerPopup::ImageViewerPopup(int startPosition, QList<AttachmentEntry> entries, QWidget *parent)
    : QWidget(parent), _startPosition(startPosition), _entries(std::move(entries)),
      _name(kImageViewerPopupNameText.label({})), _picture(new ImageViewerPicture(&_image, [this] { refit(); })),
      _placeholder(new AttachmentPlaceholder), _area(new QStackedLayout)
{
    setObjectName(u"imageViewerPopup"_s);
    auto *column = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    _name->setObjectName(u"fileName"_s);
    _name->setAlignment(Qt::AlignCenter);
    QToolButton *close = viewerCloseButton();
    // Balances the close button on the right, so that the name is centred over the full width.
    top->addSpacing(close->sizeHint().width());
    top->addWidget(_name, 1);
    top->addWidget(close);
    column->addLayout(top);

    auto *placeholderRow = new QWidget;
    auto *centred = new QHBoxLayout(placeholderRow);
    _placeholder->setFixedWidth(kPlaceholderWidth);
    centred->addWidget(_placeholder, 0, Qt::AlignCenter);
    // The order counts: moveTo selects index 0 for the picture and 1 for the placeholder.
    _area->addWidget(_picture);
    _area->addWidget(placeholderRow);
    column->addLayout(_area, 1);

    auto *links = new QHBoxLayout;
    QPushButton *previous = attachmentLink(u"← 前ページへ"_s, AppStyle::kWhite);
    previous->setObjectName(u"previousPage"_s);
    QPushButton *next = attachmentLink(u"次ページへ →"_s, AppStyle::kWhite);
    next->setObjectName(u"nextPage"_s);
    links->addStretch(1);
    links->addWidget(previous);
    links->addSpacing(kImageViewerPopupLinkGap);
    links->addWidget(next);
    links->addStretch(1);
    column->addLayout(links);

    connect(close, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->close(this);
        }
    });
    connect(previous, &QPushButton::clicked, this, [this] {
        if (_state.position != 0) {
            moveTo(_state.position - 1);
        }
    });
    // With an empty list 0 + 1 differs from 0 and the click gets through, but the range check in
    // moveTo then stops it.
    connect(next, &QPushButton::clicked, this, [this] {
        if (_state.position + 1 != _entries.size()) {
            moveTo(_state.position + 1);
        }
    });
    // Sets name and page for the first entry without loading it, as `_shown` is still false.
    moveTo(0);
}

// Stops a running download; a coroutine that resumes later finds its QPointer null and ends.
ImageViewerPopup::~ImageViewerPopup()
{
    _cancel.cancel();
}

QSize ImageViewerPopup::sizeHint() const
{
    // As large as the route leaves room for.
    return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
}

void ImageViewerPopup::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events can come again, for instance after hiding; the page reached by then must not
    // jump back to the start.
    if (!_shown) {
        _shown = true;
        moveTo(_startPosition);
    }
    if (QWidget *window = this->window()) {
        // Leaves a fifth of the window's height for the name and links: a window 1000 high allows
        // a picture of 800.
        _picture->setMaximumHeight(qRound(window->height() * kPictureShare));
    }
}

void ImageViewerPopup::paintEvent(QPaintEvent *)
{
    // No panel of its own: the route's dark barrier shows through.
}

// Switches to the photo at `position`. Outside the list, which includes any position in an empty
// one, it just clears the name and leaves position and picture alone.
void ImageViewerPopup::moveTo(int position)
{
    if (position < 0 || position >= _entries.size()) {
        _name->clear();
        return;
    }
    _state.position = position;
    const AttachmentEntry &entry = _entries.at(position);
    _name->setText(entry.fileName.value_or(QString()));
    // The photo paged past is no longer wanted.
    _cancel.cancel();
    // A cancelled token cannot serve the next download, so each page gets a fresh one.
    _cancel = CancellationToken();
    _bytes.reset();
    _image = QImage();
    // Must be cleared along with the image: otherwise refit() would find the area's size unchanged
    // and skip fitting the new photo.
    _fittedTo = QSize();
    _picture->update();
    const bool hasSource = entry.path || entry.url;
    _area->setCurrentIndex(hasSource ? 0 : 1);
    // Raised even for an entry without a source, so that a late result of the former photo is
    // dropped there too.
    ++_generation;
    // Loaded once shown: the first show moves to the start position and loads it then.
    if (hasSource && _shown) {
        detach(load(_generation, entry, _cancel));
    }
}

// Takes its arguments by value because they must outlive the suspension, while the caller's
// `entry` is a reference. On resuming, `self` is tested before any member is read.
QCoro::Task<> ImageViewerPopup::load(quint64 generation, AttachmentEntry entry, CancellationToken cancel)
{
    const QPointer<ImageViewerPopup> self(this);
    QCoro::Task<std::optional<QByteArray>> loading = loadAttachmentBytes(entry.path, entry.url, cancel);
    const std::optional<QByteArray> bytes = co_await std::move(loading);
    // Another page may have been asked for meanwhile.
    if (!self || _generation != generation || !bytes) {
        co_return;
    }
    _bytes = bytes;
    refit();
}

// Called when bytes arrive and on each resize. It does nothing without bytes, for an empty area or
// for a size already fitted or in progress.
void ImageViewerPopup::refit()
{
    const QSize box = _picture->size() * _picture->devicePixelRatioF();
    if (!_bytes || box.isEmpty() || box == _fittedTo) {
        return;
    }
    // Recorded before the work starts, so a repeated call for the same size starts no second fit
    // and fit() can tell whether its size is still wanted.
    _fittedTo = box;
    detach(fit(_generation, *_bytes, box));
}

QCoro::Task<> ImageViewerPopup::fit(quint64 generation, QByteArray bytes, QSize box)
{
    const QPointer<ImageViewerPopup> self(this);
    // Read before the suspension, together with the size it belongs to; afterwards the popup may
    // be gone.
    const qreal ratio = _picture->devicePixelRatioF();
    QImage image = co_await fitImage(std::move(bytes), ImageFit{box});
    // A later page or size has taken its place meanwhile.
    if (!self || _generation != generation || _fittedTo != box) {
        co_return;
    }
    image.setDevicePixelRatio(ratio);
    _image = image;
    _picture->update();
}

// Differs from the base just in the object name, which replaces the one set by the base
// constructor.
RendezvousPointImageViewerPopup::RendezvousPointImageViewerPopup(int startPosition, QList<AttachmentEntry> entries,
                                                                 QWidget *parent)
    : ImageViewerPopup(startPosition, std::move(entries), parent)
{
    setObjectName(u"rendezvousPointImageViewerPopup"_s);
}

RendezvousPointImageViewerPopup::~RendezvousPointImageViewerPopup() = default;

CautionImageViewerPopup::CautionImageViewerPopup(int startPosition, QList<AttachmentEntry> entries, QWidget *parent)
    : ImageViewerPopup(startPosition, std::move(entries), parent)
{
    setObjectName(u"cautionImageViewerPopup"_s);
}

CautionImageViewerPopup::~CautionImageViewerPopup() = default;

} // namespace hv
