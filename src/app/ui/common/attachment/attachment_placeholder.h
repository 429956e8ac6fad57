#pragma once

#include <QColor>
#include <QLabel>

class QPushButton;
class QToolButton;

namespace hv {

// Stands for an attachment that has neither a local file nor a server copy: a grey box asking to open the
// detail again while online.
class AttachmentPlaceholder final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttachmentPlaceholder)

public:
    static constexpr QStringView kText = u"ローカルデータに画像がありませんでした。画像取得のため、\n"
                                         u"オンライン時に再度詳細画面を開いてください。";

    explicit AttachmentPlaceholder(QWidget *parent = nullptr);
    ~AttachmentPlaceholder() override;
};

// An underlined text link of the attachment views (the viewers' paging, the forms' "ファイル選択").
QPushButton *attachmentLink(const QString &text, const QColor &colour, int pixelSize = 16);
// Gives `link` the look of attachmentLink (the details' PDF names, which cut their text themselves).
void dressAsAttachmentLink(QPushButton *link, const QColor &colour, int pixelSize = 16);
// The viewers' close button: the close glyph, 36 px, white.
QToolButton *viewerCloseButton();

} // namespace hv
