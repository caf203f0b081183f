// WrappedLabel: a word-wrapped label of plain text that remembers the heights it gave.
//
// A box layout asks every word-wrapped label for its height at a width again and again while it
// lays a list out (a row's own layout, its card's, the scroll area's), a few dozen times for each
// label, and QLabel shapes its whole text again for each answer: in a list of rows that was half
// of the time it took to show. This label keeps its last eight answers, each under the width it
// was asked for (one pass of a list asks each row at about five widths), and keeps them only while
// everything its height depends on stays the same: the text, the font, the margins, the indent, the
// alignment, the text format and the wrapping itself (compared on every call, so a style sheet, a
// change of language or a call of setText forgets them).
//
// It answers exactly as QLabel does; only the repeated shaping goes.
#pragma once

#include "ui/app_export.h"

#include <QFont>
#include <QLabel>
#include <QMargins>

#include <array>

namespace quenvar {

class QUENVAR_APP_EXPORT WrappedLabel final : public QLabel {
  Q_OBJECT
 public:
  explicit WrappedLabel(const QString& text = {}, QWidget* parent = nullptr);
  int heightForWidth(int width) const override;

 private:
  struct Key {
    QString text;
    QFont font;
    QMargins contents;
    int margin = 0;
    int indent = 0;
    Qt::Alignment alignment;
    Qt::TextFormat format = Qt::PlainText;
    bool wrap = false;
    bool operator==(const Key&) const = default;
  };
  Key keyNow() const;

  static constexpr int kKept = 8;
  struct Answer {
    int width = -1;
    int height = 0;
  };
  mutable Key key_;
  mutable std::array<Answer, kKept> answers_{};
  mutable int next_ = 0;  // the slot the next new answer takes
};

}  // namespace quenvar
