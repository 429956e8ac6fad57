#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace hv {

// The frame every page is drawn in: a title bar with the back action, the title and room for the page's
// own actions at its end, and the body below. Pages derive from it and fill body(), as dialogs do with
// AlertDialog. The back action closes the route that holds the page, without a value.
class PageScaffold : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageScaffold)

public:
    ~PageScaffold() override;

    QString title() const;
    void setTitle(const QString &title);

protected:
    explicit PageScaffold(const QString &title, QWidget *parent = nullptr);

    QVBoxLayout *body() const { return _body; }
    // The end of the title bar, for the page's own buttons.
    QHBoxLayout *actions() const { return _actions; }
    // Pages that must ask before leaving (unsaved input) override this and close the route themselves. Esc
    // closes a dismissable page route without asking, so such pages are opened as not dismissable.
    virtual void back();

    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *_title;
    QHBoxLayout *_actions;
    QVBoxLayout *_body;
};

} // namespace hv
