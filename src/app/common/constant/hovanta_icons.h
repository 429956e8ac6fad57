#pragma once

#include <array>
#include <cstddef>

#include <QStringView>

class QColor;
class QFont;
class QIcon;

namespace hv {

// Code points of the program's icon font, all in the Private Use Area. The font and every glyph the program
// draws are listed here, and only here. The glyphs come from the Material Icons font (Apache-2.0), which
// the widget layer embeds; kGlyphs maps each code point onto the font's own.
struct HovantaIcons final {
    HovantaIcons() = delete;

    static constexpr QStringView kFontFamily = u"Material Icons";

    // The menus' glyphs sit on the code points their design fixes; the management screens' own icons
    // (account, locationGroup, rendezvousPoint) are free to move and keep clear of those.
    static constexpr char16_t close = 0xE805;
    static constexpr char16_t warning = 0xE80A;
    static constexpr char16_t add = 0xE815;
    static constexpr char16_t delete_ = 0xE806;
    static constexpr char16_t flightMemo = 0xE807;
    static constexpr char16_t settings = 0xE80B;
    static constexpr char16_t backToMain = 0xE810;
    static constexpr char16_t accountAttribute = 0xE811;
    static constexpr char16_t location = 0xE812;
    static constexpr char16_t logout = 0xE813;
    static constexpr char16_t openMenu = 0xE814;
    static constexpr char16_t search = 0xE816;
    static constexpr char16_t syncData = 0xE819;
    static constexpr char16_t account = 0xE821;
    static constexpr char16_t locationGroup = 0xE822;
    static constexpr char16_t rendezvousPoint = 0xE823;
    static constexpr char16_t wifi = 0xE830;
    static constexpr char16_t wifiOff = 0xE831;
    static constexpr char16_t edit = 0xE840;
    static constexpr char16_t expand = 0xE842;
    // The menu of a detail's header.
    static constexpr char16_t more = 0xE845;
    static constexpr char16_t visibility = 0xE8F4;
    static constexpr char16_t visibilityOff = 0xE8F5;
    // The map pin's buttons.
    static constexpr char16_t copy = 0xE843;
    static constexpr char16_t listAdd = 0xE844;
    // The pagers of the flight memo history and the rendezvous-point list.
    static constexpr char16_t firstPage = 0xE820;
    static constexpr char16_t pagerBack = 0xE81F;
    static constexpr char16_t pagerNext = 0xE81E;
    static constexpr char16_t lastPage = 0xE81D;

    struct Glyph {
        char16_t codePoint;
        char16_t fontCodePoint;
    };

    static constexpr std::array kGlyphs{
        Glyph{close, 0xE5CD},            // close
        Glyph{warning, 0xE002},          // warning
        Glyph{add, 0xE145},              // add
        Glyph{delete_, 0xE872},          // delete
        Glyph{flightMemo, 0xE85D},       // assignment
        Glyph{settings, 0xE8B8},         // settings
        Glyph{backToMain, 0xE55B},       // map
        Glyph{accountAttribute, 0xEA67}, // badge
        Glyph{location, 0xE0C8},         // location_on
        Glyph{logout, 0xE9BA},           // logout
        Glyph{openMenu, 0xE5D2},         // menu
        Glyph{search, 0xE8B6},           // search
        Glyph{syncData, 0xE627},         // sync
        Glyph{account, 0xE7FD},          // person
        Glyph{locationGroup, 0xE1A0},    // workspaces
        Glyph{rendezvousPoint, 0xE904},  // flight_land
        Glyph{wifi, 0xE63E},             // wifi
        Glyph{wifiOff, 0xE648},          // wifi_off
        Glyph{visibility, 0xE8F4},       // visibility
        Glyph{visibilityOff, 0xE8F5},    // visibility_off
        Glyph{edit, 0xE3C9},             // edit
        Glyph{expand, 0xE5CF},           // expand_more
        Glyph{more, 0xE5D3},             // more_horiz
        Glyph{copy, 0xE14D},             // content_copy
        Glyph{listAdd, 0xE03B},          // playlist_add
        Glyph{firstPage, 0xE5DC},        // first_page
        Glyph{pagerBack, 0xE5CB},        // chevron_left
        Glyph{pagerNext, 0xE5CC},        // chevron_right
        Glyph{lastPage, 0xE5DD},         // last_page
    };

    // No two rows share a code point, or one glyph would hide another.
    static constexpr bool codePointsAreUnique()
    {
        for (std::size_t i = 0; i < kGlyphs.size(); ++i) {
            for (std::size_t j = i + 1; j < kGlyphs.size(); ++j) {
                if (kGlyphs[i].codePoint == kGlyphs[j].codePoint) {
                    return false;
                }
            }
        }
        return true;
    }

    // The font's code point for one of ours, or 0 when the table has no such row.
    static constexpr char16_t fontCodePoint(char16_t codePoint)
    {
        for (const Glyph &glyph : kGlyphs) {
            if (glyph.codePoint == codePoint) {
                return glyph.fontCodePoint;
            }
        }
        return 0;
    }

    // Drawing needs the embedded font, so these two live in the widget layer (hv_ui).
    // The icon font at a logical pixel size.
    static QFont font(int pixelSize);
    // The glyph in `colour`, `pixelSize` logical pixels square and sharp at every device pixel ratio; a null
    // icon for a code point that has no row.
    static QIcon icon(char16_t codePoint, int pixelSize, const QColor &colour);
};

static_assert(HovantaIcons::codePointsAreUnique(), "two HovantaIcons rows share a code point");

} // namespace hv
