// WrappedLabel: a word-wrapped label of plain text that remembers its measurements.
//
// A box layout asks every word-wrapped label for its height at a width again and again while it
// lays a list out (a row's own layout, its card's, the scroll area's), a few dozen times for each
// label, and QLabel shapes its whole text again for each answer: in a list of rows that was half
// of the time it took to show. Its size hints are no better: QLabel forgets them on every font,
// margin or text event (a style sheet's polish sends some) and then shapes the text three to five
// times for the two of them.
//
// This label keeps, while everything its measurements depend on stays the same (the text, the
// font, the margins, the frame, the indent, the alignment, the text format and interaction, the
// wrapping, the minimum and maximum widths and whether it has a buddy, compared on every call, so
// a style sheet, a change of language or a call of setText forgets them):
// - the size of its text on one line, measured once (the plain case only: no frame, margin or
//   indent, whose room QLabel alone knows, and no selectable text, which QLabel lays out
//   otherwise). At a width the line fits in with room to spare (a glyph's overhang past the line's
//   end counted) the text does not wrap, and the height is that line's without shaping again.
//   A short text's size hints come from it too: QLabel's hint is the text at about 80
//   characters' width, where such a text stands on one line, and its minimum is as tall as that
//   line and as wide as the text's longest word (the one layout left);
// - otherwise its size hints as QLabel gave them, and its last eight heights at other widths,
//   each under the width it was asked for (one pass of a list asks each row at about five widths).
//
// With its wrapping turned off (setWordWrap(false): a label of one line, or of the lines its text
// breaks itself) it keeps its size hints, the same two sizes, measured at once: QLabel measures
// such a text three times for them, each time anew after any change that forgets them.
//
// It answers exactly as QLabel does; only the repeated shaping goes.
#pragma once

#include "ui/app_export.h"

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QSize>

#include <array>
#include <optional>

namespace quenvar {

class QUENVAR_APP_EXPORT WrappedLabel final : public QLabel {
  Q_OBJECT
 public:
  explicit WrappedLabel(const QString& text = {}, QWidget* parent = nullptr);
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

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
    int minimumWidth = 0;
    int minimumHeight = 0;
    int maximumWidth = 0;
    int frame = 0;
    Qt::TextInteractionFlags interaction;
    bool buddy = false;  // a mnemonic in the text counts only with one
    bool operator==(const Key&) const = default;
  };
  Key keyNow() const;
  // Forgets every measurement when the key changed.
  void refreshKey() const;
  // The height when the text stands on one line at `width`, if it surely does.
  std::optional<int> oneLineHeight(int width) const;

  static constexpr int kKept = 8;
  struct Answer {
    int width = -1;
    int height = 0;
  };
  struct OneLine {
    int width = 0;   // the line's width with the room it needs to spare
    int height = 0;  // the label's height with it
    QSize box;       // the text's box on one line
    int flags = 0;   // the flags it was laid out with
    int spare = 0;   // the room a line keeps for a glyph's overhang
  };
  // Both size hints, kept until the key changes.
  void measureHints() const;
  mutable Key key_;
  mutable std::array<Answer, kKept> answers_{};
  mutable int next_ = 0;  // the slot the next new answer takes
  mutable std::optional<QSize> sizeHint_;
  mutable std::optional<QSize> minimumSizeHint_;
  mutable std::optional<std::optional<OneLine>> oneLine_;  // measured, and whether it applies
};

}  // namespace quenvar
