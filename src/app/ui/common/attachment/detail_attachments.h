#pragma once

#include <functional>

#include <QList>
#include <QWidget>

#include "state/provider.h"
#include "state/route_stack.h"
#include "ui/common/attachment/attachment_check_notifier.h"
#include "ui/common/attachment/detail_attachments_notifier.h"

class QLabel;
class QVBoxLayout;

namespace hv {

// A detail's attachments below its rows (the rendezvous-point and the caution detail): the reference PDFs as the
// row "参考情報（PDF）：" of underlined names with a divider under it, then the vicinity photos, two to a row. A
// tap opens the record's own viewer over the navigator. When the detail first shows it starts its record kind's
// checks on the kind's DetailAttachmentsNotifier, and shows each list as the notifier publishes it. The notifier
// and the flags live while the detail does.
class DetailAttachments final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailAttachments)

public:
    // What differs between the records: their checks (each holds the detail's notifier) with their flags, the
    // notifier that runs them, their viewers, and whether the file row shows without files.
    struct Kind {
        DetailAttachmentsNotifier::Checks checks;
        const NotifierProvider<DetailAttachmentsNotifier> *attachments = nullptr;
        std::function<QWidget *(const AttachmentEntry &file)> pdfViewer;
        std::function<QWidget *(int index, const QList<AttachmentEntry> &photos)> imageViewer;
        bool fileRowWhenEmpty = false;
        // Between the file row and the photos.
        int sectionGap = 12;
    };

    DetailAttachments(ProviderContainer &container, Kind kind, QWidget *parent = nullptr);
    ~DetailAttachments() override;

    // The attachments as the checks left them; empty until each check has run.
    [[nodiscard]] const QList<AttachmentEntry> &referenceFiles() const { return _referenceFiles; }
    [[nodiscard]] const QList<AttachmentEntry> &vicinityPhotoFiles() const { return _vicinityPhotoFiles; }

    // The details' body row: a grey label 150 wide and its value 304 wide beside it.
    static QWidget *bodyRow(const QString &label, QWidget *value);
    // A value of a body row, wrapping; at most `maxLines` lines when given.
    static QLabel *valueText(const QString &key, const QString &text, int maxLines = 0);
    // How the photo and PDF viewers open over a detail: modal, closed only by their own buttons, over a scrim
    // dark enough to hide the detail, whose header would otherwise show through their title row.
    static RouteOptions viewerRoute();

signals:
    // Both checks have run and their rows are shown.
    void checked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render(const DetailAttachmentsState &state);
    void showReferenceFiles();
    void showVicinityPhotos();

    ProviderContainer &_container;
    Kind _kind;
    QVBoxLayout *_fileSection;
    QVBoxLayout *_photoSection;
    QList<AttachmentEntry> _referenceFiles;
    QList<AttachmentEntry> _vicinityPhotoFiles;
    bool _started = false;
    bool _filesShown = false;
    bool _photosShown = false;
    ProviderSubscription _attachments;
    ProviderSubscription _filesChecked;
    ProviderSubscription _imagesChecked;
};

} // namespace hv
