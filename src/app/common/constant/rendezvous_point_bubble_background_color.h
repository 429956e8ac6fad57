/*
 * Ties each bubble colour to its stored code, its Japanese label and the ARGB value to paint. One
 * table holds all of it: code(), label() and color() look up the row of a value, and
 * rendezvousPointBubbleBackgroundColorFrom() goes the other way, from code text to value. White is
 * both the first row and the fallback for text that matches no code.
 */
#pragma once

#include <array>
#include <optional>

#include <QRgb>
#include <QString>
#include <QStringView>

#include "common/util/enum_table.h"

namespace hv {

// The background colour of a rendezvous point's speech bubble on the map; the server and the store carry
// it as its code text.
enum class RendezvousPointBubbleBackgroundColor {
    white,
    red,
    orange,
    yellow,
    yellowGreen,
    green,
    blueGreen,
    blue,
    bluePurple,
    purple,
    redPurple
};

// A row type of its own, because these rows carry a paint colour beside the name, code and label.
// The views point at string literals, which live as long as the program.
struct BubbleColorEntry {
    RendezvousPointBubbleBackgroundColor value;
    QStringView name;
    QStringView code;
    QStringView label;
    QRgb color;
};

constexpr auto enumTable(RendezvousPointBubbleBackgroundColor)
{
    using C = RendezvousPointBubbleBackgroundColor;
    using E = BubbleColorEntry;
    // Rows are filled by position, so their order must follow the fields of BubbleColorEntry.
    // Colours read as 0xAARRGGBB: red, 0xFFFFB9B9, has alpha FF, red FF, green B9 and blue B9.
    return std::array{E{C::white, u"white", u"0", u"白", 0xFFFFFFFF},
                      E{C::red, u"red", u"1", u"赤", 0xFFFFB9B9},
                      E{C::orange, u"orange", u"2", u"橙", 0xFFFFD6B9},
                      E{C::yellow, u"yellow", u"3", u"黄", 0xFFFFF4B9},
                      E{C::yellowGreen, u"yellowGreen", u"4", u"黄緑", 0xFFCFFFB9},
                      E{C::green, u"green", u"5", u"緑", 0xFFB9FFD1},
                      E{C::blueGreen, u"blueGreen", u"6", u"青緑", 0xFFB9FFF7},
                      E{C::blue, u"blue", u"7", u"青", 0xFFE2E2FF},
                      E{C::bluePurple, u"bluePurple", u"8", u"青紫", 0xFFD8B9FF},
                      E{C::purple, u"purple", u"9", u"紫", 0xFFFFB9F8},
                      E{C::redPurple, u"redPurple", u"10", u"赤紫", 0xFFFFB9DB}};
}

constexpr QStringView enumTypeName(RendezvousPointBubbleBackgroundColor)
{
    return u"RendezvousPointBubbleBackgroundColor";
}

[[nodiscard]] constexpr QStringView code(RendezvousPointBubbleBackgroundColor color)
{
    return enumEntry(color)->code;
}

[[nodiscard]] constexpr QStringView label(RendezvousPointBubbleBackgroundColor color)
{
    return enumEntry(color)->label;
}

// Fully opaque.
[[nodiscard]] constexpr QRgb color(RendezvousPointBubbleBackgroundColor value)
{
    return enumEntry(value)->color;
}

// Compares whole texts, never numbers: "010", " 1", "11", the empty text and null give white.
[[nodiscard]] inline RendezvousPointBubbleBackgroundColor
rendezvousPointBubbleBackgroundColorFrom(const std::optional<QString> &code)
{
    // The optional is tested before it is dereferenced, so null never reaches the lookup; "10"
    // gives redPurple.
    return code ? enumFromCode(QStringView(*code), RendezvousPointBubbleBackgroundColor::white)
                : RendezvousPointBubbleBackgroundColor::white;
}

} // namespace hv
