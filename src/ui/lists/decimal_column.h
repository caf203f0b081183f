// DecimalColumn: a column of amounts (labels, one per row) whose decimal marks stand one above
// the other, in every language and digit system, as a reader adds them up.
//
// Each label's text is placed against the column's right edge (left to right, the amounts being
// isolated left-to-right runs whatever the interface language) with a right margin that makes up
// for what its text has after the mark: the fraction, a currency code or sign. A text without a
// mark ("5 AFN", a currency without decimals) stands as if its mark came after its last digit; a
// text without a digit (a heading, a dash) stands against the right edge.
// The mark is the last "." or Arabic decimal separator (U+066B) of the text.
//
// Rules kept here:
// - The column follows its labels: a text, font or language that changes (a label repainted with
//   another text) places the column again, once, after the events in hand; a label that goes
//   leaves the column.
// - A label's own alignment is replaced (absolute right, vertically centred); its left and top
//   margins are kept.
// - Nothing is measured on a repaint that shows the same text in the same font.
#pragma once

#include "ui/app_export.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;

namespace quenvar {

class QUENVAR_APP_EXPORT DecimalColumn final : public QObject {
  Q_OBJECT
 public:
  explicit DecimalColumn(QObject* parent);

  void add(QLabel* label);
  // Places the column now (it also does so by itself after a change; see above).
  void align();

  // How far right of the mark the text reaches in `font` (the mark itself included), or after
  // the last digit when the text has no mark; -1 for a text without a digit.
  static int tailWidth(const QString& text, const QFont& font);
  // The index of the decimal mark in `text`, or of the place after the last digit when there is
  // none (-1 without any digit).
  static int markIndex(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Member {
    QPointer<QLabel> label;
    QString text;
    QFont font;
    int tail = 0;
  };
  bool remeasure(Member& member);
  void alignLater();

  QList<Member> members_;
  bool pending_ = false;
};

}  // namespace quenvar
