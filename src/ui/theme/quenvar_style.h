// The application's widget style: Fusion, with check boxes, switches and radio buttons drawn in
// the theme's colours, so that they read on a light and on a dark surface. (Fusion outlines an
// unchecked box or radio button in a shade darker than the window, which vanishes on a dark one.)
//
// Check box: an 18-unit square with rounded corners. Unchecked, a 2-unit outline in the theme's
// on-surface-variant colour; checked (or partly), filled in the primary colour with a check mark
// (or a bar) in on-primary; disabled, everything in on-surface at 38 %. With the keyboard's focus
// a 2-unit ring in the secondary colour goes round it (as round a focused field).
// Switch: a QCheckBox with the style role role = "switch" (`setStyleRole(box, "role", "switch")`):
// a 44 by 24 track with round ends and a thumb. Off, the track is surface-container-high with a
// 2-unit outline in the outline colour and a small thumb in the outline colour at the start; on,
// the track is primary with a large on-primary thumb at the end. Start and end follow the layout
// direction (on is to the left in Dari and Pashto). Disabled, track and thumb use on-surface at
// 12 % and 38 %.
// Radio button: an 18-unit ring, 2 units wide, in on-surface-variant; chosen, the ring and a dot
// inside it in the primary colour; focus and disabled as for the check box.
// Tool button (QuenvarToolButton): a label beside its icon keeps a gap of 8 from the icon's
// square on the reading side, the same in English, Dari and Pashto (the icon on the left of the
// label in English, on its right in Dari and Pashto), and the button's size counts the gap.
// Push button: an icon and a label are drawn together in the middle of the button, the icon on
// the reading side of the label with a gap of 8 (left in English, right in Dari and Pashto),
// however wide the button is.
// Wheel: a closed drop-down never changes its value on the mouse wheel; a spin box (date and time
// edits included) or slider only while it has the keyboard's focus; otherwise the wheel goes on to
// what holds it, so a scrolling page scrolls under the pointer instead of changing a field unseen. The wheel
// no longer gives these inputs the focus (strong focus instead of wheel focus). A scroll bar is
// not such an input: the wheel over a page scrolls it.
// Text fields: a field's text and caret start at the reading start of the field's own layout
// direction (the interface language's, or left to right for a phone or an amount field), not of
// the first letter typed nor of the keyboard while it is empty: a one-line field at the leading
// alignment is aligned to that side, again when its direction changes (an alignment its owner
// chose stays); an editable multi-line field's paragraphs take the field's direction.
// Label text: a plain label's paragraph takes the label's layout direction (the interface
// language), not the direction of its text's first letter, so an English name or a line that
// opens with a code sits at the reading start of a Dari row like any other; amounts and codes
// inside it are isolated left-to-right runs (bidi_text.h).
// Everything else is Fusion's. `applyTheme` installs the style with the theme's colours of a
// widget (those of the theme it shows, themeOf), so a change of theme needs no new style; the
// style knows no theme of its own.
#pragma once

#include "ui/app_export.h"

#include <QColor>
#include <QProxyStyle>
#include <QToolButton>

#include <functional>

namespace quenvar {

// The colours the style draws a widget's boxes, switches and radio buttons in: the widget's
// theme's, given by whoever installs the style.
struct StyleColors {
  QColor primary, onPrimary, secondary, surface, surfaceContainerHigh, onSurface, onSurfaceVariant,
      outline;
  QColor disabledText;  // on-surface at 38 %
};
// The colours for a widget (null: the application's).
using StyleColorsOf = std::function<StyleColors(const QWidget* widget)>;

class QUENVAR_APP_EXPORT QuenvarStyle final : public QProxyStyle {
  Q_OBJECT
 public:
  explicit QuenvarStyle(StyleColorsOf colorsOf);

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  using QProxyStyle::polish;
  using QProxyStyle::unpolish;
  void polish(QWidget* widget) override;
  void unpolish(QWidget* widget) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                    bool enabled, const QString& text,
                    QPalette::ColorRole textRole = QPalette::NoRole) const override;

  // True for a check box that is drawn as a switch.
  static bool isSwitch(const QWidget* widget);

 private:
  StyleColorsOf colorsOf_;
};

// The application's tool button: a QToolButton whose label beside its icon keeps the style's gap
// from it in every language, and whose label is placed by the button's own reading direction
// (not the application's, which a window of another language need not share). Every tool button
// of the shell (rail, bottom bar, top bar) is one.
class QUENVAR_APP_EXPORT QuenvarToolButton : public QToolButton {
  Q_OBJECT
 public:
  // Between the icon's square and its label (the common style draws the icon centred in a box
  // 4 wider than it, so 2 of these come from there).
  static constexpr int kIconLabelGap = 8;

  using QToolButton::QToolButton;

 protected:
  void initStyleOption(QStyleOptionToolButton* option) const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The icon with its gap, kept while the button's icon and direction stay (made anew, it would
  // draw its picture again on every paint).
  mutable QIcon gapIcon_;
  mutable qint64 gapSource_ = 0;
  mutable bool gapRightToLeft_ = false;
};

}  // namespace quenvar
