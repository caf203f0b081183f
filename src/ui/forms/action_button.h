// ActionButton: a button with an icon beside its label, drawn as the style sheet draws a push
// button of the same variant (filled, tonal or outlined), but painted by the button itself from
// the theme's colours: no style sheet rule is matched for it, nor its frame drawn through the
// style sheet, on any paint.
//
// Looks: a 12-unit rounded frame, at least 48 high, 24 of padding on each side of the icon and
// label, the label semi-bold. Filled: primary with an on-primary label, a little lighter under
// the pointer and pressed. Tonal: secondary container with an on-secondary-container label,
// lighter under the pointer. Outlined: no fill, a 1-unit outline in the outline colour, a primary
// label, a primary tint under the pointer and a stronger one pressed. Disabled: on-surface at 38 %
// for the label; a filled button keeps a faint on-surface fill, an outlined one a faint outline,
// a tonal one nothing. The icon stands on the reading side of the label with a gap of 8, the pair
// in the middle of the button; a button narrower than the pair cuts the label's end.
//
// Behaves as a push button: the mouse, Space and Enter press it (Enter not inside a widget that
// takes Enter for itself, see keyboard_focus.h); it takes the keyboard's focus by Tab and by
// click, and the application's focus ring goes round it; screen readers see a button ("button"
// role) named by its label. Its size, asked and smallest, is the styled push button's, so it
// takes a push button's place in a layout unchanged. Not checkable, no menu. Made for a label with
// an icon: a label alone is drawn in the middle too, but not to the pixel where a styled push
// button draws it.
#pragma once

#include "ui/app_export.h"
#include "ui/forms/button_frame.h"

#include <QAbstractButton>

#include <memory>

namespace quenvar {

class QUENVAR_APP_EXPORT ActionButton final : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Variant { filled, tonal, outlined };

  explicit ActionButton(Variant variant, QWidget* parent = nullptr);

  Variant variant() const { return variant_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The label shaped for `room`: the whole label (shaped once per label, font and direction for
  // every button of the application, so a page made again shapes none), or its end cut when it
  // does not fit. Kept while the label, font, direction and room stay.
  struct ShapedLabel {
    QString text;
    QString fontKey;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    int room = -1;
    std::shared_ptr<const ButtonLabelLine> whole;
    std::shared_ptr<const ButtonLabelLine> shown;  // the whole label or its cut
    int wholeWidth = 0;                 // of the whole label, as its placing counts it
    int width = 0;                      // of what is shown, at most the room
  };
  const ShapedLabel& shapedLabel(int room) const;
  int border() const { return variant_ == Variant::outlined ? 1 : 0; }

  Variant variant_;
  mutable ShapedLabel label_;
  mutable QSize hint_;  // for hintText_ in hintFont_ with hintIcon_
  mutable QString hintText_;
  mutable QString hintFont_;
  mutable QSize hintIcon_;
};

}  // namespace quenvar
