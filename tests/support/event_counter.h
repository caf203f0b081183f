// Counts the events of some types that an object receives while it is watched (a widget moved to
// another parent or styled again, say).
#pragma once

#include <QEvent>
#include <QList>
#include <QObject>

#include <initializer_list>

namespace quenvar::testing {

class EventCounter final : public QObject {
 public:
  EventCounter(QObject* watched, std::initializer_list<QEvent::Type> types) : types_(types) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (types_.contains(event->type())) ++count;
    return false;
  }
  int count = 0;

 private:
  QList<QEvent::Type> types_;
};

}  // namespace quenvar::testing
