// Checks of a drawn page that a reader notices at once and no screen test of a single widget
// catches: text that is cut, characters drawn as boxes, a floating button over text, Latin digits
// in a Dari or Pashto page, and widgets that leave the window.
//
//   PageCheckOptions options{.persianDigits = true};
//   for (const PageProblem& p : pageProblems(window, options)) ADD_FAILURE() << p.text();
//
// Rules (each problem names the rule and the widget: its object name, else its class and the
// nearest named ancestor):
//   "cut"        a label or button whose one-line text is wider than the room it has, and that is
//                neither elided ("…") nor wrapped;
//   "glyph"      a character of a shown text that the widget's font, with its fallbacks, draws
//                as the missing-glyph box;
//   "covered"    a floating button (a push button its parent's layout does not place) over the
//                visible text of another widget;
//   "digits"     a Latin digit in a shown text of a Dari or Pashto page, or a Persian or
//                Arabic-Indic digit in a page whose user chose Latin digits (texts the user typed
//                are named in `typedTexts` and pass; so do fields, one-line or multi-line,
//                unless `fieldDigits` says that nothing was typed: then a field's text is the
//                program's and counts too);
//   "width"      a widget wider than the window, a window wider than it was made, a scrolling
//                area that scrolls sideways, or a widget outside any scrolling area whose bottom
//                is below the window's;
//   "scrolls"    checked when the window is a dialog: a scrolling area of widgets in it that
//                hides part of its content behind an inner scroll bar (a dialog grows to its
//                content; lists scroll by nature and pass).
// Only visible widgets count. Rules can be left out with `skip`.
#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace quenvar::testing {

struct PageCheckOptions {
  bool persianDigits = false;  // the page is in Dari or Pashto with Persian digits
  bool latinDigits = false;    // the user chose Latin digits (any language)
  QStringList typedTexts;      // texts the user typed: they keep their Latin digits
  bool fieldDigits = false;    // nothing was typed: what a field holds, the program wrote
  // Identifiers written in Latin letters and digits (document numbers, party codes: "INV-000001"),
  // kept as they are stored and searched; they pass the digit rule.
  QRegularExpression latinIdentifiers;
  QSet<QString> skip;   // rules left out, by name
  int windowWidth = 0;  // the width the window was made with (0: its width now)
};

struct PageProblem {
  QString rule;
  QString widget;
  QString detail;
  QString text() const;
};

std::vector<PageProblem> pageProblems(QWidget* window, const PageCheckOptions& options);

// The widget's name in a problem: its object name, else its class and nearest named ancestor.
QString widgetName(const QWidget* widget);

// Scrolls every scrolling area under `window` to its end (the last rows of every list).
void scrollAllToEnd(QWidget* window);

}  // namespace quenvar::testing
