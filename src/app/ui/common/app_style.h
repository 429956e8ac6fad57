#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QSize>
#include <QString>
#include <QStringView>

class QLabel;
class QWidget;

namespace hv {

// A text look: logical pixel size, weight, colour and letter spacing in logical pixels.
struct TextStyle {
    int pixelSize = 14;
    QFont::Weight weight = QFont::Normal;
    QColor colour = QColor(0x00, 0x00, 0x00);
    qreal letterSpacing = 0;

    QFont font() const;
    // Sets the font and the text colour of a label, button or input.
    void apply(QWidget *widget) const;
    // A label in this style that shows `text` as plain text (texts from the server are never rich text).
    QLabel *label(const QString &text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) const;
};

// The look of an outlined button (see OutlinedButton).
struct ButtonStyle {
    QColor label;
    QColor border;
    QColor fill;
    int radius = 16;
    QSize size;
};

// The palette, the typography, the button styles and the metrics that several screens share; widgets take
// their colours and fonts from here only. A size or gap that only one screen uses (a column width, the gaps
// of its form) is a constant in that screen's .cpp, so this file does not grow with every screen.
struct AppStyle final {
    AppStyle() = delete;

    // Code names this family; start-up maps it onto the installed Japanese face.
    static constexpr QStringView kFontFamily = u"NotoSansJP";

    // Colours with a meaning shared by the screens.
    static constexpr QColor kPrimary{0x00, 0x85, 0xFF};
    static constexpr QColor kPrimaryGradientEnd{0x00, 0x60, 0xB8};
    static constexpr QColor kDisabledFill{0x6C, 0x6C, 0x6C};
    static constexpr QColor kDisabledLabel{0xC9, 0xC9, 0xC9};
    static constexpr QColor kDanger{0xEC, 0x24, 0x24};
    static constexpr QColor kListHeaderText{0xD6, 0xD6, 0xD6};
    static constexpr QColor kDivider{0xC9, 0xC9, 0xC9};
    static constexpr QColor kBlack{0x00, 0x00, 0x00};
    static constexpr QColor kWhite{0xFF, 0xFF, 0xFF};

    // The application theme.
    static constexpr QColor kThemeDisabled{0xA8, 0xA8, 0xA8};
    static constexpr QColor kDialogBackground = kWhite;
    static constexpr QColor kDialogBarrier{0x00, 0x00, 0x00, 0x8A};
    static constexpr QColor kProgressBarrier{0x00, 0x00, 0x00, 0x80};
    static constexpr QColor kProgressIndicator = kPrimary;
    static constexpr QColor kScrollbarThumb = kPrimary;
    static constexpr int kOutlinedButtonRadius = 4;

    // Alert dialogs: a white card in the window, kept clear of its edges.
    static constexpr int kAlertDialogRadius = 28;
    static constexpr int kAlertDialogPadding = 24;
    static constexpr int kAlertDialogSpacing = 16;
    static constexpr int kAlertDialogMaxTextWidth = 560;
    static constexpr QMargins kDialogInsets{40, 24, 40, 24};
    static constexpr int kWarningImageSize = 56;
    static constexpr QStringView kWarningImage = u"asset/image/warning.png";

    // Buttons.
    static constexpr int kButtonHeight = 56;
    static constexpr int kButtonRadius = 16;
    static constexpr int kButtonSpacing = 8;
    // The rows of a form and of a deletion's confirmation: the gap between rows, and between a row's label
    // and its value.
    static constexpr int kFormRowGap = 16;
    static constexpr int kFormLabelGap = 6;

    // Check boxes: a square with a dark border, filled with the theme's colour and a white tick when on.
    static constexpr int kCheckBoxSize = 20;
    static constexpr QColor kCheckBoxBorder{0x33, 0x33, 0x33};

    // The circular progress indicator.
    static constexpr int kProgressIndicatorSize = 36;
    static constexpr int kProgressIndicatorStroke = 4;

    // The login screen.
    static constexpr QColor kLoginBackground{0x1B, 0x1B, 0x1B};
    static constexpr QColor kLoginMutedText{0x9E, 0x9E, 0x9E};
    static constexpr QColor kLoginLabel = kWhite;
    static constexpr QColor kLoginError{0xFF, 0x5C, 0x5C};
    static constexpr QStringView kLoginLogo = u"asset/image/logo.png";
    static constexpr QColor kLoginInputFill = kWhite;
    static constexpr QColor kLoginInputBorder{0x6C, 0x6C, 0x6C};
    static constexpr QColor kLoginInputFocusBorder = kPrimary;
    static constexpr QColor kLoginHint = kLoginMutedText;
    static constexpr QColor kLoginEyeIcon{0x6C, 0x6C, 0x6C};

    // The licence page, in the dark scheme.
    static constexpr QColor kLicenseBackground{0x12, 0x12, 0x12};
    static constexpr QColor kLicenseSurface{0x1E, 0x1E, 0x1E};
    static constexpr QColor kLicenseSelection{0x33, 0x33, 0x33};
    static constexpr QColor kLicenseText{0xE0, 0xE0, 0xE0};

    // The controls over the map: the scale rulers and the zoom slider, on translucent grey so the map shows
    // through.
    static constexpr QColor kMapControlBackground{0x9E, 0x9E, 0x9E, 0x80};
    static constexpr int kMapControlRadius = 8;
    static constexpr QColor kMapControlInk = kBlack;
    static constexpr QColor kMapSliderActive = kBlack;
    static constexpr QColor kMapSliderInactive{0xDE, 0xE0, 0xE4};
    static constexpr QColor kMapSliderThumbOverlay{0x00, 0x00, 0x00, 70};

    // The aerodromes' zones over the map: translucent blue with an opaque outline (alpha 51 is 20 %).
    static constexpr QColor kAirspaceOutline = kPrimary;
    static constexpr QColor kAirspaceFill{0x00, 0x85, 0xFF, 0x33};

    // The map's display settings panel and its switch rows, dark over the tiles.
    static constexpr QColor kMapPanelBackground{0x1B, 0x1B, 0x1B, 0xE6};
    static constexpr QColor kMapPanelDivider{0x4A, 0x4A, 0x4A};
    static constexpr int kMapPanelRadius = 10;
    // Toggle switches: the track blue when on, dark grey when off, the thumb white.
    static constexpr QColor kSwitchTrackOn = kPrimary;
    static constexpr QColor kSwitchTrackOff = kDisabledFill;
    static constexpr QColor kSwitchThumb = kWhite;

    // Details shown over the map.
    static constexpr int kMapDetailRadius = 16;

    // The map's markers: the selected bubble, the dots at zoom level 12 (a shade apart from the selection).
    static constexpr QColor kMapSelectedBubble = kPrimary;
    static constexpr QColor kMapSelectedBubbleText = kWhite;
    static constexpr QColor kMapBubbleText = kBlack;
    static constexpr QColor kMapBubble = kWhite;
    static constexpr QColor kMapRendezvousPointDot{0x00, 0x84, 0xFF};
    // The map's short notices: a dark floating bar, white text, red for failures.
    static constexpr QColor kNotificationBackground{0x32, 0x32, 0x32};
    static constexpr QColor kNotificationText = kWhite;
    static constexpr QColor kNotificationErrorText{0xFF, 0x5C, 0x5C};
    // The float menu and its choice, and the toast of the caution placing.
    static constexpr QColor kFloatMenuButton = kBlack;
    static constexpr QColor kFloatMenuChoice = kWhite;
    static constexpr QColor kFloatMenuBarrier{0x00, 0x00, 0x00, 0x99};
    static constexpr QColor kCautionToastBackground{0x00, 0x00, 0x00, 0xB3};
    // The menus beside the map and on the management screens, and the side panels over the map.
    static constexpr QColor kMenuBackground{0x1B, 0x1B, 0x1B};
    static constexpr QColor kMenuSelection = kPrimary;
    static constexpr QColor kMenuText = kWhite;
    static constexpr QColor kOnline{0x5E, 0xB2, 0xFF};
    static constexpr QColor kOffline{0xFF, 0x5C, 0x5C};
    static constexpr QColor kSegmentTrack{0x33, 0x33, 0x33};
    static constexpr QColor kSegmentHighlight = kPrimary;
    static constexpr QStringView kMenuLogo = u"asset/image/logo.png";

    // Text styles.
    static constexpr TextStyle kButtonLabel{18, QFont::Black, kWhite};
    static constexpr TextStyle kDialogMessage{18, QFont::Bold};
    static constexpr TextStyle kTitle{18, QFont::Bold};
    static constexpr TextStyle kBodyBold{16, QFont::Bold};
    static constexpr TextStyle kBody{16, QFont::Normal};
    static constexpr TextStyle kDeleteLabel{18, QFont::Bold, kDanger};
    static constexpr TextStyle kWarning{16, QFont::Normal, kDanger};
    // The red line under a form's box that the server refused ("※…はすでに登録されています").
    static constexpr TextStyle kFormError{14, QFont::Normal, kDanger};
    static constexpr TextStyle kListHeader{14, QFont::Bold, kListHeaderText, 0.02};
    static constexpr TextStyle kLoginVersion{14, QFont::Normal, kLoginMutedText};
    static constexpr TextStyle kLoginFieldLabel{16, QFont::Normal, kLoginLabel};
    static constexpr TextStyle kLoginInput{16, QFont::Normal, kBlack};
    static constexpr TextStyle kLoginErrorText{14, QFont::Bold, kLoginError};
    static constexpr TextStyle kLoginLink{14, QFont::Normal, kLoginMutedText};
    static constexpr TextStyle kLicenseTitle{24, QFont::Bold, kWhite};
    static constexpr TextStyle kLicenseVersion{14, QFont::Normal, kLoginMutedText};
    static constexpr TextStyle kLicenseName{16, QFont::Normal, kWhite};
    static constexpr TextStyle kLicenseBody{14, QFont::Normal, kLicenseText};
    static constexpr TextStyle kMapControlLabel{14, QFont::Bold, kMapControlInk};
    static constexpr TextStyle kMapPanelTitle{16, QFont::Bold, kWhite};
    static constexpr TextStyle kMapPanelLabel{16, QFont::Normal, kWhite};
    static constexpr TextStyle kMenuEntry{16, QFont::Medium, kMenuText};
    static constexpr TextStyle kRailLabel{12, QFont::Medium, kMenuText};
    static constexpr TextStyle kMenuOption{14, QFont::Medium, kMenuText};
    static constexpr TextStyle kNetworkStatus{14, QFont::Medium, kOnline};
    static constexpr TextStyle kSegmentLabel{18, QFont::Bold, kMenuText};
    // The line under the busy overlay's spinner, on its dark barrier.
    static constexpr TextStyle kProgressCaption{18, QFont::Bold, kWhite};

    // Outlined button styles, created on first use and shared.
    static const ButtonStyle &blackFontButton();
    static const ButtonStyle &redNewFontButton();
    static const ButtonStyle &blueCopyButton();
    static const ButtonStyle &whiteAddFlightMemoButton();

    // A bundled image scaled to `height` logical pixels, sharp at the application's device pixel ratio.
    static QLabel *imageLabel(QStringView resource, int height);

    // The login inputs: white, rounded, the hint in kLoginHint, the password mask "•".
    static QString loginInputStyleSheet();
    // The login screen's text links: grey, underlined, no frame.
    static QString loginLinkStyleSheet();
};

} // namespace hv
