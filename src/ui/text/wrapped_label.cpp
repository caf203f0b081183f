#include "ui/text/wrapped_label.h"

namespace quenvar {

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
}

WrappedLabel::Key WrappedLabel::keyNow() const {
  return Key{text(),   font(),      contentsMargins(), margin(),
             indent(), alignment(), textFormat(),      wordWrap()};
}

int WrappedLabel::heightForWidth(int width) const {
  Key now = keyNow();
  if (!(now == key_)) {
    key_ = std::move(now);
    answers_.fill(Answer{});
    next_ = 0;
  } else {
    for (const Answer& answer : answers_) {
      if (answer.width == width) return answer.height;
    }
  }
  const int height = QLabel::heightForWidth(width);
  answers_[static_cast<std::size_t>(next_)] = Answer{width, height};
  next_ = (next_ + 1) % kKept;
  return height;
}

}  // namespace quenvar
