/*
 * Asks for further rows when a scroll area nears its end, and makes the button that does the same
 * by hand. Both scroll bar signals run one check, and `next` may be called many times for the same
 * position.
 */
#include "ui/scroll_paging.h"

#include "ui/quenvar_theme.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace quenvar {
namespace {

// Whether the end of `scroll`'s content is within a screen of view.
bool isNearTheEnd(const QScrollArea& scroll) {
  // With a maximum of 2000 and a viewport of 600 this holds from 1400 on; content that fits
  // entirely always passes.
  const QScrollBar* bar = scroll.verticalScrollBar();
  return bar->value() >= bar->maximum() - scroll.viewport()->height();
}

}  // namespace

void followListEnd(QScrollArea* scroll, QObject* context, std::function<void()> next) {
  const auto check = [scroll, next = std::move(next)] {
    if (isNearTheEnd(*scroll)) next();
  };
  QScrollBar* bar = scroll->verticalScrollBar();
  // Each connection keeps its own copy of `next`, so state it needs to share must live outside it.
  // Connecting checks nothing by itself.
  QObject::connect(bar, &QScrollBar::valueChanged, context, check);
  QObject::connect(bar, &QScrollBar::rangeChanged, context, check);
}

QPushButton* nextPageButton(const QString& key) {
  auto* button = new QPushButton;
  button->setObjectName(key);
  button->setAutoDefault(false);
  setStyleRole(button, "variant", QStringLiteral("text"));
  return button;
}

}  // namespace quenvar
