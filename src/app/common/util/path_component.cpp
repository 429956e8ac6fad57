#include "common/util/path_component.h"

#include <algorithm>
#include <array>

#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// An extension longer than this is part of the name, not something to keep when the name is cut.
constexpr qsizetype kMaxExtensionBytes = 32;

bool isForbidden(QChar c)
{
    static constexpr QStringView kForbidden = u"/\\:*?\"<>|";
    return c.category() == QChar::Other_Control || kForbidden.contains(c);
}

bool isTrailingJunk(QChar c)
{
    return c == u'.' || c == u' ';
}

QString withoutTrailingJunk(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && isTrailingJunk(text.at(end - 1))) {
        --end;
    }
    text.truncate(end);
    return text;
}

qsizetype utf8Size(QStringView text)
{
    return text.toUtf8().size();
}

QString shortened(const QString &name)
{
    if (utf8Size(name) <= kMaxPathComponentBytes) {
        return name;
    }
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) {
        const QString extension = name.sliced(dot);
        const qsizetype extensionBytes = utf8Size(extension);
        if (extensionBytes <= kMaxExtensionBytes) {
            const QString stem = leadingPartWithin(name.first(dot), kMaxPathComponentBytes - extensionBytes);
            if (!stem.isEmpty()) {
                return stem + extension;
            }
        }
    }
    return withoutTrailingJunk(leadingPartWithin(name, kMaxPathComponentBytes));
}

bool isDeviceName(const QString &name)
{
    static constexpr std::array<QStringView, 4> kDevices{u"CON", u"PRN", u"AUX", u"NUL"};
    // Windows reserves the name before the first dot, whatever follows it.
    const QStringView stem = QStringView(name).left(name.indexOf(u'.'));
    for (const QStringView device : kDevices) {
        if (stem.compare(device, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return stem.size() == 4 &&
           (stem.first(3).compare(u"COM", Qt::CaseInsensitive) == 0 ||
            stem.first(3).compare(u"LPT", Qt::CaseInsensitive) == 0) &&
           stem.at(3) >= u'1' && stem.at(3) <= u'9';
}

} // namespace

QString leadingPartWithin(const QString &text, qsizetype maxBytes)
{
    // No part of more than maxBytes code units fits, and whether a position is a boundary depends on the characters
    // before it and the one at it: the finder needs to see no further.
    const QString head = text.first(std::min(text.size(), std::max<qsizetype>(0, maxBytes) + 1));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head);
    qsizetype fits = 0;
    qsizetype fitsBytes = 0;
    for (qsizetype position = finder.toNextBoundary(); position > 0; position = finder.toNextBoundary()) {
        const qsizetype bytes = fitsBytes + utf8Size(QStringView(head).sliced(fits, position - fits));
        if (bytes > maxBytes) {
            break;
        }
        fits = position;
        fitsBytes = bytes;
    }
    return text.first(fits);
}

QString sanitizePathComponent(QStringView component)
{
    QString name;
    name.reserve(component.size());
    for (const QChar c : component) {
        name.append(isForbidden(c) ? u'_' : c);
    }
    name = shortened(withoutTrailingJunk(std::move(name)));
    if (name.isEmpty()) {
        return u"_"_s;
    }
    if (isDeviceName(name)) {
        return u'_' + name;
    }
    return name;
}

} // namespace hv
