#include "security/screens/locked_windows.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace quenvar {

namespace {

// Popups and tool tips belong to the moment: hidden, they are closed for good.
bool isTransient(const QWidget* window) {
  const Qt::WindowType type = window->windowType();
  return type == Qt::Popup || type == Qt::ToolTip;
}

// How many windows a window is opened over (0 for a window without a parent).
int windowDepth(const QWidget* window) {
  int depth = 0;
  for (const QWidget* w = window->parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (w->isWindow()) ++depth;
  }
  return depth;
}

// Gives a widget the focus when it can still take it.
void focusIfAble(QWidget* widget) {
  if (widget != nullptr && widget->isVisible() && widget->isEnabled()) {
    widget->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace

LockedWindows::LockedWindows(QWidget* kept, QObject* parent) : QObject(parent), kept_(kept) {}

LockedWindows::~LockedWindows() = default;

void LockedWindows::cover() {
  if (covering_) return;
  covering_ = true;
  // A menu is never the active window that comes back; the window it was opened from is.
  QWidget* active = QApplication::activeWindow();
  while (active != nullptr && isTransient(active) && active->parentWidget() != nullptr) {
    active = active->parentWidget()->window();
  }
  activeWasKept_ = active == nullptr || active == keptWindow();
  keptFocus_ = keptWindow()->focusWidget();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != keptWindow() && window->isVisible() && window->windowType() != Qt::Desktop) {
      hideWindow(window);
    }
  }
  // The active one last: it comes back on top of those open with it.
  std::stable_partition(hidden_.begin(), hidden_.end(),
                        [active](const Hidden& h) { return h.window != active; });
  qApp->installEventFilter(this);
  if (keptWindow()->isVisible()) keptWindow()->activateWindow();
}

void LockedWindows::hideWindow(QWidget* window) {
  if (isTransient(window)) {
    window->hide();
    return;
  }
  const bool known = std::any_of(hidden_.begin(), hidden_.end(),
                                 [window](const Hidden& h) { return h.window == window; });
  if (!known) hidden_.push_back({window, window->focusWidget()});
  // QWidget's own setVisible, not a dialog's: a dialog's would also end its modal loop, and the
  // caller would take the lock for a cancel. Hidden this way the dialog simply waits.
  window->QWidget::setVisible(false);
}

bool LockedWindows::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && covering_ && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->isWindow() && widget != keptWindow() && widget->windowType() != Qt::ToolTip) {
      // Not inside its own show (Qt is still making it visible): right after, from the loop.
      QPointer<QWidget> shown(widget);
      QTimer::singleShot(0, this, [this, shown] {
        if (covering_ && shown && shown->isVisible()) {
          hideWindow(shown);
          keptWindow()->activateWindow();
        }
      });
    }
  }
  return QObject::eventFilter(watched, event);
}

void LockedWindows::uncover() {
  if (!covering_) return;
  covering_ = false;
  qApp->removeEventFilter(this);
  std::vector<Hidden> hidden = std::exchange(hidden_, {});
  std::erase_if(hidden, [](const Hidden& h) { return h.window.isNull(); });
  // In the order they were hidden (those that showed while covered after the others), parents
  // before the windows opened over them; the last one shown ends on top.
  std::stable_sort(hidden.begin(), hidden.end(), [](const Hidden& a, const Hidden& b) {
    return windowDepth(a.window) < windowDepth(b.window);
  });
  for (const Hidden& h : hidden) {
    h.window->show();
    h.window->raise();
  }
  if (!activeWasKept_ && !hidden.empty()) {
    hidden.back().window->activateWindow();
    focusIfAble(hidden.back().focus);
  } else {
    if (!hidden.empty() && keptWindow()->isVisible()) keptWindow()->activateWindow();
    focusIfAble(keptFocus_);
  }
  keptFocus_ = nullptr;
}

}  // namespace quenvar
