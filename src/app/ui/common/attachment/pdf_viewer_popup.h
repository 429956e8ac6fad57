#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "platform/http/cancellation_token.h"
#include "state/provider.h"
#include "ui/common/attachment/attachment_loader_notifier.h"

class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QStackedLayout;

namespace hv {

// The PDF viewer's state: the document shown, and the path of the viewer's own copy of it (PdfCopy; empty until
// the copy is complete and is a PDF).
struct PdfViewerPopupState {
    QPdfDocument *pdfController = nullptr;
    QString temporaryPath;
};

// Pages through one PDF over the dark modal background: the name on top with the close button, the
// document one page at a time fitted to the view, "前ページへ" / "次ページへ" below, and "ブラウザで開く", which
// hands the viewer's own copy to the system's handler. The copy is written from the local file, else from the
// authenticated download, and only bytes that are a PDF are kept. The area shows a spinner until then, and a
// warning mark when the document could not be had (a failed read or download, bytes that are no PDF), the links
// staying inert; an entry without path or url shows the placeholder. Closing cancels the download, closes the
// document, then removes the copy and its folder.
class PdfViewerPopup : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfViewerPopup)

public:
    ~PdfViewerPopup() override;

    QSize sizeHint() const override;
    [[nodiscard]] const PdfViewerPopupState &state() const { return _state; }
    // 0-based; -1 without a document.
    [[nodiscard]] int currentPage() const;

    // What the document area shows.
    enum class Shown { placeholder, loading, failed, document };
    [[nodiscard]] Shown shown() const;

signals:
    // The copy is ready (or could not be made: `ok` false).
    void documentReady(bool ok);

protected:
    PdfViewerPopup(ProviderContainer &container, QString fileName, std::optional<QString> path,
                   std::optional<QString> url, QWidget *parent = nullptr);

    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> setUp(std::optional<QString> path, std::optional<QString> url, QString temporaryRoot);
    void turn(int by);
    void openInBrowser();
    void fail();
    void cleanUp();

    ProviderContainer &_container;
    PdfViewerPopupState _state;
    PdfCopy _copy;
    CancellationToken _cancel;
    QStackedLayout *_area;
    QPdfView *_view;
    QPushButton *_previous;
    QPushButton *_next;
    QPushButton *_browser;
};

// The PDF viewers of the two details.
class RendezvousPointPdfViewerPopup final : public PdfViewerPopup
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RendezvousPointPdfViewerPopup)

public:
    RendezvousPointPdfViewerPopup(ProviderContainer &container, QString fileName, std::optional<QString> path,
                                  std::optional<QString> url, QWidget *parent = nullptr);
    ~RendezvousPointPdfViewerPopup() override;
};

class CautionPdfViewerPopup final : public PdfViewerPopup
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CautionPdfViewerPopup)

public:
    CautionPdfViewerPopup(ProviderContainer &container, QString fileName, std::optional<QString> path,
                          std::optional<QString> url, QWidget *parent = nullptr);
    ~CautionPdfViewerPopup() override;
};

} // namespace hv
