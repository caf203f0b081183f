/*
 * Builds a scroll area without a frame or horizontal bar that resizes its widget to the viewport,
 * whose background stays unfilled.
 */
#include "ui/lists/transparent_scroll_area.h"

#include <QFrame>
#include <QScrollArea>

namespace quenvar {

QScrollArea* transparentScrollArea(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

}  // namespace quenvar
