/*
 * Derives light and dark colour schemes from a few fixed colours by way of CIELAB, and turns them
 * into a QPalette, a font and a Qt style sheet for the whole application. A theme is a plain
 * value: buildTheme makes a complete one, lerpTheme makes one between two others. The theme in use
 * sits in a ThemeScope, a child of the application object, which applyTheme creates on first use
 * and animateTheme drives frame by frame. Widgets and the application's style read it back through
 * themeOf, so during an animation they see the blended colours. Without an application object
 * nothing is installed, and themeOf falls back to the English light theme.
 */
#include "ui/theme/quenvar_theme.h"

#include "ui/theme/app_fonts.h"
#include "ui/theme/keyboard_focus.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_style.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quenvar {
namespace {

// ---- Tonal palettes ------------------------------------------------------------------------
// A tone is a colour of one hue and chroma at a given perceptual lightness (CIELAB L*, 0 black
// to 100 white). The palettes of the scheme share the seed's hue; where a chroma does not fit
// into sRGB at a tone, the chroma is reduced until it does.

constexpr double kPi = 3.14159265358979323846;

// Lightness l runs from 0 to 100; a and b are signed and both zero for a grey. The angle of (a, b)
// is the hue and its length the chroma.
struct Lab {
  double l, a, b;
};

// Undoes the sRGB transfer curve for one channel in 0 to 1. The XYZ matrices in toLab and fromLab
// hold only for linear light, so every channel passes through here first.
double linearize(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
// Inverse of linearize. The switch point is the same one seen from the other side: 0.0031308 *
// 12.92 is about 0.04045.
double delinearize(double c) {
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}
// The CIELAB cube root, with a straight line below (6/29)^3, about 0.0089, where the root would
// become too steep. The two pieces meet: at the limit the line gives 2/29 + 4/29 = 6/29, which is
// also the cube root.
double labF(double t) {
  constexpr double e = 6.0 / 29.0;
  return t > e * e * e ? std::cbrt(t) : t / (3 * e * e) + 4.0 / 29.0;
}
// Inverse of labF. The threshold is 6/29 rather than its cube because t is here a result of labF.
double labFInverse(double t) {
  constexpr double e = 6.0 / 29.0;
  return t > e ? t * t * t : 3 * e * e * (t - 4.0 / 29.0);
}

// The white point must belong to the matrices: each value is the sum of its row in toLab, for
// example 0.4124564 + 0.3575761 + 0.1804375 = 0.95047. That is what gives white l = 100 with a and
// b at zero; change one only together with the other.
constexpr double kWhiteX = 0.95047, kWhiteY = 1.0, kWhiteZ = 1.08883;

// Goes from sRGB to linear RGB, to XYZ, to Lab. The alpha of the colour plays no part.
Lab toLab(const QColor& color) {
  const double r = linearize(color.redF()), g = linearize(color.greenF()),
               b = linearize(color.blueF());
  const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  // Dividing by the white point makes all three ratios 1 for white, so the differences that form a
  // and b vanish for greys.
  const double fx = labF(x / kWhiteX), fy = labF(y / kWhiteY), fz = labF(z / kWhiteZ);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// The sRGB colour of a Lab value; false when it lies outside sRGB.
bool fromLab(const Lab& lab, QColor& out) {
  // Solves the three formulas at the end of toLab for fx, fy and fz. fy follows from lightness
  // alone, so it comes first and the other two build on it.
  const double fy = (lab.l + 16) / 116, fx = fy + lab.a / 500, fz = fy - lab.b / 200;
  const double x = kWhiteX * labFInverse(fx), y = kWhiteY * labFInverse(fy),
               z = kWhiteZ * labFInverse(fz);
  double rgb[3] = {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
                   -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
                   0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
  for (double& c : rgb) {
    c = delinearize(std::max(c, 0.0));
    // The margin lets a channel pass that exceeds 1 only through rounding, as near-white tones
    // can; the clamp below then brings it back to 1. On failure `out` keeps its previous value.
    if (c > 1.0 + 1e-4 || c < -1e-4) return false;
    c = std::clamp(c, 0.0, 1.0);
  }
  // Whole 8-bit channels, so that a colour compares equal to the pixels drawn with it.
  auto channel = [](double c) { return static_cast<int>(std::lround(c * 255)); };
  out = QColor(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
  return true;
}

// One hue and a wished-for chroma, from which buildScheme picks colours by lightness alone. Two
// tones far apart in lightness contrast whatever the hue, which is why a colour and the text on it
// come from the same palette.
struct TonalPalette {
  double hue;     // degrees
  double chroma;  // CIELAB chroma

  // Tries the full chroma first and lowers it by 0.5 until fromLab accepts the colour, so the hue
  // and lightness asked for are kept and only the strength gives way. A chroma of 40 takes at most
  // 80 tries.
  QColor tone(double lightness) const {
    // Black and white are returned exactly, with no conversion that could leave them a step off.
    if (lightness >= 100) return QColor(255, 255, 255);
    if (lightness <= 0) return QColor(0, 0, 0);
    const double radians = hue * kPi / 180;
    QColor out;
    for (double c = chroma; c > 0; c -= 0.5) {
      if (fromLab({lightness, c * std::cos(radians), c * std::sin(radians)}, out)) return out;
    }
    // With no chroma accepted, or a palette of chroma 0, the grey of that lightness is the result.
    fromLab({lightness, 0, 0}, out);
    return out;
  }
};

// Hue in degrees from 0 up to 360. atan2 answers in -180 to 180, so a result of -70 becomes 290.
// For a grey, a and b are almost zero and the angle means nothing, so pass only colours with a
// clear hue.
double hueOf(const QColor& color) {
  const Lab lab = toLab(color);
  double degrees = std::atan2(lab.b, lab.a) * 180 / kPi;
  return degrees < 0 ? degrees + 360 : degrees;
}

// Replaces the alpha rather than multiplying it; `alpha` is a fraction from 0 to 1. 0.08 gives 20
// of 255 (20.4 rounded), 0.12 gives 31 (30.6 rounded).
QColor withAlpha(QColor color, double alpha) {
  color.setAlpha(static_cast<int>(std::lround(alpha * 255)));
  return color;
}

// `overlay` at `alpha` over the opaque `base`.
QColor blend(const QColor& base, const QColor& overlay, double alpha) {
  // Mixes channel by channel on the 8-bit sRGB values. For the hover of a light primary button,
  // red goes from 11 towards 255 by 0.08: 11 + 244 * 0.08 = 30.52, so 31.
  auto mix = [alpha](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * alpha)); };
  return QColor(mix(base.red(), overlay.red()), mix(base.green(), overlay.green()),
                mix(base.blue(), overlay.blue()));
}

// The seed's hue, not its exact colour, feeds the primary, tertiary and neutral palettes; the
// colour itself is also the light primary and the rail's background. The other two appear
// unchanged in both schemes, and their hues colour their containers.
const QColor kSeed(0x0B, 0x1F, 0x3A);
const QColor kSecondary(0x10, 0xB9, 0x81);
const QColor kError(0xDC, 0x26, 0x26);

// Fills a scheme from six palettes. Light and dark use the same palettes at roughly mirrored
// tones, such as a container at 90 with text at 10 against a container at 30 with text at 90. A
// colour added to ColorScheme must be set in both branches and listed in kSchemeColours, or it
// will be left out of animations and comparisons.
ColorScheme buildScheme(Brightness brightness) {
  const double hue = hueOf(kSeed);
  const TonalPalette primary{hue, 40};
  const TonalPalette secondary{hueOf(kSecondary), 16};
  // The tertiary hue lies 60 degrees further round the circle; fmod wraps it, so 310 becomes 10.
  const TonalPalette tertiary{std::fmod(hue + 60, 360.0), 28};
  // A little of the seed's hue keeps surfaces and outlines related to the primary colour instead
  // of plain grey.
  const TonalPalette neutral{hue, 5};
  const TonalPalette neutralVariant{hue, 10};
  const TonalPalette error{hueOf(kError), 80};

  ColorScheme s;
  s.secondary = kSecondary;
  s.error = kError;
  s.shadow = QColor(0, 0, 0);
  s.scrim = QColor(0, 0, 0);
  if (brightness == Brightness::light) {
    // The light primary is the seed itself, not a tone of it; its text is white (tone 100).
    s.primary = kSeed;
    s.onPrimary = primary.tone(100);
    s.primaryContainer = primary.tone(90);
    s.onPrimaryContainer = primary.tone(10);
    s.onSecondary = secondary.tone(100);
    s.secondaryContainer = secondary.tone(90);
    s.onSecondaryContainer = secondary.tone(10);
    s.tertiary = tertiary.tone(40);
    s.onTertiary = tertiary.tone(100);
    s.onError = error.tone(100);
    s.errorContainer = error.tone(90);
    s.onErrorContainer = error.tone(10);
    s.surface = QColor(0xFF, 0xFF, 0xFF);
    s.onSurface = neutral.tone(10);
    s.surfaceVariant = neutralVariant.tone(90);
    s.onSurfaceVariant = neutralVariant.tone(30);
    s.surfaceContainerLow = neutral.tone(96);
    s.surfaceContainer = neutral.tone(94);
    s.surfaceContainerHigh = neutral.tone(92);
    s.outline = neutralVariant.tone(50);
    s.outlineVariant = neutralVariant.tone(80);
    s.inverseSurface = neutral.tone(20);
    s.onInverseSurface = neutral.tone(95);
    s.inversePrimary = primary.tone(80);
  } else {
    // The primary and the surface of the dark scheme are fixed colours, while the text on them
    // still comes from tones. When changing one of them, check the contrast against onPrimary or
    // onSurface by hand.
    s.primary = QColor(0x9D, 0xB7, 0xE0);
    s.onPrimary = primary.tone(20);
    s.primaryContainer = primary.tone(30);
    s.onPrimaryContainer = primary.tone(90);
    s.onSecondary = secondary.tone(20);
    s.secondaryContainer = secondary.tone(30);
    s.onSecondaryContainer = secondary.tone(90);
    s.tertiary = tertiary.tone(80);
    s.onTertiary = tertiary.tone(20);
    s.onError = error.tone(20);
    s.errorContainer = error.tone(30);
    s.onErrorContainer = error.tone(90);
    s.surface = QColor(0x0E, 0x17, 0x26);
    s.onSurface = neutral.tone(90);
    s.surfaceVariant = neutralVariant.tone(30);
    s.onSurfaceVariant = neutralVariant.tone(80);
    // In the dark scheme a higher container is lighter (10, 12, 17); in the light one it is darker
    // (96, 94, 92). Either way it moves away from the surface.
    s.surfaceContainerLow = neutral.tone(10);
    s.surfaceContainer = neutral.tone(12);
    s.surfaceContainerHigh = neutral.tone(17);
    s.outline = neutralVariant.tone(60);
    s.outlineVariant = neutralVariant.tone(30);
    s.inverseSurface = neutral.tone(90);
    s.onInverseSurface = neutral.tone(20);
    s.inversePrimary = primary.tone(40);
  }
  return s;
}

// Reads only the scheme and disabledText, so both must be set before the call; buildTheme and
// lerpTheme see to that.
QPalette buildPalette(const QuenvarTheme& t) {
  const ColorScheme& s = t.scheme;
  QPalette p;
  // Sets a role for all three colour groups at once, so that a window losing focus does not change
  // its colours.
  auto setAll = [&p](QPalette::ColorRole role, const QColor& color) {
    p.setColor(QPalette::Active, role, color);
    p.setColor(QPalette::Inactive, role, color);
    p.setColor(QPalette::Disabled, role, color);
  };
  setAll(QPalette::Window, s.surface);
  setAll(QPalette::WindowText, s.onSurface);
  setAll(QPalette::Base, s.surface);
  setAll(QPalette::AlternateBase, s.surfaceContainerLow);
  setAll(QPalette::Text, s.onSurface);
  setAll(QPalette::Button, s.surfaceContainer);
  setAll(QPalette::ButtonText, s.onSurface);
  setAll(QPalette::BrightText, s.error);
  setAll(QPalette::Light, s.surfaceContainerHigh);
  setAll(QPalette::Midlight, s.surfaceContainer);
  setAll(QPalette::Mid, s.outlineVariant);
  setAll(QPalette::Dark, s.outline);
  setAll(QPalette::Shadow, s.shadow);
  setAll(QPalette::Highlight, s.primary);
  setAll(QPalette::HighlightedText, s.onPrimary);
  setAll(QPalette::Link, s.primary);
  setAll(QPalette::LinkVisited, s.tertiary);
  setAll(QPalette::ToolTipBase, s.inverseSurface);
  setAll(QPalette::ToolTipText, s.onInverseSurface);
  setAll(QPalette::PlaceholderText, s.onSurfaceVariant);
  // The disabled exceptions must follow the setAll calls, which write the Disabled group too and
  // would overwrite them.
  p.setColor(QPalette::Disabled, QPalette::WindowText, t.disabledText);
  p.setColor(QPalette::Disabled, QPalette::Text, t.disabledText);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, t.disabledText);
  p.setColor(QPalette::Disabled, QPalette::Highlight, withAlpha(s.onSurface, 0.12));
  return p;
}

// The size is in pixels at a text scale of 1; QuenvarTheme::pixelSize scales it. The name is what
// a label's textStyle property must hold for the style sheet rule to match.
struct RoleSpec {
  TextRole role;
  const char* name;
  int size;
  int weight;  // CSS weight
};

// bodyMedium has to stay at index 7, because specOf falls back to that position. Append new roles
// at the end, or adjust the index with them.
constexpr RoleSpec kRoles[] = {
    {TextRole::displaySmall, "displaySmall", 36, 400},
    {TextRole::headlineMedium, "headlineMedium", 28, 400},
    {TextRole::headlineSmall, "headlineSmall", 24, 400},
    {TextRole::titleLarge, "titleLarge", 22, 400},
    {TextRole::titleMedium, "titleMedium", 16, 500},
    {TextRole::titleSmall, "titleSmall", 14, 500},
    {TextRole::bodyLarge, "bodyLarge", 16, 400},
    {TextRole::bodyMedium, "bodyMedium", 14, 400},
    {TextRole::bodySmall, "bodySmall", 12, 400},
    {TextRole::labelLarge, "labelLarge", 14, 500},
    {TextRole::labelMedium, "labelMedium", 12, 500},
    {TextRole::labelSmall, "labelSmall", 11, 500},
};

// Linear search over the small table; a role without an entry gets the bodyMedium spec instead of
// failing.
const RoleSpec& specOf(TextRole role) {
  for (const RoleSpec& spec : kRoles) {
    if (spec.role == role) return spec;
  }
  return kRoles[7];
}

// The style sheet; "{name}" stands for a colour or size of the theme.
constexpr const char* kStyleSheet = R"(
QDialog, QMainWindow { background-color: {surface}; }
QToolTip { background-color: {inverseSurface}; color: {onInverseSurface}; border: none;
  border-radius: 4px; padding: 4px 8px; }

QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox {
  background-color: {surface}; color: {onSurface};
  border: 1px solid {outline}; border-radius: 8px; padding: 7px 11px; min-height: 22px;
  selection-background-color: {primary}; selection-color: {onPrimary}; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {
  border: 2px solid {secondary}; padding: 6px 10px; }
QLineEdit[error="true"], QTextEdit[error="true"], QPlainTextEdit[error="true"],
QAbstractSpinBox[error="true"], QComboBox[error="true"] {
  border: 2px solid {error}; padding: 6px 10px; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QAbstractSpinBox:disabled,
QComboBox:disabled { color: {disabled}; border-color: {outlineVariant}; }
QComboBox::drop-down { border: none; width: 24px; }
QComboBox { combobox-popup: 0; }
QComboBox QAbstractItemView::item { min-height: 32px; padding: 0px 8px; }
{comboArrowRule}
QComboBox QAbstractItemView { background-color: {surfaceContainer}; color: {onSurface};
  border: 1px solid {outlineVariant}; outline: none;
  selection-background-color: {secondaryContainer}; selection-color: {onSecondaryContainer}; }

QPushButton { background-color: {primary}; color: {onPrimary}; border: none;
  border-radius: 12px; padding: 0px 24px; min-width: 16px; min-height: 48px;
  font-weight: 600; outline: none; }
QPushButton:hover { background-color: {primaryHover}; }
QPushButton:pressed { background-color: {primaryPressed}; }
QPushButton:disabled { background-color: {onSurface12}; color: {disabled}; }
QPushButton[variant="tonal"] { background-color: {secondaryContainer};
  color: {onSecondaryContainer}; }
QPushButton[variant="tonal"]:hover { background-color: {tonalHover}; }
QPushButton[variant="outlined"] { background-color: transparent; color: {primary};
  border: 1px solid {outline}; }
QPushButton[variant="text"] { background-color: transparent; color: {primary};
  padding: 0px 12px; min-width: 40px; min-height: 40px; }
QPushButton[shape="chip"] { min-height: 38px; }
QPushButton[variant="outlined"]:hover, QPushButton[variant="text"]:hover {
  background-color: {primary8}; }
QPushButton[variant="outlined"]:pressed, QPushButton[variant="text"]:pressed {
  background-color: {primary12}; }
QPushButton:checked, QPushButton[variant="outlined"]:checked, QPushButton[variant="text"]:checked,
QPushButton[variant="tonal"]:checked { background-color: {secondaryContainer};
  color: {onSecondaryContainer}; border: 1px solid {secondary}; }
QPushButton[variant="tonal"]:disabled, QPushButton[variant="outlined"]:disabled,
QPushButton[variant="text"]:disabled { background-color: transparent; color: {disabled};
  border-color: {onSurface12}; }

QToolButton { background-color: transparent; color: {onSurfaceVariant}; border: none;
  border-radius: 20px; padding: 6px; }
QToolButton:hover { background-color: {onSurface8}; }
QToolButton:pressed { background-color: {onSurface12}; }
QToolButton:checked { background-color: {secondaryContainer}; color: {onSecondaryContainer}; }
QToolButton[role="rowMenu"]::menu-indicator { image: none; width: 0px; }

QFrame[role="card"] { background-color: {surfaceContainerLow};
  border: 1px solid {outlineVariant}; border-radius: 12px; }
QFrame[role="topBar"] { background-color: {surface}; border: none;
  border-bottom: 1px solid {outlineVariant}; }
QFrame[role="divider"] { background-color: {outlineVariant}; border: none;
  min-height: 1px; max-height: 1px; }
QFrame[role="navigationRail"] { background-color: {rail}; border: none; }
QToolButton[shellArea="rail"] { color: {railForeground}; background: transparent; }
QToolButton[shellArea="rail"]:hover { background-color: {railHover}; }
QToolButton[shellArea="rail"]:checked { color: {railSelected}; }
QFrame[role="bottomBar"] { background-color: {surfaceContainer}; border: none; }

QToolButton[role="chip"] { color: {secondary}; border: 1px solid {secondary50};
  border-radius: 8px; padding: 2px 8px; background-color: transparent; }
QToolButton[role="chip"][online="false"] { color: {warning}; border-color: {warning50}; }

QMenu { background-color: {surfaceContainer}; color: {onSurface};
  border: 1px solid {outlineVariant}; border-radius: 8px; padding: 4px 0px; }
QMenu::item { padding: 8px 16px; background-color: transparent; }
QMenu::item:selected { background-color: {onSurface8}; }
QMenu::item:disabled { color: {disabled}; }
QMenu::separator { height: 1px; background-color: {outlineVariant}; margin: 4px 0px; }

QAbstractItemView { background-color: {surface}; color: {onSurface};
  alternate-background-color: {surfaceContainerLow};
  selection-background-color: {secondaryContainer}; selection-color: {onSecondaryContainer}; }
quenvar--PagedListView { background: transparent; border: none; }
QHeaderView::section { background-color: {surfaceContainer}; color: {onSurfaceVariant};
  border: none; border-bottom: 1px solid {outlineVariant}; padding: 6px 8px; font-weight: 600; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 0px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0px; }
QScrollBar::handle:vertical { background-color: {outlineVariant}; border-radius: 3px;
  min-height: 32px; margin: 2px; }
QScrollBar::handle:horizontal { background-color: {outlineVariant}; border-radius: 3px;
  min-width: 32px; margin: 2px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QProgressBar { background-color: {secondaryContainer}; border: none; border-radius: 4px;
  max-height: 8px; text-align: center; color: transparent; }
QProgressBar::chunk { background-color: {secondary}; border-radius: 4px; }

QFrame#snackBar { background-color: {inverseSurface}; border: none; border-radius: 8px; }
QFrame#snackBar[error="true"] { background-color: {error}; }
QLabel#snackBar\.message { color: {onInverseSurface}; background: transparent; }

QLabel[tone="primary"] { color: {primary}; }
QLabel[tone="secondary"] { color: {secondary}; }
QLabel[tone="muted"] { color: {onSurfaceVariant}; }
QLabel[tone="error"] { color: {error}; }
QLabel[tone="income"] { color: {income}; }
QLabel[tone="expense"] { color: {expense}; }
QLabel[tone="warning"] { color: {warning}; }
QLabel[weight="500"] { font-weight: 500; }
QLabel[weight="600"] { font-weight: 600; }
QLabel[weight="700"] { font-weight: 700; }
)";

namespace {

// The style sheet draws a dropdown's arrow only from an image file: the line chevron in `color`,
// written once per colour to the cache folder (and its double-size twin for high-density
// screens). Empty when the folder cannot be written: the dropdown then shows no arrow.
QString dropdownArrowFile(const QColor& color) {
  const QString folder =
      QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/theme");
  // The name carries the colour with its alpha, without the leading #, so each colour has its own
  // pair of files. It does not carry the shape: a change to the glyph or its size needs a new base
  // name to replace pictures already cached.
  const QString base =
      folder + QStringLiteral("/expand-more-") + color.name(QColor::HexArgb).mid(1);
  const QString file = base + QStringLiteral(".png");
  // Both sizes must exist before the cached pair counts, so a pair with one file missing is
  // written again.
  if (QFileInfo::exists(file) && QFileInfo::exists(base + QStringLiteral("@2x.png"))) return file;
  if (!QDir().mkpath(folder)) return {};
  for (const int scale : {2, 1}) {
    QImage image(20 * scale, 20 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      // The painter must be gone before the image is saved, since it may still hold the image
      // while active; the inner block ends it in time.
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      paintLineGlyph(painter, LineGlyph::expandMore, color, 20.0 * scale);
    }
    // Qt finds the @2x file by itself from the plain name on high-density screens, so the rule
    // needs to mention only the plain one.
    const QString name = scale == 1 ? file : base + QStringLiteral("@2x.png");
    if (!image.save(name, "PNG")) return {};
  }
  return file;
}

// Empty when there is no file, so that the {comboArrowRule} placeholder disappears from the sheet
// instead of leaving a rule with a broken path. The quotes in url() keep paths with spaces whole.
QString dropdownArrowRule(const QColor& color) {
  const QString file = dropdownArrowFile(color);
  if (file.isEmpty()) return {};
  return QStringLiteral("QComboBox::down-arrow { image: url(\"%1\"); width: 20px; height: 20px; }")
      .arg(file);
}

}  // namespace

// Fills the placeholders of kStyleSheet and appends one font size rule per text role. Needs the
// theme's colours and text scale set beforehand. A new placeholder must get an entry in the map;
// without one its text stays in the sheet as it is.
QString buildStyleSheet(const QuenvarTheme& t) {
  const ColorScheme& s = t.scheme;
  QMap<QString, QString> values{
      {"primary", cssColor(s.primary)},
      {"onPrimary", cssColor(s.onPrimary)},
      {"primaryHover", cssColor(blend(s.primary, s.onPrimary, 0.08))},
      {"primaryPressed", cssColor(blend(s.primary, s.onPrimary, 0.12))},
      {"primary8", cssColor(withAlpha(s.primary, 0.08))},
      {"primary12", cssColor(withAlpha(s.primary, 0.12))},
      {"secondary", cssColor(s.secondary)},
      {"secondary50", cssColor(withAlpha(s.secondary, 0.5))},
      {"secondaryContainer", cssColor(s.secondaryContainer)},
      {"onSecondaryContainer", cssColor(s.onSecondaryContainer)},
      {"tonalHover", cssColor(blend(s.secondaryContainer, s.onSecondaryContainer, 0.08))},
      {"error", cssColor(s.error)},
      {"surface", cssColor(s.surface)},
      {"onSurface", cssColor(s.onSurface)},
      {"onSurface8", cssColor(withAlpha(s.onSurface, 0.08))},
      {"onSurface12", cssColor(withAlpha(s.onSurface, 0.12))},
      {"onSurfaceVariant", cssColor(s.onSurfaceVariant)},
      {"surfaceContainerLow", cssColor(s.surfaceContainerLow)},
      {"surfaceContainer", cssColor(s.surfaceContainer)},
      {"outline", cssColor(s.outline)},
      {"outlineVariant", cssColor(s.outlineVariant)},
      {"inverseSurface", cssColor(s.inverseSurface)},
      {"onInverseSurface", cssColor(s.onInverseSurface)},
      {"disabled", cssColor(t.disabledText)},
      {"rail", cssColor(t.railBackground)},
      {"railForeground", cssColor(t.railForeground)},
      {"railSelected", cssColor(t.railSelected)},
      {"railHover", cssColor(withAlpha(QColor(255, 255, 255), 0.08))},
      {"income", cssColor(t.colors.income)},
      {"expense", cssColor(t.colors.expense)},
      {"warning", cssColor(t.colors.warning)},
      {"warning50", cssColor(withAlpha(t.colors.warning, 0.5))},
      {"comboArrowRule", dropdownArrowRule(s.onSurfaceVariant)},
  };
  QString sheet = QString::fromUtf8(kStyleSheet);
  // The search includes both braces, so {primary} cannot match inside {primaryHover} and the order
  // of replacement does not matter. The rule blocks of the sheet are not touched, as their opening
  // brace is followed by a space or a line break.
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    sheet.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
  }
  for (const RoleSpec& spec : kRoles) {
    // Sets only the size; the weight of a label comes from its separate weight property.
    sheet += QStringLiteral("QLabel[textStyle=\"%1\"] { font-size: %2px; }\n")
                 .arg(QLatin1String(spec.name))
                 .arg(t.pixelSize(spec.role));
  }
  return sheet;
}

// Every colour of a scheme, for interpolating and comparing schemes.
constexpr QColor ColorScheme::*kSchemeColours[] = {
    &ColorScheme::primary,
    &ColorScheme::onPrimary,
    &ColorScheme::primaryContainer,
    &ColorScheme::onPrimaryContainer,
    &ColorScheme::secondary,
    &ColorScheme::onSecondary,
    &ColorScheme::secondaryContainer,
    &ColorScheme::onSecondaryContainer,
    &ColorScheme::tertiary,
    &ColorScheme::onTertiary,
    &ColorScheme::error,
    &ColorScheme::onError,
    &ColorScheme::errorContainer,
    &ColorScheme::onErrorContainer,
    &ColorScheme::surface,
    &ColorScheme::onSurface,
    &ColorScheme::surfaceVariant,
    &ColorScheme::onSurfaceVariant,
    &ColorScheme::surfaceContainerLow,
    &ColorScheme::surfaceContainer,
    &ColorScheme::surfaceContainerHigh,
    &ColorScheme::outline,
    &ColorScheme::outlineVariant,
    &ColorScheme::inverseSurface,
    &ColorScheme::onInverseSurface,
    &ColorScheme::inversePrimary,
    &ColorScheme::shadow,
    &ColorScheme::scrim,
};

// The colours of a theme apart from its scheme's.
constexpr QColor QuenvarTheme::*kThemeColours[] = {
    &QuenvarTheme::seed, &QuenvarTheme::railBackground, &QuenvarTheme::railForeground,
    &QuenvarTheme::railSelected, &QuenvarTheme::disabledText};

// Exact comparison of colours alone. Two themes that differ only in language, font or text scale
// count as the same, which lets animateTheme skip an animation with nothing to move.
bool sameColours(const QuenvarTheme& a, const QuenvarTheme& b) {
  for (auto member : kSchemeColours) {
    if (a.scheme.*member != b.scheme.*member) return false;
  }
  for (auto member : kThemeColours) {
    if (a.*member != b.*member) return false;
  }
  return a.colors == b.colors;
}

// Makes the theme's palette, font and style sheet the application's, setting only what differs
// from what is set (each of them restyles every widget).
void install(const QuenvarTheme& theme) {
  if (QApplication::palette() != theme.palette) QApplication::setPalette(theme.palette);
  if (QApplication::font() != theme.font) QApplication::setFont(theme.font);
  if (qApp->styleSheet() != theme.styleSheet) qApp->setStyleSheet(theme.styleSheet);
}

// Holds the application's theme, as a child of the application object, and moves its colours
// when it changes.
class ThemeScope final : public QObject {
 public:
  // The animation is a child of the scope and runs from 0 to 1, the fraction that lerpTheme takes.
  // Its duration is set anew for each run in animateTo.
  explicit ThemeScope(QObject* owner) : QObject(owner), animation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("quenvar.themeScope"));
    animation_->setObjectName(QStringLiteral("quenvar.themeAnimation"));
    animation_->setEasingCurve(QEasingCurve::Linear);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      // A value can also be reported while the animation is not running, for instance when it is
      // rewound at the start; such a value must not paint a frame.
      if (animation_->state() != QAbstractAnimation::Running) return;
      show(lerpTheme(from_, target_, value.toDouble()));
    });
    // Ends on the target itself rather than on a computed blend, so the final palette and style
    // sheet are the ones buildTheme made. stop() before the end does not emit finished, so an
    // abandoned target never appears this way.
    connect(animation_, &QVariantAnimation::finished, this, [this] { show(target_); });
  }

  bool hasTheme() const { return shown_.has_value(); }
  // The theme shown now, and the one the colours move to.
  const QuenvarTheme& theme() const { return *shown_; }
  const QuenvarTheme& target() const { return target_; }
  bool animating() const { return animation_->state() == QAbstractAnimation::Running; }

  // Stops a running animation first, or its next frame would cover the new theme with the old
  // blend.
  void setTheme(const QuenvarTheme& theme) {
    animation_->stop();
    target_ = theme;
    show(theme);
  }

  // Needs a theme already shown; animateTheme checks that before calling.
  void animateTo(const QuenvarTheme& theme, std::chrono::milliseconds duration) {
    animation_->stop();
    // Starts from what is on screen, which may itself be a blend. Reversing a change halfway
    // therefore continues from the current colours without a jump.
    from_ = *shown_;
    target_ = theme;
    // The frame at 0 keeps the old colours but already has the target's language, fonts and sizes,
    // because lerpTheme takes everything except colours from the target. Text thus changes once,
    // at the start.
    show(lerpTheme(from_, target_, 0.0));
    animation_->setDuration(static_cast<int>(duration.count()));
    animation_->start();
  }

 private:
  void show(const QuenvarTheme& theme) {
    // The theme first: widgets that repaint on the palette's change read it.
    shown_ = theme;
    install(theme);
  }

  QVariantAnimation* animation_;
  // Empty until the first show(); hasTheme() reports this.
  std::optional<QuenvarTheme> shown_;
  // Start colours of the current run; meaningful only while the animation runs.
  QuenvarTheme from_;
  QuenvarTheme target_;
};

// Looks the scope up among the application's direct children on each call instead of keeping a
// pointer, so no stale one can outlive the application object. Null before the first applyTheme.
ThemeScope* appScope() {
  if (qApp == nullptr) return nullptr;
  for (QObject* child : qApp->children()) {
    // ThemeScope has no Q_OBJECT macro, so qobject_cast could not be used to recognise it.
    if (auto* scope = dynamic_cast<ThemeScope*>(child)) return scope;
  }
  return nullptr;
}

// The colours the style draws a widget in: those of the widget's theme.
StyleColors styleColorsOf(const QWidget* widget) {
  // themeOf returns a copy, which has to stay alive while s refers into it. Because the theme is
  // looked up at each call, the style follows an animation without being told.
  const QuenvarTheme theme = themeOf(widget);
  const ColorScheme& s = theme.scheme;
  return StyleColors{.primary = s.primary,
                     .onPrimary = s.onPrimary,
                     .secondary = s.secondary,
                     .surface = s.surface,
                     .surfaceContainerHigh = s.surfaceContainerHigh,
                     .onSurface = s.onSurface,
                     .onSurfaceVariant = s.onSurfaceVariant,
                     .outline = s.outline,
                     .disabledText = theme.disabledText};
}

// Installs the application's style once (the application owns it; another style set later
// deletes it, and the next theme installs it again).
void ensureStyle() {
  // QPointer turns null when the style is deleted; the check below relies on that to notice that
  // another style has taken its place.
  static QPointer<QuenvarStyle> installed;
  if (qApp == nullptr || installed) return;
  auto* style = new QuenvarStyle(styleColorsOf);
  QApplication::setStyle(style);
  installed = style;
  installKeyboardFocus();
}

// The fonts the theme's texts are drawn in most: each text role's size in its own weight and in
// semi-bold (buttons, amounts in lists, emphasised labels), and the chips' 12.
QList<QFont> themeFonts(const QuenvarTheme& theme) {
  QList<QFont> fonts;
  const auto add = [&](int size, int weight) {
    QFont font = theme.font;
    font.setPixelSize(size);
    font.setWeight(static_cast<QFont::Weight>(weight));
    // Roles share sizes and weights, so duplicates are dropped. At a text scale of 1 the 25 calls
    // below leave 19 fonts: 11 in the roles' own weights and 8 in semi-bold.
    if (!fonts.contains(font)) fonts.push_back(font);
  };
  for (const RoleSpec& spec : kRoles) add(theme.pixelSize(spec.role), spec.weight);
  for (const RoleSpec& spec : kRoles) add(theme.pixelSize(spec.role), QFont::DemiBold);
  // At scale 1 this equals bodySmall and is dropped; at 1.5 bodySmall is 18, and the chips' fixed
  // 12 pixels need their own entry.
  add(12, QFont::Normal);
  return fonts;
}

// Gives the theme's fonts to the application's warmer (app_fonts.h), which loads them a font at a
// time once the home page is painted; once for each set of families and text scale.
void warmThemeFontsSoon(const QuenvarTheme& theme) {
  static QString warmed;
  // Colours are not part of the key, so a change between light and dark asks for no fonts again.
  // It also makes the second call return at once when animateTheme hands over to applyTheme.
  const QString key = theme.font.key() + QLatin1Char('|') + QString::number(theme.textScale);
  if (qApp == nullptr || key == warmed) return;
  warmed = key;
  FontWarmer::application().add(themeFonts(theme));
}

}  // namespace

// The values are in the order income, expense, warning, the same as in lerp.
QuenvarColors QuenvarColors::standard() {
  return {QColor(0x15, 0x80, 0x3D), QColor(0xDC, 0x26, 0x26), QColor(0xEA, 0x58, 0x0C)};
}

// t = 0 gives a and t = 1 gives b; alpha is interpolated like the other channels. Outside that
// range the result is clamped: from 200 to 255 at t = 1.5 would be 283 and becomes 255.
QColor QuenvarColors::lerpColor(const QColor& a, const QColor& b, double t) {
  auto channel = [t](int x, int y) {
    return std::clamp(static_cast<int>(std::lround(x + (y - x) * t)), 0, 255);
  };
  return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                channel(a.blue(), b.blue()), channel(a.alpha(), b.alpha()));
}

// With no other set to move to, the colours stay as they are, whatever t is.
QuenvarColors QuenvarColors::lerp(const std::optional<QuenvarColors>& other, double t) const {
  if (!other) return *this;
  return {lerpColor(income, other->income, t), lerpColor(expense, other->expense, t),
          lerpColor(warning, other->warning, t)};
}

Qt::LayoutDirection QuenvarTheme::layoutDirection() const {
  return isRightToLeft(language) ? Qt::RightToLeft : Qt::LeftToRight;
}

// Rounds to whole pixels, halves upwards: bodyMedium at a scale of 1.25 is 17.5, so 18.
int QuenvarTheme::pixelSize(TextRole role) const {
  return static_cast<int>(std::lround(specOf(role).size * textScale));
}

// Starts from the theme's font, so the families and the style strategy carry over and only size
// and weight differ.
QFont QuenvarTheme::textStyle(TextRole role) const {
  QFont f = font;
  f.setPixelSize(pixelSize(role));
  f.setWeight(static_cast<QFont::Weight>(specOf(role).weight));
  return f;
}

// The order of the steps matters: the text scale must be set before the font asks for pixelSize,
// and the scheme, the extra colours and disabledText before the palette and style sheet are
// derived from them.
QuenvarTheme buildTheme(AppLanguage language, Brightness brightness, double textScale) {
  QuenvarTheme t;
  t.language = language;
  t.brightness = brightness;
  // A scale of zero, below zero or NaN fails the comparison and becomes 1, so font sizes stay
  // positive.
  t.textScale = textScale > 0 ? textScale : 1.0;
  t.seed = kSeed;
  t.scheme = buildScheme(brightness);
  t.colors = QuenvarColors::standard();
  // The rail's colours come from constants and are the same in light and dark.
  t.railBackground = kSeed;
  t.railForeground = withAlpha(QColor(255, 255, 255), 0.7);
  t.railSelected = kSecondary;
  t.disabledText = withAlpha(t.scheme.onSurface, 0.38);

  const QString arabic = QStringLiteral("Noto Sans Arabic");
  const QString latin = QStringLiteral("Noto Sans");
  // Both families are listed in either case; the second supplies the glyphs the first lacks, so
  // mixed text keeps a matching look.
  t.fontFamilies =
      language == AppLanguage::english ? QStringList{latin, arabic} : QStringList{arabic, latin};
  t.font = QFont(t.fontFamilies.front());
  t.font.setFamilies(t.fontFamilies);
  t.font.setPixelSize(t.pixelSize(TextRole::bodyMedium));
  t.font.setStyleStrategy(QFont::PreferAntialias);

  t.palette = buildPalette(t);
  t.styleSheet = buildStyleSheet(t);
  return t;
}

// Copies the target and replaces just its colours with blends.
QuenvarTheme lerpTheme(const QuenvarTheme& from, const QuenvarTheme& to, double t) {
  QuenvarTheme out = to;
  for (auto member : kSchemeColours) {
    out.scheme.*member = QuenvarColors::lerpColor(from.scheme.*member, to.scheme.*member, t);
  }
  for (auto member : kThemeColours) {
    out.*member = QuenvarColors::lerpColor(from.*member, to.*member, t);
  }
  out.colors = from.colors.lerp(to.colors, t);
  // The palette and style sheet copied from the target hold its final colours, so both are rebuilt
  // from the blended ones, after all colours are set.
  out.palette = buildPalette(out);
  out.styleSheet = buildStyleSheet(out);
  return out;
}

void applyTheme(const QuenvarTheme& theme) {
  if (qApp == nullptr) return;
  // The style goes in before the theme is shown, so that the first palette and style sheet already
  // meet it.
  ensureStyle();
  // Palettes and fonts that the style sheet does not set keep propagating from the application
  // to every widget, so that a change of theme reaches widgets made earlier.
  QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles, true);
  ThemeScope* scope = appScope();
  // As a child of the application, the scope is found by appScope and deleted together with the
  // application.
  if (scope == nullptr) scope = new ThemeScope(qApp);
  scope->setTheme(theme);
  warmThemeFontsSoon(theme);
}

// Falls back to an immediate change when there is no theme to start from, no time to spend, or no
// colour that differs from those on screen. That path also stops a running animation.
void animateTheme(const QuenvarTheme& theme, std::chrono::milliseconds duration) {
  warmThemeFontsSoon(theme);
  ThemeScope* scope = appScope();
  if (scope == nullptr || !scope->hasTheme() || duration.count() <= 0 ||
      sameColours(scope->theme(), theme)) {
    applyTheme(theme);
    return;
  }
  scope->animateTo(theme, duration);
}

bool themeAnimating() {
  ThemeScope* scope = appScope();
  return scope != nullptr && scope->animating();
}

// During an animation this is the blended theme of the current frame; targetTheme gives the one it
// is heading for.
std::optional<QuenvarTheme> appliedTheme() {
  if (ThemeScope* scope = appScope(); scope != nullptr && scope->hasTheme()) return scope->theme();
  return std::nullopt;
}

std::optional<QuenvarTheme> targetTheme() {
  if (ThemeScope* scope = appScope(); scope != nullptr && scope->hasTheme()) return scope->target();
  return std::nullopt;
}

// All widgets share the application's theme, so the argument is not looked at. Before the first
// applyTheme each call builds a complete default theme, style sheet included.
QuenvarTheme themeOf(const QWidget* /*widget*/) {
  if (ThemeScope* scope = appScope(); scope != nullptr && scope->hasTheme()) return scope->theme();
  return buildTheme(AppLanguage::english, Brightness::light);
}

// Collapses a burst of palette and style changes into one redraw, run after control returns to the
// event loop. `pending` is captured by reference and must live as long as the widget; a queued
// call is dropped when the widget, its context object, is destroyed.
void redrawAfterRestyle(QWidget* widget, const QEvent* event, bool& pending,
                        std::function<void()> redraw) {
  if (pending ||
      (event->type() != QEvent::PaletteChange && event->type() != QEvent::StyleChange)) {
    return;
  }
  pending = true;
  QMetaObject::invokeMethod(
      widget,
      [&pending, redraw = std::move(redraw)] {
        // Cleared before redrawing, so that a restyle set off by the redraw itself queues another
        // one instead of being lost.
        pending = false;
        redraw();
      },
      Qt::QueuedConnection);
}

// Draws the button's background and border in the current style and leaves text and icon to the
// caller. The option is taken by value, so the caller's own copy keeps both.
void drawButtonFrame(QStylePainter& painter, QStyleOptionButton option) {
  option.text.clear();
  option.icon = QIcon();
  painter.drawControl(QStyle::CE_PushButton, option);
}

// Meant to be handed any event: a change of locale or language runs retranslate, a change of
// direction runs relayout, and the rest are ignored.
void retranslateOrRelayout(const QEvent* event, const std::function<void()>& retranslate,
                           const std::function<void()>& relayout) {
  switch (event->type()) {
    case QEvent::LocaleChange:
    case QEvent::LanguageChange:
      retranslate();
      break;
    case QEvent::LayoutDirectionChange:
      relayout();
      break;
    default:
      break;
  }
}

void setStyleRole(QWidget* widget, const char* property, const QString& value) {
  if (widget == nullptr) return;
  widget->setProperty(property, value);
  // A widget not polished yet reads its properties when it is, before it is first shown.
  if (!widget->testAttribute(Qt::WA_WState_Polished)) return;
  // Selectors on a property, such as [variant="tonal"], are evaluated when a widget is polished.
  // Setting the property alone would leave the old look, so the widget is polished afresh.
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

// Switches the [error="true"] rules of the style sheet on or off. Their border grows from 1 to 2
// pixels while the padding shrinks by one (1 + 7 = 2 + 6 vertically, 1 + 11 = 2 + 10
// horizontally), so the text does not shift.
void setFieldError(QWidget* field, bool error) {
  if (field == nullptr) return;
  field->setProperty("error", error);
  field->style()->unpolish(field);
  field->style()->polish(field);
  field->update();
}

// Opaque colours are written as #rrggbb, others as rgba() with alpha from 0 to 255 like the other
// channels. The light primary at 0.08 becomes rgba(11, 31, 58, 20).
QString cssColor(const QColor& color) {
  if (color.alpha() == 255) return color.name(QColor::HexRgb);
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(color.alpha());
}

}  // namespace quenvar
