#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QRect>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

// Fails the test with the faults layoutFaults finds in `area`, each named.
#define HV_VERIFY_LAYOUT(area)                                                                                         \
    do {                                                                                                               \
        const QStringList hvLayoutFaults = ::hv::test::layoutFaults(area);                                             \
        QVERIFY2(hvLayoutFaults.isEmpty(), qPrintable(hvLayoutFaults.join(QStringLiteral("; "))));                     \
    } while (false)

namespace hv::test {

// What a user would see wrong in the layout of `area` as it stands: two shown controls (labels, boxes,
// dropdowns, buttons) that overlap, a control that sticks out of its parent, and a one-line label or a
// button too narrow for its own text. A control's own parts (a dropdown's line edit, a button's label) count
// as the control; what lies in a scroll area is checked against the scrolled content, not the viewport, and
// overlaps only with what shows of it.
inline QStringList layoutFaults(const QWidget *area)
{
    const auto isControl = [](const QWidget *w) {
        return qobject_cast<const QLabel *>(w) || qobject_cast<const QLineEdit *>(w) ||
               qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractButton *>(w) ||
               qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
               qobject_cast<const QAbstractSpinBox *>(w);
    };
    const auto nameOf = [](const QWidget *w) {
        QString name = QString::fromLatin1(w->metaObject()->className()).remove(QStringLiteral("hv::"));
        if (!w->objectName().isEmpty()) {
            name += QLatin1Char('#') + w->objectName();
        }
        if (const auto *label = qobject_cast<const QLabel *>(w); label && !label->text().isEmpty()) {
            name += QStringLiteral(" \"") + label->text() + QLatin1Char('"');
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->text().isEmpty()) {
            name += QStringLiteral(" \"") + button->text() + QLatin1Char('"');
        }
        return name;
    };
    const auto insideControl = [&](const QWidget *w) {
        for (const QWidget *up = w->parentWidget(); up && up != area; up = up->parentWidget()) {
            if (isControl(up) || (qobject_cast<const QAbstractScrollArea *>(up) && !up->inherits("QScrollArea"))) {
                return true;
            }
        }
        return false;
    };
    const auto scrolled = [](const QWidget *w) {
        const QWidget *parent = w->parentWidget();
        return parent && parent->parentWidget() && qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) &&
               static_cast<const QAbstractScrollArea *>(parent->parentWidget())->viewport() == parent;
    };

    QList<const QWidget *> controls;
    for (const QWidget *w : area->findChildren<QWidget *>()) {
        if (isControl(w) && w->isVisibleTo(area) && !w->isWindow() && !insideControl(w)) {
            const auto *label = qobject_cast<const QLabel *>(w);
            if (!label || !label->text().isEmpty() || !label->pixmap().isNull()) {
                controls << w;
            }
        }
    }

    QStringList faults;
    QList<QRect> rects;
    for (const QWidget *w : controls) {
        // What shows of it: a scroll area's viewport hides the rest of its content.
        const QRect shown = w->visibleRegion().boundingRect();
        rects << QRect(w->mapTo(area, shown.topLeft()), shown.size());
        for (const QWidget *part = w; part && part != area && !scrolled(part); part = part->parentWidget()) {
            const QWidget *parent = part->parentWidget();
            if (parent && !parent->rect().contains(part->geometry())) {
                faults << QStringLiteral("%1 is cut by %2").arg(nameOf(w), nameOf(parent));
                break;
            }
        }
        const QFontMetrics metrics = w->fontMetrics();
        if (const auto *label = qobject_cast<const QLabel *>(w);
            label && !label->wordWrap() && label->textFormat() != Qt::RichText) {
            for (const QString &line : label->text().split(QLatin1Char('\n'))) {
                if (metrics.horizontalAdvance(line) > label->contentsRect().width()) {
                    faults << QStringLiteral("%1 is too narrow for its text").arg(nameOf(w));
                    break;
                }
            }
        }
        if (const auto *button = qobject_cast<const QAbstractButton *>(w);
            button && metrics.horizontalAdvance(button->text()) > button->width()) {
            faults << QStringLiteral("%1 is too narrow for its text").arg(nameOf(w));
        }
    }
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            if (controls[i]->isAncestorOf(controls[j]) || controls[j]->isAncestorOf(controls[i])) {
                continue;
            }
            if (rects[i].intersects(rects[j])) {
                faults << QStringLiteral("%1 overlaps %2").arg(nameOf(controls[i]), nameOf(controls[j]));
            }
        }
    }
    return faults;
}

// The sizes the program's window may take: the smallest it allows and the one it opens at.
inline const QList<QSize> kWindowSizes{QSize(1450, 768), QSize(1920, 1038)};

// One row "<width>x<height>" with a column "size" for each of kWindowSizes, for a test that lays out one screen.
inline void addWindowSizeRows()
{
    QTest::addColumn<QSize>("size");
    for (const QSize size : kWindowSizes) {
        QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }
}

// Gives `widget`'s window that size and lets the layouts follow. With HV_LAYOUT_SHOTS naming a folder, the window
// is also saved there as <name>_<width>x<height>.png, to look at.
inline void layOutAt(QWidget *widget, QSize size, const QString &name)
{
    QWidget *window = widget->window();
    window->resize(size);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::qWait(1);
    }
    const QString folder = qEnvironmentVariable("HV_LAYOUT_SHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        window->grab().save(
            QDir(folder).filePath(QStringLiteral("%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
    }
}

} // namespace hv::test
