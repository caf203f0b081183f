/*
 * Looks for visible busy indicators in the widget tree and runs the event loop until none has
 * shown for several turns in a row.
 */
#include "app/screens/page_readiness.h"

#include "ui/navigation/page_frame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QWidget>

namespace quenvar {

namespace {

bool busyIndicator(const QWidget* widget) {
  if (qobject_cast<const BusySpinner*>(widget) != nullptr) return true;
  const auto* bar = qobject_cast<const QProgressBar*>(widget);
  // A range of 0 to 0 is Qt's form of a bar without a known end; 0 to 100 is determinate and does
  // not count.
  return bar != nullptr && bar->minimum() == 0 && bar->maximum() == 0;
}

}  // namespace

bool pageBusy(const QWidget* scope) {
  if (scope == nullptr || !scope->isVisible()) return false;
  if (busyIndicator(scope)) return true;
  for (const QWidget* child : scope->findChildren<QWidget*>()) {
    if (child->isVisible() && busyIndicator(child)) return true;
  }
  return false;
}

bool waitForPageData(std::chrono::milliseconds limit) {
  // A page may post the start of its load: it counts as settled only after several quiet turns.
  constexpr int kQuietTurns = 5;
  QElapsedTimer clock;
  clock.start();
  int quiet = 0;
  while (quiet < kQuietTurns) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    bool busy = false;
    for (const QWidget* window : QApplication::topLevelWidgets()) busy = busy || pageBusy(window);
    // One busy turn puts the count back to 0: after four quiet turns and a busy one, five more are
    // needed.
    quiet = busy ? 0 : quiet + 1;
    // The limit is tested only on a busy turn, so quiet turns begun before it can still finish the
    // count after it.
    if (busy && clock.elapsed() > limit.count()) return false;
  }
  return true;
}

}  // namespace quenvar
