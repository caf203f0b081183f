// What the buttons that paint themselves (ActionButton, ChipButton) share: their frame, drawn as
// the application's style sheet draws a push button's (a fill inside round corners, a one-unit
// solid outline), the colours the sheet mixes for its states, their labels shaped once, and Enter
// pressing them.
#pragma once

#include <QColor>
#include <QString>
#include <QTextLayout>

#include <memory>

class QAbstractButton;
class QKeyEvent;
class QPainter;
class QRect;

namespace quenvar {

// A painted button's colours in one state.
struct ButtonLook {
  QColor fill;     // transparent: none
  QColor outline;  // transparent: none
  QColor label;
};

// A button's label shaped on one line, as QPainter::drawText lays out one line.
struct ButtonLabelLine {
  QTextLayout layout;
  qreal advance = 0;  // of the shaped line
  qreal natural = 0;  // its natural width, as a label's size counts it
  qreal height = 0;   // without its leading
};
// `text` shaped in `font`, read in `direction`.
std::shared_ptr<const ButtonLabelLine> shapeButtonLabel(const QString& text, const QFont& font,
                                                        Qt::LayoutDirection direction);
// The same, shaped once for every painted button of the application (the last 256 labels kept):
// a page made again shapes none of its buttons' labels.
std::shared_ptr<const ButtonLabelLine> sharedButtonLabel(const QString& text, const QFont& font,
                                                         Qt::LayoutDirection direction);

// `share` of `top` over the opaque `bottom`, each channel rounded as the theme rounds its mixes.
QColor mixedColor(const QColor& bottom, const QColor& top, double share);
// `color` at `opacity`.
QColor fadedColor(QColor color, double opacity);

// The frame of a button filling `box`: `fill` inside its corners of `radius` and a solid outline
// `border` (0 or 1) wide, as the style sheet draws them (antialiased round corners; a box too
// small for its corners is square). A transparent colour draws nothing.
void paintButtonFrame(QPainter& painter, const QRect& box, int radius, int border,
                      const QColor& fill, const QColor& outline);

// Enter (or the keypad's) on `button`: pressed, as Space presses it, unless the button or an
// ancestor takes Enter for itself (keyboard_focus.h). True when the key was taken.
bool pressOnEnter(QAbstractButton* button, const QKeyEvent* event);

}  // namespace quenvar
