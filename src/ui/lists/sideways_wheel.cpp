/*
 * Turns wheel events over a scroll area's viewport into steps of its horizontal bar, consuming an
 * event only when the bar's value changes.
 */
#include "ui/lists/sideways_wheel.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace quenvar {

namespace {

class SidewaysWheel final : public QObject {
 public:
  explicit SidewaysWheel(QAbstractScrollArea* area) : QObject(area), area_(area) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint turn = wheel->angleDelta();
    // A sideways turn is the bar's own; a vertical one becomes sideways here.
    const int delta = turn.x() != 0 ? turn.x() : turn.y();
    QScrollBar* bar = area_->horizontalScrollBar();
    if (delta == 0 || bar->maximum() <= bar->minimum()) return false;
    const int step = bar->singleStep() * std::max(1, QApplication::wheelScrollLines());
    // With a single step of 20 and 3 wheel lines, step is 60: a turn of 120 moves the bar by 60,
    // one of 40 by 20.
    const int target = bar->value() - delta * step / 120;
    const int clamped = std::clamp(target, bar->minimum(), bar->maximum());
    if (clamped == bar->value()) return false;  // at an end: the page's
    bar->setValue(clamped);
    wheel->accept();
    return true;
  }

 private:
  QAbstractScrollArea* area_;
};

}  // namespace

void scrollSidewaysOnWheel(QAbstractScrollArea* area) {
  if (area == nullptr) return;
  // The filter is the area's child and is deleted with it; a second call for the same area adds a
  // second filter.
  area->viewport()->installEventFilter(new SidewaysWheel(area));
}

}  // namespace quenvar
