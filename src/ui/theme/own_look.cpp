#include "ui/theme/own_look.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QStyle>
#include <QWidget>

namespace quenvar {

namespace {

// The style a widget is polished with when the style sheet is passed over: the style-sheet style
// draws with the application's style, which QApplication::setStyleSheet made its child; without
// a style sheet the widget's style is that style already.
QStyle* styleBeneathSheet(QWidget* widget) {
  QStyle* style = widget->style();
  if (style->inherits("QStyleSheetStyle")) {
    if (auto* base = style->findChild<QStyle*>(QString(), Qt::FindDirectChildrenOnly)) return base;
  }
  return style;
}

// Takes the Polish event of the widgets it watches: what QWidget::event does for it, with the
// style beneath the sheet. (The application's font and palette are set without class names, so
// the widget's own need nothing resolved on polish.)
class OwnLookFilter final : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Polish) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // One polish: the filter has done its part.
    widget->removeEventFilter(this);
    if (!widget->styleSheet().isEmpty()) return false;
    styleBeneathSheet(widget)->polish(widget);
    widget->setAttribute(Qt::WA_WState_Polished);
    return true;
  }
};

OwnLookFilter* filter() {
  static QPointer<OwnLookFilter> shared;
  if (!shared) shared = new OwnLookFilter(qApp);
  return shared;
}

}  // namespace

void keepOwnLook(QWidget* widget) {
  if (widget == nullptr || qApp == nullptr || !widget->styleSheet().isEmpty() ||
      widget->testAttribute(Qt::WA_WState_Polished)) {
    return;
  }
  widget->installEventFilter(filter());
}

}  // namespace quenvar
