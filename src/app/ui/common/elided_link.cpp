#include "ui/common/elided_link.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QFontMetricsF>
#include <QtMath>

using namespace Qt::StringLiterals;

namespace hv {

ElidedLink::ElidedLink(QString text, QWidget *parent) : QPushButton(parent), _text(std::move(text))
{
    setText(QString(_text).replace(u'&', u"&&"_s));
    // A button's own policy keeps it at least as wide as its hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

ElidedLink::~ElidedLink() = default;

QString ElidedLink::shownText() const
{
    return QString(text()).replace(u"&&"_s, u"&"_s);
}

QSize ElidedLink::sizeHint() const
{
    // The button's hint for the whole text, whatever part of it shows now, at the text's full width: the whole
    // pixels of an advance can fall short of it.
    QSize hint = QPushButton::sizeHint();
    hint.rwidth() += wholeTextWidth() - fontMetrics().horizontalAdvance(shownText());
    return hint;
}

QSize ElidedLink::minimumSizeHint() const
{
    return {0, QPushButton::minimumSizeHint().height()};
}

void ElidedLink::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    fit();
}

void ElidedLink::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // A font or a style sheet given later measures the text anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fit();
    }
}

int ElidedLink::wholeTextWidth() const
{
    return qCeil(QFontMetricsF(font()).horizontalAdvance(_text));
}

void ElidedLink::fit()
{
    // The button's own room around its text, as it measures it for the text it shows.
    const int margins = QPushButton::sizeHint().width() - fontMetrics().horizontalAdvance(shownText());
    const int room = std::max(width() - margins, 0);
    const QString shown = wholeTextWidth() <= room ? _text : fontMetrics().elidedText(_text, Qt::ElideRight, room);
    if (shown != shownText()) {
        setText(QString(shown).replace(u'&', u"&&"_s));
    }
}

} // namespace hv
