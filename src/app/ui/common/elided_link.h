#pragma once

#include <QPushButton>

namespace hv {

// A text link on one line that is as wide as its text up to the room its layout gives it, where it keeps the
// text's start and ends with an ellipsis (a QPushButton would cut its centred text at both ends and refuse to
// shrink below it). The text is plain: an "&" shows as itself. Its look (flat, underlined, colour) is the
// caller's.
class ElidedLink final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElidedLink)

public:
    explicit ElidedLink(QString text, QWidget *parent = nullptr);
    ~ElidedLink() override;

    [[nodiscard]] const QString &fullText() const { return _text; }
    // The text as drawn now, "…" included.
    [[nodiscard]] QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The whole text's width in whole pixels, rounded up.
    [[nodiscard]] int wholeTextWidth() const;
    void fit();

    QString _text;
};

} // namespace hv
