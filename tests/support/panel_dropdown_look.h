#pragma once

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QString>

namespace hv::test {

// The shown `box` as its window draws it, a pixel per point.
inline QImage drawnFace(const QWidget *box)
{
    QWidget *window = box->window();
    return window->grab(QRect(box->mapTo(window, QPoint(0, 0)), box->size()))
        .toImage()
        .scaled(box->size())
        .convertToFormat(QImage::Format_RGB32);
}

// Why the shown `box` does not draw the side panel's input look (panelInputStyleSheet), read off the pixels of its
// window around it: empty when it does. The look: a white face with rounded corners through which the ground shows
// (the ground must not be white).
inline QString panelInputLookFault(const QWidget *box, const QImage &face)
{
    const auto white = [&face](int x, int y) { return qGray(face.pixel(x, y)) >= 250; };
    if (white(0, 0) || white(box->width() - 1, box->height() - 1)) {
        return QStringLiteral("square corners");
    }
    // Above the text, across the face between the rounded corners.
    for (int x = 6; x < box->width() - 6; ++x) {
        if (!white(x, 4)) {
            return QStringLiteral("no white face at x %1").arg(x);
        }
    }
    return {};
}

inline QString panelInputLookFault(const QWidget *box)
{
    return panelInputLookFault(box, drawnFace(box));
}

// Why the shown `box`, whose text ends before its middle, does not draw as the side panel's dropdown (panelDropdown):
// empty when it does. The look: the panel's input look, the expand icon's dark strokes at the right end, and nothing
// else drawn between the face's middle and the icon.
inline QString panelDropdownLookFault(const QComboBox *box)
{
    const auto *icon = box->findChild<const QLabel *>(QStringLiteral("expandIcon"));
    if (!icon || !icon->isVisible()) {
        return QStringLiteral("no expand icon");
    }
    const QImage face = drawnFace(box);
    if (const QString fault = panelInputLookFault(box, face); !fault.isEmpty()) {
        return fault;
    }
    const auto white = [&face](int x, int y) { return qGray(face.pixel(x, y)) >= 250; };
    const QRect iconArea(icon->mapTo(box, QPoint(0, 0)), icon->size());
    for (int x = box->width() / 2; x < iconArea.left(); ++x) {
        if (!white(x, box->height() / 2)) {
            return QStringLiteral("a mark before the expand icon at x %1").arg(x);
        }
    }
    int strokes = 0;
    for (int y = iconArea.top(); y <= iconArea.bottom(); ++y) {
        for (int x = iconArea.left(); x <= iconArea.right(); ++x) {
            strokes += qGray(face.pixel(x, y)) < 96 ? 1 : 0;
        }
    }
    return strokes > 10 ? QString() : QStringLiteral("the expand icon draws nothing");
}

} // namespace hv::test
