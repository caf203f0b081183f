/*
 * Empties a layout of row widgets, and turns left clicks and keys on a frame into one signal.
 */
#include "ui/lists/list_rows.h"

#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>

namespace quenvar {

void clearRows(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (item->widget() != nullptr) {
      // Deletion waits for the event loop, so hiding keeps the old row from showing beside its
      // replacement.
      item->widget()->hide();
      item->widget()->deleteLater();
    }
    delete item;
  }
}

TappableFrame::TappableFrame(QWidget* parent) : QFrame(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

void TappableFrame::mouseReleaseEvent(QMouseEvent* event) {
  // A press dragged out of the frame before release is no tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Q_EMIT tapped();
  }
  QFrame::mouseReleaseEvent(event);
}

void TappableFrame::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
      event->key() == Qt::Key_Space) {
    Q_EMIT tapped();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace quenvar
