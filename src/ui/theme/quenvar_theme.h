// The application's theme for Qt Widgets: colours, fonts and the style sheet.
//
// `buildTheme(language, brightness)` gives a `QuenvarTheme`: a colour scheme made from the navy
// seed 0xFF0B1F3A (primary navy in the light theme, 0xFF9DB7E0 in the dark one, secondary green
// 0xFF10B981, surface white or 0xFF0E1726, error red 0xFFDC2626; every other colour is a tone of
// the seed's palettes), the money colours `QuenvarColors`, the font (Noto Sans Arabic with the
// fallback Noto Sans for Dari and Pashto, the reverse for English), a QPalette and an application
// style sheet.
//
// `applyTheme(theme)` makes it the application's (palette, font, style sheet, Fusion style) at
// once, `animateTheme(theme)` moves the application's colours from those shown to the theme's
// over 200 ms, linearly (fonts, text scale and language switch at once), and `themeOf(widget)`
// gives the theme that applies to a widget (while the colours move, the theme between the two). The
// theme is one for the whole application: Qt does not let a palette set on a window reach widgets
// styled by a style sheet reliably, so windows do not carry themes of their own.
//
// The style sheet is flat: fields, cards and bars have thin borders and rounded corners and no
// shadow; a focused field is outlined in the secondary green and a field with an error in the
// error red; buttons are filled and at least 64 by 48 with a label of weight 600. Widgets choose
// a look with dynamic properties (set them with `setStyleRole`, which re-polishes the widget):
//
//   QPushButton  variant = "filled" (the default), "tonal", "outlined", "text"
//   QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, spin boxes   error = true   (`setFieldError`)
//   QFrame       role = "card", "topBar" (bar with a divider below), "navigationRail" (navy),
//                "divider" (a 1-unit line in the outline-variant colour)
//   QToolButton  shellArea = "rail" (a destination of the navigation rail: muted on the navy,
//                green when checked); role = "chip", "rowMenu"
//   QLabel       textStyle = "displaySmall", "headlineMedium", "headlineSmall", "titleLarge",
//                "titleMedium", "titleSmall", "bodyLarge", "bodyMedium", "bodySmall",
//                "labelLarge", "labelMedium", "labelSmall"
//                tone = "primary", "secondary", "muted", "error", "income", "expense", "warning"
//                weight = "500", "600", "700"
//
// Sizes in the style sheet are logical pixels multiplied by the text scale given to buildTheme.
// applyTheme turns on Qt::AA_UseStyleSheetPropagationInWidgetStyles: palettes and fonts flow from
// the application to every widget as without a style sheet, and a colour or font that a rule sets
// on a widget reaches its children too.
#pragma once

#include "services/app_enums.h"
#include "ui/app_export.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QEvent;
class QStyleOptionButton;
class QStylePainter;
class QWidget;

namespace quenvar {

enum class Brightness { light, dark };

// The three money colours, the same in both brightnesses.
struct QUENVAR_APP_EXPORT QuenvarColors {
  QColor income;   // 0xFF15803D green: income figures
  QColor expense;  // 0xFFDC2626 red: expense figures and losses
  QColor warning;  // 0xFFEA580C orange: warnings, the offline chip

  static QuenvarColors standard();
  // One colour interpolated channel by channel (alpha, red, green, blue) from a to b at t.
  static QColor lerpColor(const QColor& a, const QColor& b, double t);
  // This value when `other` is absent; else each colour interpolated channel by channel (alpha,
  // red, green, blue) from this value's to the other's at t (0 gives this, 1 the other).
  QuenvarColors lerp(const std::optional<QuenvarColors>& other, double t) const;

  friend bool operator==(const QuenvarColors&, const QuenvarColors&) = default;
};

// A colour scheme in the roles of the third generation of material design.
struct ColorScheme {
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QColor tertiary, onTertiary;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
  QColor surfaceContainerLow, surfaceContainer, surfaceContainerHigh;
  QColor outline, outlineVariant;
  QColor inverseSurface, onInverseSurface, inversePrimary;
  QColor shadow, scrim;
};

// The text roles of the theme, with their sizes in logical pixels at text scale 1.
enum class TextRole {
  displaySmall,    // 36
  headlineMedium,  // 28
  headlineSmall,   // 24
  titleLarge,      // 22
  titleMedium,     // 16, weight 500
  titleSmall,      // 14, weight 500
  bodyLarge,       // 16
  bodyMedium,      // 14
  bodySmall,       // 12
  labelLarge,      // 14, weight 500
  labelMedium,     // 12, weight 500
  labelSmall,      // 11, weight 500
};

struct QUENVAR_APP_EXPORT QuenvarTheme {
  AppLanguage language = AppLanguage::dari;
  Brightness brightness = Brightness::light;
  double textScale = 1.0;

  QColor seed;  // 0xFF0B1F3A
  ColorScheme scheme;
  QuenvarColors colors;
  // The navigation rail: navy, with muted labels and icons and a green selected icon.
  QColor railBackground, railForeground, railSelected;
  QColor disabledText;  // on-surface at 38 %

  // "Noto Sans Arabic" then "Noto Sans" for Dari and Pashto; the reverse for English.
  QStringList fontFamilies;
  QFont font;  // the body font (body medium) with those families

  QPalette palette;
  QString styleSheet;

  Qt::LayoutDirection layoutDirection() const;
  // The font of a text role at this theme's text scale.
  QFont textStyle(TextRole role) const;
  // Pixel size of a role at this theme's text scale.
  int pixelSize(TextRole role) const;
};

// The complete theme for a language and a brightness. `textScale` (1.0, 1.15 or 1.3) scales every
// text size.
QUENVAR_APP_EXPORT QuenvarTheme buildTheme(AppLanguage language, Brightness brightness,
                                           double textScale = 1.0);

// The theme between `from` and `to` at t (0 gives from's colours, 1 to's): each colour of the
// scheme, the money colours (QuenvarColors::lerp), the rail's and the disabled text colour
// interpolated linearly; language, brightness, fonts and text scale are to's. Palette and style
// sheet are built from the interpolated colours.
QUENVAR_APP_EXPORT QuenvarTheme lerpTheme(const QuenvarTheme& from, const QuenvarTheme& to,
                                          double t);

// Makes the theme the application's: Fusion style, palette, font and style sheet. Widgets made
// before and after follow it; applying another theme restyles every widget. It ends a running
// theme animation.
QUENVAR_APP_EXPORT void applyTheme(const QuenvarTheme& theme);

// How long a change of theme takes to move the colours.
inline constexpr std::chrono::milliseconds kThemeAnimationDuration{200};
// Makes the theme the application's, moving the colours from those shown now to the theme's over
// `duration`, linearly (a QVariantAnimation owned by the application object, driven by Qt's
// animation timer). Fonts, text scale and language take effect at once; widgets keep their state
// (nothing is rebuilt: every frame sets the application's palette and style sheet). Applies at
// once when no theme is shown yet, when the colours do not differ or when the duration is 0. A
// change while the colours move starts from the colours shown at that moment.
QUENVAR_APP_EXPORT void animateTheme(const QuenvarTheme& theme,
                                     std::chrono::milliseconds duration = kThemeAnimationDuration);
// True while a theme animation runs.
QUENVAR_APP_EXPORT bool themeAnimating();
// The theme last applied, or none. While the colours move, the theme between the two.
QUENVAR_APP_EXPORT std::optional<QuenvarTheme> appliedTheme();
// The theme the application shows or moves to, or none.
QUENVAR_APP_EXPORT std::optional<QuenvarTheme> targetTheme();
// The theme that applies to `widget`: the application's, else the light English theme.
QUENVAR_APP_EXPORT QuenvarTheme themeOf(const QWidget* widget);

// Sets a dynamic style property and re-polishes the widget so that the style sheet applies it.
QUENVAR_APP_EXPORT void setStyleRole(QWidget* widget, const char* property, const QString& value);
// For a widget's change event: on a palette or style change, calls `redraw` once, later (queued).
// A change of theme restyles every widget, a palette or style change each, and what a widget draws
// from the theme itself (icons, a style sheet of its own) is made again after that pass rather
// than in the middle of it. `pending`, the widget's, keeps the changes of one pass to one call.
QUENVAR_APP_EXPORT void redrawAfterRestyle(QWidget* widget, const QEvent* event, bool& pending,
                                           std::function<void()> redraw);
// For a widget's change event: calls `retranslate` after a change of language or locale, and
// `relayout` after a change of layout direction.
QUENVAR_APP_EXPORT void retranslateOrRelayout(const QEvent* event,
                                              const std::function<void()>& retranslate,
                                              const std::function<void()>& relayout);
// Draws a push button's frame as the style draws it, without the text and icon of `option`: for
// a button that paints its own label over it.
QUENVAR_APP_EXPORT void drawButtonFrame(QStylePainter& painter, QStyleOptionButton option);
// Marks an input field as having an error (outlined in the error colour) or not.
QUENVAR_APP_EXPORT void setFieldError(QWidget* field, bool error);

// "#RRGGBB", or "rgba(r, g, b, a)" when not opaque: the form the style sheet uses.
QUENVAR_APP_EXPORT QString cssColor(const QColor& color);

}  // namespace quenvar
