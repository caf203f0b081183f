/*
 * Lines up the decimal marks of a set of labels by giving each one a right margin equal to the
 * widest tail minus its own. Adding a label, or an event that reveals a changed text or font,
 * schedules one placement on the event loop. align() then drops labels that are gone, measures the
 * rest again and sets the margins.
 */
#include "ui/lists/decimal_column.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMargins>
#include <QTimer>

#include <algorithm>

namespace quenvar {

namespace {

bool isDecimalMark(QChar c) { return c == QLatin1Char('.') || c == QChar(0x066B); }

}  // namespace

DecimalColumn::DecimalColumn(QObject* parent) : QObject(parent) {}

int DecimalColumn::markIndex(const QString& text) {
  int lastDigit = -1;
  for (int i = static_cast<int>(text.size()) - 1; i >= 0; --i) {
    if (isDecimalMark(text[i])) return i;
    // Scanning from the right, the first digit met is the last one: "5 AFN" has no mark, so digit
    // 0 gives index 1, while "1,234.50" returns 5 at its point.
    if (lastDigit < 0 && text[i].isDigit()) lastDigit = i;
  }
  return lastDigit < 0 ? -1 : lastDigit + 1;
}

int DecimalColumn::tailWidth(const QString& text, const QFont& font) {
  const int mark = markIndex(text);
  if (mark < 0) return -1;
  return QFontMetrics(font).horizontalAdvance(text.mid(mark));
}

void DecimalColumn::add(QLabel* label) {
  if (label == nullptr) return;
  label->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
  label->installEventFilter(this);
  members_.push_back(
      Member{label, label->text(), label->font(), tailWidth(label->text(), label->font())});
  alignLater();
}

bool DecimalColumn::remeasure(Member& member) {
  QLabel* label = member.label;
  if (label == nullptr) return false;
  if (label->text() == member.text && label->font() == member.font) return false;
  member.text = label->text();
  member.font = label->font();
  const int tail = tailWidth(member.text, member.font);
  if (tail == member.tail) return false;
  member.tail = tail;
  return true;
}

void DecimalColumn::align() {
  pending_ = false;
  members_.removeIf([](const Member& m) { return m.label.isNull(); });
  int widest = 0;
  for (Member& member : members_) {
    remeasure(member);
    widest = std::max(widest, member.tail);
  }
  for (const Member& member : members_) {
    const QMargins now = member.label->contentsMargins();
    // With tails of 30, 18 and -1 the widest is 30 and the margins become 0, 12 and 0.
    const int right = member.tail < 0 ? 0 : widest - member.tail;
    const QMargins wanted(now.left(), now.top(), right, now.bottom());
    if (now != wanted) member.label->setContentsMargins(wanted);
  }
}

void DecimalColumn::alignLater() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    // An align() called meanwhile has cleared the flag, and the timer then has nothing to do.
    if (pending_) align();
  });
}

bool DecimalColumn::eventFilter(QObject* watched, QEvent* event) {
  // A label's text changes without an event of its own; the repaint that shows it is one.
  const QEvent::Type type = event->type();
  if (type == QEvent::Paint || type == QEvent::FontChange || type == QEvent::Show) {
    for (Member& member : members_) {
      if (member.label == watched) {
        // A changed tail width is what counts here, and the margins wait for the event loop
        // instead of changing during the label's paint.
        if (remeasure(member)) alignLater();
        break;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quenvar
