#include "ui/text/wrapped_label.h"

#include "ui/text/single_line.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace quenvar {

namespace {

// Wide enough for any line a label shows; QFontMetrics lays a text out in a box this wide.
constexpr int kUnbounded = 100000;

// Whether the text has a place where a wrapped line may break (before its end). Without one it
// stands on one line at every width, as wide as at any other: a single word, or a word joined by
// a zero-width non-joiner. (A mnemonic's "&" is left out of the text laid out: not judged here.)
bool mayBreak(const QString& text) {
  if (text.contains(QLatin1Char('&'))) return true;
  QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
  const qsizetype next = lines.toNextBoundary();
  return next >= 0 && next < text.size();
}

}  // namespace

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
}

WrappedLabel::Key WrappedLabel::keyNow() const {
  return Key{text(),
             font(),
             contentsMargins(),
             margin(),
             indent(),
             alignment(),
             textFormat(),
             wordWrap(),
             minimumWidth(),
             minimumHeight(),
             maximumWidth(),
             frameWidth(),
             textInteractionFlags(),
             buddy() != nullptr};
}

void WrappedLabel::refreshKey() const {
  Key now = keyNow();
  if (now == key_) return;
  key_ = std::move(now);
  answers_.fill(Answer{});
  next_ = 0;
  sizeHint_.reset();
  minimumSizeHint_.reset();
  oneLine_.reset();
}

std::optional<int> WrappedLabel::oneLineHeight(int width) const {
  if (!oneLine_) {
    // Only where QLabel adds nothing around the text but the contents margins.
    if (!wordWrap() || !labelAddsOnlyContentsMargins(*this) || text().isEmpty() ||
        !pixmap().isNull() ||
        (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))) {
      oneLine_.emplace(std::nullopt);
    } else {
      // As QLabel measures a wrapped plain text (its direction the text's own), in a box too wide
      // for any line to break.
      const QString shown = text();
      const Qt::LayoutDirection direction =
          shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
      const int flags = labelTextFlags(direction, alignment()) | Qt::TextWordWrap;
      const QFontMetrics metrics = fontMetrics();
      const QRect box = metrics.boundingRect(0, 0, kUnbounded, 2000, flags, shown);
      const QMargins contents = contentsMargins();
      // The line breaks where its last glyph reaches past the width; a line height of room is
      // more than any glyph's overhang.
      const int spare = metrics.height();
      oneLine_.emplace(
          OneLine{box.width() + spare + contents.left() + contents.right(),
                  std::max(box.height() + contents.top() + contents.bottom(), minimumHeight()),
                  box.size(), flags, spare});
    }
  }
  const std::optional<OneLine>& line = *oneLine_;
  if (!line || std::max(width, minimumWidth()) < line->width) return std::nullopt;
  return line->height;
}

int WrappedLabel::heightForWidth(int width) const {
  refreshKey();
  if (const std::optional<int> height = oneLineHeight(width)) return *height;
  for (const Answer& answer : answers_) {
    if (answer.width == width) return answer.height;
  }
  const int height = QLabel::heightForWidth(width);
  answers_[static_cast<std::size_t>(next_)] = Answer{width, height};
  next_ = (next_ + 1) % kKept;
  return height;
}

void WrappedLabel::measureHints() const {
  // QLabel polishes first (a style sheet may give another font); so the key is taken after it.
  ensurePolished();
  refreshKey();
  if (sizeHint_ && minimumSizeHint_) return;
  if (!wordWrap() && labelAddsOnlyContentsMargins(*this) && !text().isEmpty() &&
      pixmap().isNull() &&
      !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))) {
    // Not wrapped, the text stands as it is at every width: QLabel measures it three times for
    // its two hints (in boxes of three widths, which move an aligned text by whole pixels only),
    // each time the same. Measured once, as QLabel measures it for its size hint.
    const QString shown = text();
    const Qt::LayoutDirection direction = shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const QMargins contents = contentsMargins();
    const QSize around(contents.left() + contents.right(), contents.top() + contents.bottom());
    const int room = (minimumWidth() > 0 ? minimumWidth() : 2000) - around.width();
    const QRect box =
        fontMetrics().boundingRect(0, 0, room, 2000, labelTextFlags(direction, alignment()), shown);
    const QSize hint = (box.size() + around).expandedTo(minimumSize());
    sizeHint_ = hint;
    minimumSizeHint_ = hint;
    return;
  }
  (void)oneLineHeight(0);
  const std::optional<OneLine>& line = *oneLine_;
  // (A minimum width makes QLabel measure its hint at that width instead.)
  if (line && minimumWidth() <= 0) {
    // QLabel's hints of a wrapped text, from its line where that line gives them: the size hint is
    // the text at about 80 characters' width, where a short text stands on one line (and is not
    // tried narrower: that is for a line over half that width); the minimum is as wide as the text
    // at no width (its longest word) and as tall as its line.
    const QFontMetrics metrics = fontMetrics();
    const QMargins contents = contentsMargins();
    const QSize around(contents.left() + contents.right(), contents.top() + contents.bottom());
    const int tried = std::min(metrics.averageCharWidth() * 80, maximumWidth()) - around.width();
    if (line->box.width() + line->spare <= tried && line->box.width() <= tried / 4) {
      const QSize hint = (line->box + around).expandedTo(minimumSize());
      // A text that cannot break is as wide at no width as on its line: measured once. (A centred
      // one is not: its box at no width may round to another width.)
      int shortest = line->box.width();
      if (mayBreak(text()) || (line->flags & Qt::AlignHCenter) != 0) {
        const int narrowest = std::max(0, minimumWidth()) - around.width();
        shortest = metrics.boundingRect(0, 0, narrowest, 2000, line->flags, text()).width();
      }
      QSize minimum = (QSize(shortest, line->box.height()) + around).expandedTo(minimumSize());
      minimum.setHeight(std::min(minimum.height(), hint.height()));
      sizeHint_ = hint;
      minimumSizeHint_ = minimum;
      return;
    }
  }
  sizeHint_ = QLabel::sizeHint();
  minimumSizeHint_ = QLabel::minimumSizeHint();
}

QSize WrappedLabel::sizeHint() const {
  measureHints();
  return *sizeHint_;
}

QSize WrappedLabel::minimumSizeHint() const {
  measureHints();
  return *minimumSizeHint_;
}

}  // namespace quenvar
