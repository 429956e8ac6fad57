/*
 * Shows one PDF page by page from a temporary copy that the viewer owns. The constructor builds
 * the area and schedules setUp(), which loads the bytes, checks them, writes the copy, opens it
 * and switches from the spinner to the view, or calls fail(). `_state` is filled after the
 * document has opened, and turn(), currentPage() and openInBrowser() do nothing useful until then.
 * cleanUp() undoes all this in a fixed order, on the close click and again in the destructor.
 */
#include "ui/common/attachment/pdf_viewer_popup.h"

#include <utility>

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "common/util/log.h"
#include "platform/directories.h"
#include "platform/url_opener.h"
#include "state/app_directory_provider.h"
#include "state/detach.h"
#include "state/url_opener_provider.h"
#include "ui/common/app_style.h"
#include "ui/common/attachment/attachment_loader_notifier.h"
#include "ui/common/attachment/attachment_placeholder.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kVerticalMargin = 56;
constexpr int kPdfViewerPopupLinkGap = 120;
constexpr int kNameMinWidth = 500;
constexpr int kWarningSize = 72;
constexpr TextStyle kPdfViewerPopupNameText{18, QFont::Bold, AppStyle::kWhite};

// A centred widget on a page of the document area.
QWidget *centred(QWidget *content, const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(content, 0, Qt::AlignCenter);
    return page;
}

// The mark of a document that could not be had; no message, as the details show none for a failed download.
QWidget *failureMark()
{
    auto *mark = new QLabel;
    mark->setPixmap(HovantaIcons::icon(HovantaIcons::warning, kWarningSize, AppStyle::kWhite)
                        .pixmap(QSize(kWarningSize, kWarningSize)));
    return centred(mark, u"pdfFailed"_s);
}

} // namespace

PdfViewerPopup::PdfViewerPopup(ProviderContainer &container, QString fileName, std::optional<QString> path,
                               std::optional<QString> url, QWidget *parent)
    : QWidget(parent), _container(container), _view(new QPdfView),
      _previous(attachmentLink(u"← 前ページへ"_s, AppStyle::kWhite)),
      _next(attachmentLink(u"次ページへ →"_s, AppStyle::kWhite)),
      _browser(attachmentLink(u"ブラウザで開く"_s, AppStyle::kWhite))
{
    setObjectName(u"pdfViewerPopup"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, kVerticalMargin, 0, kVerticalMargin);
    auto *top = new QHBoxLayout;
    QLabel *name = kPdfViewerPopupNameText.label(fileName, Qt::AlignCenter);
    name->setObjectName(u"fileName"_s);
    name->setMinimumWidth(kNameMinWidth);
    QToolButton *close = viewerCloseButton();
    top->addSpacing(close->sizeHint().width());
    top->addWidget(name, 1);
    top->addWidget(close);
    column->addLayout(top);

    // Decided before `path` and `url` are moved into the timer's lambda below; after that they can
    // no longer be asked.
    const bool hasDocument = path || url;
    _area = new QStackedLayout;
    if (hasDocument) {
        _view->setObjectName(u"pdfView"_s);
        _view->setPageMode(QPdfView::PageMode::SinglePage);
        _view->setZoomMode(QPdfView::ZoomMode::FitInView);
        _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Pages turn only through the links: neither the wheel nor a swipe moves them.
        _view->viewport()->installEventFilter(this);
        // The order fixes the indices: the spinner is 0 and thus shown first, the failure mark is
        // 1, which fail() relies on, and the view is 2.
        _area->addWidget(centred(new CircularProgressIndicator, u"pdfLoading"_s));
        _area->addWidget(failureMark());
        _area->addWidget(_view);
    } else {
        // The view was created in the initializer list and has no parent yet, so it is deleted by
        // hand. The null pointer then marks the placeholder case for shown(), turn() and
        // eventFilter().
        delete _view;
        _view = nullptr;
        _area->addWidget(new AttachmentPlaceholder);
    }
    column->addLayout(_area, 1);

    auto *links = new QHBoxLayout;
    _previous->setObjectName(u"previousPage"_s);
    _next->setObjectName(u"nextPage"_s);
    links->addStretch(1);
    links->addWidget(_previous);
    links->addSpacing(kPdfViewerPopupLinkGap);
    links->addWidget(_next);
    links->addStretch(1);
    column->addLayout(links);
    _browser->setObjectName(u"openInBrowser"_s);
    column->addWidget(_browser, 0, Qt::AlignHCenter);

    connect(close, &QToolButton::clicked, this, [this] {
        // Releases the document and its copy right at the click, without waiting for the widget to
        // be destroyed. The destructor runs the same steps again, so each must bear repeating.
        cleanUp();
        if (Navigator *navigator = Navigator::of(this)) {
            navigator->close(this);
        }
    });
    connect(_previous, &QPushButton::clicked, this, [this] { turn(-1); });
    connect(_next, &QPushButton::clicked, this, [this] { turn(1); });
    connect(_browser, &QPushButton::clicked, this, [this] { openInBrowser(); });

    if (hasDocument) {
        const QString root = container.read(directoriesProvider)->temporary();
        // On the next turn, so documentReady always comes after the viewer has been handed out.
        QTimer::singleShot(
            0, this, [this, path = std::move(path), url = std::move(url), root] { detach(setUp(path, url, root)); });
    }
}

// The view and the document are children, which the QWidget base deletes after this body, so
// cleanUp() can still use them.
PdfViewerPopup::~PdfViewerPopup()
{
    cleanUp();
}

QSize PdfViewerPopup::sizeHint() const
{
    return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
}

// Both conditions matter: the view exists from the start when there is a source, but the document
// is set once setUp() has succeeded.
int PdfViewerPopup::currentPage() const
{
    return _state.pdfController && _view ? _view->pageNavigator()->currentPage() : -1;
}

PdfViewerPopup::Shown PdfViewerPopup::shown() const
{
    if (!_view) {
        return Shown::placeholder;
    }
    const QString page = _area->currentWidget()->objectName();
    // Anything that is neither of the two named pages counts as the document, so renaming those
    // pages means changing this line too.
    return page == u"pdfLoading"_s ? Shown::loading : page == u"pdfFailed"_s ? Shown::failed : Shown::document;
}

void PdfViewerPopup::paintEvent(QPaintEvent *)
{
    // No panel of its own: the route's dark barrier shows through.
}

bool PdfViewerPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (_view && watched == _view->viewport() &&
        (event->type() == QEvent::Wheel || event->type() == QEvent::Gesture || event->type() == QEvent::TouchBegin)) {
        // Returning true swallows the event, so the view does not scroll or change page; other
        // events take the normal way.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Runs once, from the timer. Arguments come by value because they must outlive the suspension, and
// after it `self` is tested before any member is used. The steps that follow run without another
// suspension, so the viewer cannot be closed by the user between them.
QCoro::Task<> PdfViewerPopup::setUp(std::optional<QString> path, std::optional<QString> url, QString temporaryRoot)
{
    const QPointer<PdfViewerPopup> self(this);
    QCoro::Task<std::optional<QByteArray>> loading = loadAttachmentBytes(std::move(path), std::move(url), _cancel);
    const std::optional<QByteArray> bytes = co_await std::move(loading);
    if (!self) {
        co_return;
    }
    // Bytes that are missing and bytes that are no PDF end the same way, before anything is
    // written to disk.
    if (!bytes || !isPdf(*bytes)) {
        fail();
        co_return;
    }
    std::optional<PdfCopy> copy = makePdfCopy(*bytes, temporaryRoot);
    if (!copy) {
        log.error(u"the PDF copy could not be written"_s);
        fail();
        co_return;
    }
    // Handed to the member before the document is opened, so that cleanUp() removes the copy even
    // if opening it fails below.
    _copy = std::move(*copy);
    auto *document = new QPdfDocument(this);
    // Loading from a path reports its result at once, so no status signal has to be awaited.
    if (document->load(_copy.path) != QPdfDocument::Error::None) {
        delete document;
        fail();
        co_return;
    }
    // Set after the successful load: these two fields are what make the page links and the browser
    // link work.
    _state.pdfController = document;
    _state.temporaryPath = _copy.path;
    _view->setDocument(document);
    _view->pageNavigator()->jump(0, {}, 0);
    _area->setCurrentWidget(_view);
    // Emitted last, so that a receiver finds the document, the path and the first page in place.
    emit documentReady(true);
}

// Index 1 is the failure mark. It exists because setUp(), the one caller, runs just for an entry
// with a source. `_state` stays empty, which keeps the links inert.
void PdfViewerPopup::fail()
{
    _area->setCurrentIndex(1);
    emit documentReady(false);
}

// Moves by `by` pages and ignores a step past either end: with 3 pages, 2 + 1 = 3 and 0 - 1 = -1
// are both refused.
void PdfViewerPopup::turn(int by)
{
    if (!_state.pdfController || !_view) {
        return;
    }
    const int page = _view->pageNavigator()->currentPage() + by;
    if (page < 0 || page >= _state.pdfController->pageCount()) {
        return;
    }
    _view->pageNavigator()->jump(page, {}, 0);
}

void PdfViewerPopup::openInBrowser()
{
    // Empty before setUp() has succeeded and again after cleanUp(), so a click then does nothing.
    if (_state.temporaryPath.isEmpty()) {
        return;
    }
    // Only the viewer's own copy goes out, never a name or address from the server.
    _container.read(urlOpenerProvider)->open(QUrl::fromLocalFile(_state.temporaryPath));
}

// The order counts: the download is cancelled, the view lets go of the document, the document
// closes its file, and then the copy is removed. It is also called when no document was opened,
// hence the checks.
void PdfViewerPopup::cleanUp()
{
    _cancel.cancel();
    if (_state.pdfController) {
        if (_view) {
            _view->setDocument(nullptr);
        }
        // Closed first: an open file cannot be removed everywhere.
        _state.pdfController->close();
    }
    if (!_copy.remove()) {
        // The system's viewer may still hold the copy; the next start-up sweeps it.
        log.error(u"the PDF copy's folder could not be removed"_s);
    }
    // Cleared even if the removal failed, so the browser link no longer hands out a copy that is
    // being given up.
    _state.temporaryPath.clear();
}

// Adds nothing to the base but its own object name, set after the base constructor and thus
// replacing the general one.
RendezvousPointPdfViewerPopup::RendezvousPointPdfViewerPopup(ProviderContainer &container, QString fileName,
                                                             std::optional<QString> path, std::optional<QString> url,
                                                             QWidget *parent)
    : PdfViewerPopup(container, std::move(fileName), std::move(path), std::move(url), parent)
{
    setObjectName(u"rendezvousPointPdfViewerPopup"_s);
}

RendezvousPointPdfViewerPopup::~RendezvousPointPdfViewerPopup() = default;

CautionPdfViewerPopup::CautionPdfViewerPopup(ProviderContainer &container, QString fileName,
                                             std::optional<QString> path, std::optional<QString> url, QWidget *parent)
    : PdfViewerPopup(container, std::move(fileName), std::move(path), std::move(url), parent)
{
    setObjectName(u"cautionPdfViewerPopup"_s);
}

CautionPdfViewerPopup::~CautionPdfViewerPopup() = default;

} // namespace hv
