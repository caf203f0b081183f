/*
 * Shows a ring around the focused control while the user works by keyboard, and lets Enter press a
 * focused button. One event filter on the application sees events before their receivers do: key
 * and mouse presses record which input came last, and focus changes use that record to decide
 * whether the ring appears. All changes to the ring go through ringAround, which hides it for
 * controls that wantsRing turns down. Runs on the GUI thread, once installKeyboardFocus has been
 * called with an application in place.
 */
#include "ui/theme/keyboard_focus.h"

#include "ui/theme/quenvar_theme.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace quenvar {

namespace {

// True for a control that shows no focus of its own.
bool wantsRing(const QWidget* widget) {
  // A bit test, so Qt::StrongFocus and Qt::WheelFocus pass too, while Qt::ClickFocus alone does
  // not.
  if (widget == nullptr || !(widget->focusPolicy() & Qt::TabFocus)) return false;
  return qobject_cast<const QLineEdit*>(widget) == nullptr &&
         qobject_cast<const QTextEdit*>(widget) == nullptr &&
         qobject_cast<const QPlainTextEdit*>(widget) == nullptr &&
         qobject_cast<const QAbstractSpinBox*>(widget) == nullptr &&
         qobject_cast<const QComboBox*>(widget) == nullptr &&
         qobject_cast<const QCheckBox*>(widget) == nullptr &&
         qobject_cast<const QRadioButton*>(widget) == nullptr &&
         qobject_cast<const QAbstractItemView*>(widget) == nullptr && !widget->isWindow();
}

// The ring, drawn around the widget it follows (QFocusFrame keeps it placed, above the widget and
// out of the mouse's way).
class FocusRing final : public QFocusFrame {
 public:
  FocusRing() { setObjectName(QStringLiteral("keyboardFocus.ring")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (widget() == nullptr) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(themeOf(this).scheme.secondary, 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path, so an inset of 1 keeps the whole stroke inside
    // the frame.
    const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Half the height gives round ends, up to 14: a ring 22 high gets radius 11, one 38 high gets
    // 14 rather than 19.
    const qreal radius = std::min<qreal>(ring.height() / 2, 14);
    painter.drawRoundedRect(ring, radius, radius);
  }
};

class KeyboardFocus final : public QObject {
 public:
  explicit KeyboardFocus(QObject* parent) : QObject(parent) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        byKeyboard_ = true;
        // Returning true consumes the key, so neither the button nor a dialog's default button
        // handles the same Enter again.
        if (pressesButton(watched, static_cast<QKeyEvent*>(event))) return true;
        // A key can pass through the window and parent widgets too; only its delivery to the focus
        // widget counts. This brings the ring to a control focused earlier by mouse.
        if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && watched == focus) {
          ringAround(focus);
        }
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        byKeyboard_ = false;
        ringAround(nullptr);
        break;
      case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget == QApplication::focusWidget()) {
          // Focus moved by code carries another reason, so the last input decides: after a key
          // press the ring shows, after a click it does not.
          const bool keyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                reason == Qt::ShortcutFocusReason ||
                                (byKeyboard_ && reason != Qt::MouseFocusReason);
          ringAround(keyboard ? widget : nullptr);
        }
        break;
      }
      case QEvent::FocusOut:
        if (ring_ && watched == ring_->widget()) ringAround(nullptr);
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // Enter on a focused push or tool button presses it.
  static bool pressesButton(QObject* watched, const QKeyEvent* key) {
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // Enter on the number pad carries KeypadModifier; with Ctrl, Shift or Alt the key is left to
    // others.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget != QApplication::focusWidget() || !widget->isEnabled())
      return false;
    // The property on the button or on any ancestor, up to and including its window, leaves Enter
    // to them.
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
      if (w->property(kTakesEnterProperty).toBool()) return false;
      if (w->isWindow()) break;
    }
    if (auto* tool = qobject_cast<QToolButton*>(widget)) {
      // With DelayedPopup a plain click runs the button's action and only a long press opens the
      // menu, so Enter clicks there.
      if (tool->menu() != nullptr && tool->popupMode() != QToolButton::DelayedPopup) {
        tool->showMenu();
      } else {
        tool->animateClick();
      }
      return true;
    }
    if (auto* push = qobject_cast<QPushButton*>(widget)) {
      if (push->menu() != nullptr) {
        push->showMenu();
      } else {
        push->animateClick();
      }
      return true;
    }
    return false;
  }

  void ringAround(QWidget* widget) {
    if (widget != nullptr && !wantsRing(widget)) widget = nullptr;
    if (widget == nullptr) {
      if (ring_) ring_->setWidget(nullptr);
      return;
    }
    // QFocusFrame reparents itself to stay with its widget, so it can be destroyed along with that
    // parent; the QPointer is then null and a new ring is made.
    if (!ring_) ring_ = new FocusRing;
    if (ring_->widget() != widget) ring_->setWidget(widget);
    ring_->show();
    ring_->raise();
  }

  QPointer<FocusRing> ring_;
  // False until the first key press, so focus set by code at the start draws no ring.
  bool byKeyboard_ = false;
};

}  // namespace

void installKeyboardFocus() {
  // Cleared when the application deletes its child filter, so a later application object gets a
  // filter of its own; repeated calls for the same one do nothing.
  static QPointer<QObject> installed;
  if (qApp == nullptr || installed) return;
  auto* filter = new KeyboardFocus(qApp);
  qApp->installEventFilter(filter);
  installed = filter;
}

}  // namespace quenvar
