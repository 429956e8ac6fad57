#pragma once

#include <QString>

namespace hv {

struct DegMinSec;

// The three texts of the coordinate editors.
struct DegMinSecTexts {
    QString degree;
    QString minute;
    QString second;

    friend bool operator==(const DegMinSecTexts &, const DegMinSecTexts &) = default;
};

// Texts and the decimal value of a coordinate. A value with a missing part gives empty texts.
struct DegMinSecExtension final {
    DegMinSecExtension() = delete;

    // As 35度41分00秒: seconds rounded to whole, halves away from zero, 60 seconds carried into the minutes and
    // 60 minutes into the degrees; minutes and seconds padded to two digits.
    static QString toDisplayName(const DegMinSec &value);
    static DegMinSecTexts displayEachValue(const DegMinSec &value);

    // As 35°40'52.34"N: the seconds' shortest decimal text with its fraction cut (never rounded) to two digits.
    static QString latitudeForCopyAndPaste(const DegMinSec &value);
    static QString longitudeForCopyAndPaste(const DegMinSec &value);

    // degree + minute / 60 + second / 3600, a missing minute or second counting as 0; 0 without degrees.
    static double decimalLatLon(const DegMinSec &value);
};

} // namespace hv
