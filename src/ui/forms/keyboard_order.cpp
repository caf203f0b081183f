/*
 * Sets the Tab order of a form from its layouts and moves the focus between a field and its rows
 * with the arrow keys. followLayoutOrder flattens nested layouts into one list and chains
 * neighbours, while placeLastInTabOrder moves one widget behind the rest of a scope. Both work on
 * the widgets present when called, so widgets added later need another call. ArrowRows filters the
 * key presses of its field and rows.
 */
#include "ui/forms/keyboard_order.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QScrollArea>
#include <QWidget>

namespace quenvar {

namespace {

// A composite such as FormField hands its focus to its input, and that input is what must stand in
// the Tab order.
QWidget* deepestProxy(QWidget* widget) {
  while (widget->focusProxy() != nullptr) widget = widget->focusProxy();
  return widget;
}

void collectLayout(const QLayout* layout, QList<QWidget*>& out);

void collectWidget(QWidget* widget, QList<QWidget*>& out) {
  QWidget* target = deepestProxy(widget);
  if (target->focusPolicy() & Qt::TabFocus) {
    // A widget that takes Tab is listed once and not searched further. A repeat would be chained
    // again and lose its first place.
    if (!out.contains(target)) out.push_back(target);
    return;
  }
  if (target != widget) return;
  if (widget->layout() != nullptr) collectLayout(widget->layout(), out);
}

void collectLayout(const QLayout* layout, QList<QWidget*>& out) {
  // Spacers are passed over. Hidden widgets are listed too, so they have their place once shown.
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item == nullptr) continue;
    if (QWidget* widget = item->widget()) {
      collectWidget(widget, out);
    } else if (const QLayout* inner = item->layout()) {
      collectLayout(inner, out);
    }
  }
}

}  // namespace

void followLayoutOrder(QWidget* form) {
  if (form == nullptr || form->layout() == nullptr) return;
  QList<QWidget*> order;
  collectLayout(form->layout(), order);
  for (int i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void placeLastInTabOrder(QWidget* widget, QWidget* scope) {
  if (widget == nullptr || scope == nullptr || widget->window() != scope->window()) return;
  // The window's focus chain is a ring: the last widget of `scope` on it, not of `widget` itself.
  QWidget* last = nullptr;
  for (QWidget* next = scope->nextInFocusChain(); next != scope; next = next->nextInFocusChain()) {
    if (next == widget || widget->isAncestorOf(next) || !scope->isAncestorOf(next)) continue;
    // Overwritten at each match, so the last one on the ring remains; with no match the order
    // stays as it was.
    if (next->focusPolicy() & Qt::TabFocus) last = next;
  }
  if (last != nullptr) QWidget::setTabOrder(last, widget);
}

ArrowRows::ArrowRows(QWidget* field, QObject* parent) : QObject(parent), field_(field) {
  if (field != nullptr) field->installEventFilter(this);
}

// The rows must not be null. Old rows lose the filter first, so those dropped from the list stop
// reacting.
void ArrowRows::setRows(const QList<QWidget*>& rows, QWidget* next) {
  for (const QPointer<QWidget>& row : rows_) {
    if (row) row->removeEventFilter(this);
  }
  rows_.clear();
  for (QWidget* row : rows) {
    row->installEventFilter(this);
    rows_.push_back(row);
  }
  next_ = next;
}

void ArrowRows::focusRow(QWidget* row) {
  for (QWidget* up = row->parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
      // Only the nearest scroll area moves, leaving 8 pixels above or below the row.
      scroll->ensureWidgetVisible(row, 0, 8);
      break;
    }
  }
  row->setFocus(Qt::TabFocusReason);
}

bool ArrowRows::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Arrows and Enter on the keypad carry KeypadModifier, so it is allowed; with Shift, Ctrl or Alt
  // the key is left to the widget.
  if (key->modifiers() & ~Qt::KeypadModifier) return false;
  QList<QWidget*> rows;
  // Deleted and hidden rows are left out, so with the middle one of three hidden, Down goes from
  // the first to the third.
  for (const QPointer<QWidget>& row : rows_) {
    if (row && row->isVisible()) rows.push_back(row);
  }
  if (watched == field_) {
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (!onEnter_) return false;
      onEnter_();
      return true;
    }
    if (key->key() == Qt::Key_Down) {
      if (!rows.isEmpty()) {
        focusRow(rows.front());
      } else if (next_ && next_->isVisible()) {
        next_->setFocus(Qt::TabFocusReason);
      } else {
        // Nowhere to go: the field keeps the key.
        return false;
      }
      return true;
    }
    return false;
  }
  const int at = rows.indexOf(qobject_cast<QWidget*>(watched));
  if (at < 0) return false;
  if (key->key() == Qt::Key_Down) {
    if (at + 1 < rows.size()) {
      focusRow(rows[at + 1]);
    } else if (next_ && next_->isVisible()) {
      next_->setFocus(Qt::TabFocusReason);
    }
    // Consumed even at the last row, so the row's own arrow handling never moves the focus; Up
    // does the same.
    return true;
  }
  if (key->key() == Qt::Key_Up) {
    if (at > 0) {
      focusRow(rows[at - 1]);
    } else if (field_ && field_->isVisible()) {
      field_->setFocus(Qt::TabFocusReason);
    }
    return true;
  }
  return false;
}

}  // namespace quenvar
