/*
 * Shows a detail's attachments as a grid of pictures and a list of file names, and reports a tap
 * as the index of the entry. Each picture cell starts its own load when it is built, paints
 * nothing until the fitted image arrives, and cancels the load when it is destroyed. Both widgets
 * are filled once, in their constructors, so other entries need a new widget.
 */
#include "ui/common/attachment/attachment_photo_grid.h"

#include <utility>

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "state/detach.h"
#include "ui/common/app_style.h"
#include "ui/common/attachment/attachment_loader_notifier.h"
#include "ui/common/attachment/attachment_placeholder.h"
#include "ui/common/elided_label.h"
#include "ui/common/elided_link.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kAttachmentPhotoGridRadius = 8;
constexpr int kAttachmentPhotoGridGap = 12;
constexpr TextStyle kAttachmentPhotoGridCaption{14, QFont::Normal, AppStyle::kBlack};

// One picture, cropped to fill its box; empty until its bytes have arrived, and for good when they fail. It is
// fitted on the worker that decodes it; the cell's end cancels its download.
class PhotoCell final : public QWidget
{
public:
    PhotoCell(const AttachmentEntry &entry, std::function<void()> onTap) : _onTap(std::move(onTap))
    {
        setObjectName(u"photo"_s);
        setFixedSize(AttachmentPhotoGrid::kPhotoSize);
        setCursor(Qt::PointingHandCursor);
        // A constructor cannot await, so the load runs detached. It takes path and url by value,
        // so it does not depend on the entry once this returns.
        detach(load(entry.path, entry.url, devicePixelRatioF()));
    }
    ~PhotoCell() override { _cancel.cancel(); }
    Q_DISABLE_COPY_MOVE(PhotoCell)

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kAttachmentPhotoGridRadius, kAttachmentPhotoGridRadius);
        painter.setClipPath(clip);
        if (!_picture.isNull()) {
            painter.drawImage(rect(), _picture);
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that was pressed even when the pointer has left it,
        // so dragging off the picture before letting go is no tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            _onTap();
        }
    }

private:
    QCoro::Task<> load(std::optional<QString> path, std::optional<QString> url, qreal ratio)
    {
        // The cell can be destroyed while the load is suspended. The guard is made before the
        // first suspension, and after it no member may be touched until the guard has been tested.
        const QPointer<PhotoCell> self(this);
        // The box is in device pixels: at a ratio of 2 it is 450 × 368. A 4000 × 3000 photo is
        // then scaled to 490 × 368 and loses 20 pixels on the left and on the right.
        const ImageFit fit{AttachmentPhotoGrid::kPhotoSize * ratio, true};
        QCoro::Task<QImage> loading = loadAttachmentImage(std::move(path), std::move(url), fit, _cancel);
        QImage image = co_await std::move(loading);
        if (!self || image.isNull()) {
            co_return;
        }
        // Makes the 450 × 368 image count as 225 × 184 logical pixels, the size of the cell.
        image.setDevicePixelRatio(ratio);
        _picture = image;
        update();
    }

    std::function<void()> _onTap;
    CancellationToken _cancel;
    QImage _picture;
};

// A placeholder that asks for the viewer like a picture does.
class TappablePlaceholder final : public QWidget
{
public:
    explicit TappablePlaceholder(std::function<void()> onTap) : _onTap(std::move(onTap))
    {
        setFixedSize(AttachmentPhotoGrid::kPhotoSize);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AttachmentPlaceholder);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            _onTap();
        }
    }

private:
    std::function<void()> _onTap;
};

} // namespace

AttachmentPhotoGrid::AttachmentPhotoGrid(QList<AttachmentEntry> entries, QWidget *parent)
    : QWidget(parent), _entries(std::move(entries))
{
    setObjectName(u"photoGrid"_s);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kAttachmentPhotoGridGap);
    grid->setVerticalSpacing(kAttachmentPhotoGridGap);
    for (int i = 0; i < _entries.size(); ++i) {
        const AttachmentEntry &entry = _entries.at(i);
        auto *cell = new QWidget;
        cell->setObjectName(u"photoCell"_s);
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        const QString name = entry.fileName.value_or(u"画像"_s);
        auto *caption = new ElidedLabel(name, kAttachmentPhotoGridCaption, 1, kPhotoSize.width());
        caption->setObjectName(u"photoName"_s);
        column->addWidget(caption);
        // The index is captured by value and is the position in _entries, so a receiver can look
        // it up in entries(). Capturing this is sound because the cells become children of the
        // grid and go with it.
        auto tap = [this, i] { emit photoTapped(i); };
        // One source is enough to try a load, which prefers the path. An entry with neither still
        // answers a tap with its index.
        if (entry.path || entry.url) {
            column->addWidget(new PhotoCell(entry, tap));
        } else {
            column->addWidget(new TappablePlaceholder(tap));
        }
        // Two columns, filled row by row: entry 3 goes to row 1, column 1, and the last of five
        // stands alone in row 2, column 0.
        grid->addWidget(cell, i / 2, i % 2, Qt::AlignLeft | Qt::AlignTop);
    }
}

AttachmentPhotoGrid::~AttachmentPhotoGrid() = default;

AttachmentFileList::AttachmentFileList(QList<AttachmentEntry> entries, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"fileList"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The entries are not kept here, so the receiver of fileTapped must apply the index to the
    // same list it passed in.
    for (int i = 0; i < entries.size(); ++i) {
        // Cut at the list's width with its start kept.
        auto *link = new ElidedLink(entries.at(i).fileName.value_or(QString()));
        dressAsAttachmentLink(link, AppStyle::kPrimary);
        link->setObjectName(u"fileName"_s);
        connect(link, &QPushButton::clicked, this, [this, i] { emit fileTapped(i); });
        // Left alignment keeps the link from being stretched over the whole row, so a click in the
        // empty space beside a short name is no tap.
        column->addWidget(link, 0, Qt::AlignLeft);
    }
}

AttachmentFileList::~AttachmentFileList() = default;

} // namespace hv
