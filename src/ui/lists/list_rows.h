// The rows of a short list laid out as widgets (a card's lines, a dialog's choices): a frame that
// acts like a list row, and the clearing of a list's layout before its rows are made again.
#pragma once

#include "ui/app_export.h"

#include <QFrame>

class QLayout;

namespace quenvar {

// Removes (and deletes later) every item of a list's layout; the rows vanish at once.
QUENVAR_APP_EXPORT void clearRows(QLayout* layout);

// A frame that acts like a list row: focusable, a left click inside it or Enter/Space emits
// tapped().
class QUENVAR_APP_EXPORT TappableFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TappableFrame(QWidget* parent = nullptr);

 Q_SIGNALS:
  void tapped();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace quenvar
