// ChipButton: a checkable chip, drawn as the application's style sheet draws an outlined push
// button of the "chip" shape, but painted by the chip itself from the theme's colours: it is
// polished by the application's style alone (own_look.h), and no style sheet rule is matched for
// it on any paint or measure. A strip of them costs a fraction of styled push buttons on a page's
// first open.
//
// Looks: a 12-unit rounded 1-unit outline in the outline colour around its semi-bold label in
// primary, 24 of padding on each side; a primary tint while pressed (the pointer over it changes
// nothing, as over the styled chip). Checked: the secondary container filled, a secondary outline
// and an on-secondary-container label, pressed or not. Disabled: on-surface at 38 % for the label
// and a faint outline. 40 high; its size asked is the styled chip's: the label's width and 50.
//
// Behaves as a checkable push button: the mouse, Space and Enter press it (Enter not inside a
// widget that takes Enter for itself, see keyboard_focus.h); in a button group the arrow keys
// move the focus along the group, as they do for push buttons; it takes the keyboard's focus by
// Tab and by click, and the application's focus ring goes round it. Screen readers see a
// checkable button named by its label, and whether it is checked.
#pragma once

#include "ui/app_export.h"
#include "ui/forms/button_frame.h"

#include <QAbstractButton>

#include <memory>

namespace quenvar {

class QUENVAR_APP_EXPORT ChipButton final : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kHeight = 40;

  explicit ChipButton(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The label in the chip's font and direction, shaped once for every painted button of the
  // application (a page made again shapes none), kept while they stay.
  const ButtonLabelLine& label() const;

  mutable std::shared_ptr<const ButtonLabelLine> label_;
  mutable QString labelText_;
  mutable QFont labelFont_;
  mutable Qt::LayoutDirection labelDirection_ = Qt::LeftToRight;
};

}  // namespace quenvar
