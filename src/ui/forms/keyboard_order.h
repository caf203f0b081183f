// The keyboard's way through a form and through a short list of rows.
//
// followLayoutOrder(form): Tab goes through the focusable widgets of `form` in the order its
//   layouts hold them (each layout's items in turn, nested layouts and the layouts of child
//   widgets where they stand), whenever they were made: rows added later (an open item's
//   allocation, an invoice's line) come where they are shown, before what is laid out after them,
//   and Tab past the last of them goes on to the next thing on the screen. A widget with a focus
//   proxy counts as its proxy; a focusable widget's own children stay its own; widgets outside
//   any layout keep their place. Call it again after rows were added or removed.
//
// placeLastInTabOrder(widget, scope): Tab reaches `widget` after every other focusable widget
//   inside `scope` (a page's floating button after the rows its data brought, which were made
//   after the button). Call it again after such widgets were made.
//
// ArrowRows: Up and Down move the focus between the rows of a short list of cards (each scrolled
//   into view); Down in the field above them (a search) goes to the first row and Up in the first
//   row back to the field; Down past the last row goes on to `next` when there is one (a long
//   list below the cards). Enter in the field calls `onEnter` (the screen's "open the first
//   match"). Rows choose themselves with Enter and Space (TappableFrame).
//     auto* arrows = new ArrowRows(search, this);
//     arrows->setOnEnter([this] { chooseFirst(); });
//     arrows->setRows(rows);  // after every new result
#pragma once

#include "ui/app_export.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace quenvar {

QUENVAR_APP_EXPORT void followLayoutOrder(QWidget* form);
QUENVAR_APP_EXPORT void placeLastInTabOrder(QWidget* widget, QWidget* scope);

class QUENVAR_APP_EXPORT ArrowRows final : public QObject {
 public:
  // `field` may be null (rows alone); the helper lives as long as `parent`.
  ArrowRows(QWidget* field, QObject* parent);

  void setRows(const QList<QWidget*>& rows, QWidget* next = nullptr);
  void setOnEnter(std::function<void()> onEnter) { onEnter_ = std::move(onEnter); }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static void focusRow(QWidget* row);

  QPointer<QWidget> field_;
  QList<QPointer<QWidget>> rows_;
  QPointer<QWidget> next_;
  std::function<void()> onEnter_;
};

}  // namespace quenvar
