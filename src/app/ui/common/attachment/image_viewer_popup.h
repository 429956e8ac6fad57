#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QWidget>

#include "platform/http/cancellation_token.h"
#include "ui/common/attachment/attachment_check_notifier.h"

class QLabel;
class QStackedLayout;

namespace hv {

class AttachmentPlaceholder;
class ImageViewerPicture;
class InkButton;

// Where the photo viewer stands: 0 at first, the start position right after the first show, then moved by
// its links. Lives with the viewer.
struct ImageViewerPopupState {
    int position = 0;
};

// Pages through a record's photos over the dark modal background: the name on top with the close button,
// the picture scaled to fit (the local file, else the authenticated download, nothing until it arrived or
// when it failed; the placeholder without either), and "前ページへ" / "次ページへ" below, which stop at the ends.
// Each shown photo is read or fetched again, and paging past it or closing cancels its download. The photo's
// bytes stay while it is shown: it is fitted on a worker to the area's size, and that picture is kept until the
// area's size changes.
class ImageViewerPopup : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageViewerPopup)

public:
    ~ImageViewerPopup() override;

    // The picture shown, fitted to the area (device pixels); null until it is ready.
    [[nodiscard]] const QImage &picture() const { return _image; }

    [[nodiscard]] int position() const { return _state.position; }
    // Fills the free space of the window.
    QSize sizeHint() const override;

protected:
    ImageViewerPopup(int startPosition, QList<AttachmentEntry> entries, QWidget *parent = nullptr);

    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void moveTo(int position);
    QCoro::Task<> load(quint64 generation, AttachmentEntry entry, CancellationToken cancel);
    // Fits the photo's bytes to the area's size unless the kept picture has it already.
    void refit();
    QCoro::Task<> fit(quint64 generation, QByteArray bytes, QSize box);

    int _startPosition;
    QList<AttachmentEntry> _entries;
    ImageViewerPopupState _state;
    bool _shown = false;
    quint64 _generation = 0;
    CancellationToken _cancel;
    std::optional<QByteArray> _bytes;
    // The fitted picture and the size (device pixels) it was fitted to, or is being fitted to.
    QImage _image;
    QSize _fittedTo;
    QLabel *_name;
    ImageViewerPicture *_picture;
    AttachmentPlaceholder *_placeholder;
    QStackedLayout *_area;
};

// The photo viewers of the two details.
class RendezvousPointImageViewerPopup final : public ImageViewerPopup
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RendezvousPointImageViewerPopup)

public:
    RendezvousPointImageViewerPopup(int startPosition, QList<AttachmentEntry> entries, QWidget *parent = nullptr);
    ~RendezvousPointImageViewerPopup() override;
};

class CautionImageViewerPopup final : public ImageViewerPopup
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CautionImageViewerPopup)

public:
    CautionImageViewerPopup(int startPosition, QList<AttachmentEntry> entries, QWidget *parent = nullptr);
    ~CautionImageViewerPopup() override;
};

} // namespace hv
