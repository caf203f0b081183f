/*
 * Inspects a shown window and lists what is wrong with its layout and texts. pageProblems() makes
 * a Checker, whose run() gathers the window's visible widgets once and hands them to a check for
 * each rule: cut text, missing glyphs, digits of the wrong script, text under a floating button,
 * content that outgrows the window, and a dialog that scrolls inside. The checks add to one shared
 * list, and the options can skip a rule by name. They measure the widgets as they stand, so the
 * layout must have settled before the call.
 */
#include "support/screens/page_checks.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGlyphRun>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace quenvar::testing {
namespace {

// Room a text may overrun its box by before it counts as cut (rounding of advances).
constexpr int kSlack = 1;

// A label left on AutoText is judged by Qt's own guess from the text, so markup is recognised
// without the label being set to RichText.
bool richText(const QLabel* label) {
  return label->textFormat() == Qt::RichText ||
         (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// What a label shows as plain text.
QString shownText(const QLabel* label) {
  if (!richText(label)) return label->text();
  return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
}

// A button's text without its mnemonic marks.
QString buttonText(const QAbstractButton* button) {
  QString text = button->text();
  // A doubled mark stands for a real ampersand, so it is parked as a control character while the
  // single marks go: "Save && &Close" becomes "Save & Close".
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

// Measures line by line, as horizontalAdvance() does not break at newlines and would add the lines
// together.
int widestLine(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    widest = std::max(widest, metrics.horizontalAdvance(line));
  }
  return widest;
}

// Looks at ancestors only: a scroll area that stands in no other one gives false for itself.
bool inScrollArea(const QWidget* widget) {
  for (const QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (qobject_cast<const QAbstractScrollArea*>(w) != nullptr) return true;
  }
  return false;
}

// The part of `rect` (in the widget's coordinates) left visible by the widget's ancestors, in
// the window's coordinates.
QRect visiblePart(const QWidget* widget, QRect rect) {
  QRect visible = QRect(widget->mapTo(widget->window(), rect.topLeft()), rect.size());
  // Each ancestor below the window clips the rectangle further. A widget scrolled fully out of its
  // viewport ends with an empty rectangle, which intersects nothing.
  for (const QWidget* w = widget->parentWidget(); w != nullptr && !w->isWindow();
       w = w->parentWidget()) {
    visible &= QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
  }
  return visible;
}

QString shortText(const QString& text) {
  // 57 characters and three dots keep the result at 60.
  return text.size() > 60 ? text.left(57) + QStringLiteral("...") : text;
}

// Carries out one inspection of one window. run() moves the collected problems out, so a Checker
// is made anew for each inspection.
class Checker {
 public:
  Checker(QWidget* window, const PageCheckOptions& options) : window_(window), options_(options) {}

  std::vector<PageProblem> run() {
    QList<QWidget*> widgets;
    for (QWidget* child : window_->findChildren<QWidget*>()) {
      // findChildren() also returns the content of dialogs and menus that are children of this
      // window but windows themselves; comparing window() keeps them out.
      if (child->isVisible() && child->window() == window_) widgets.push_back(child);
    }
    for (QWidget* w : widgets) {
      if (wants("cut")) checkCut(w);
      if (wants("glyph") || wants("digits")) {
        for (const QString& text : textsOf(w)) {
          if (wants("glyph")) checkGlyphs(w, text);
          if (wants("digits")) checkDigits(w, text);
        }
      }
    }
    // These rules need the whole list, because they compare widgets with each other or with the
    // window, while the ones above judge a widget alone.
    if (wants("covered")) checkCovered(widgets);
    if (wants("width")) checkWidth(widgets);
    if (wants("scrolls")) checkInnerScrolls(widgets);
    return std::move(problems_);
  }

 private:
  bool wants(const char* rule) const { return !options_.skip.contains(QLatin1String(rule)); }

  void add(const char* rule, const QWidget* widget, QString detail) {
    problems_.push_back({QLatin1String(rule), widgetName(widget), std::move(detail)});
  }

  // ---- cut -------------------------------------------------------------------------------------

  void checkCut(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
      // Wrapped text breaks into more lines instead of running over, and the width of markup
      // cannot be taken from its source text, so neither is measured.
      if (label->wordWrap() || label->text().isEmpty() || richText(label)) return;
      // A label made to elide shows its whole text in its tooltip.
      if (label->property("elides").toBool()) return;
      // QLabel's margin lies inside its contents rectangle and is taken off both sides: 100 px
      // with a margin of 4 leaves 92.
      const QRect room = label->contentsRect().adjusted(label->margin(), 0, -label->margin(), 0);
      const int need = widestLine(label->fontMetrics(), label->text());
      if (need > room.width() + kSlack) {
        add("cut", w,
            QStringLiteral("\"%1\" needs %2 px, has %3")
                .arg(shortText(label->text()))
                .arg(need)
                .arg(room.width()));
      }
      return;
    }
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    if (button == nullptr) return;
    const QString text = buttonText(button);
    if (text.isEmpty()) return;
    const int textWidth = widestLine(button->fontMetrics(), text);
    // Counts 4 px between icon and text, so a 16 px icon adds 20.
    const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    int need = textWidth;
    int room = 0;
    // Qt's own initStyleOption() is protected, so the option is filled from the button's public
    // state. The style then tells how much of the button is left for its content.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
      // The style may reserve space by these features, such as for a menu arrow, so they must be
      // set before it is asked.
      if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
      if (push->menu() != nullptr) option.features |= QStyleOptionButton::HasMenu;
      room =
          button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
      need += iconWidth;
    } else if (qobject_cast<const QCheckBox*>(button) != nullptr) {
      room = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button).width();
    } else if (qobject_cast<const QRadioButton*>(button) != nullptr) {
      room =
          button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button).width();
    } else if (const auto* tool = qobject_cast<const QToolButton*>(button)) {
      // An icon-only tool button does not draw its text, so the text cannot be cut.
      if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
      if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon) need += iconWidth;
      room = tool->width() - 4;
    } else {
      // For other kinds of button the room for text is unknown, so they are passed over.
      return;
    }
    if (need > room + kSlack) {
      add("cut", w,
          QStringLiteral("\"%1\" needs %2 px, has %3").arg(shortText(text)).arg(need).arg(room));
    }
  }

  // ---- glyph and digits ------------------------------------------------------------------------

  static QStringList textsOf(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) return {shownText(label)};
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return {buttonText(button)};
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
      // An editable combo box shows its text in a line edit of its own, which is in the widget
      // list too; returning the text here would report it twice.
      if (!combo->isEditable()) return {combo->currentText()};
      return {};
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
      // What the user typed keeps its digits; the glyph rule still looks at it.
      return {edit->text(), edit->placeholderText()};
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) {
      return {plain->toPlainText(), plain->placeholderText()};
    }
    // A read-only QTextEdit gives no texts and is not treated as a field in fieldText() either;
    // the two must agree, since checkDigits() compares their results.
    if (const auto* rich = qobject_cast<const QTextEdit*>(w);
        rich != nullptr && !rich->isReadOnly()) {
      return {rich->toPlainText(), rich->placeholderText()};
    }
    return {};
  }

  // The text a field holds (none for other widgets): what the user types into.
  static std::optional<QString> fieldText(const QWidget* w) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return plain->toPlainText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(w);
        rich != nullptr && !rich->isReadOnly()) {
      return rich->toPlainText();
    }
    // No value means the widget is not a field, which differs from a field that is empty.
    return std::nullopt;
  }

  void checkGlyphs(const QWidget* w, const QString& text) {
    if (text.trimmed().isEmpty()) return;
    QTextLayout layout(text, w->font());
    QTextOption option;
    option.setTextDirection(w->layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    // glyphRuns() gives only what has been laid out into lines, so lines are made until the text
    // is used up.
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
      const QList<quint32> glyphs = run.glyphIndexes();
      // Index 0 is the glyph a font keeps for characters it lacks, usually drawn as an empty box.
      if (std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end()) {
        add("glyph", w,
            QStringLiteral("\"%1\" has a character %2 cannot draw")
                .arg(shortText(text), run.rawFont().familyName()));
        // One report for a text is enough, however many characters are missing.
        return;
      }
    }
  }

  void checkDigits(const QWidget* w, const QString& text) {
    // With neither script asked for there is nothing to compare. If both are set, latinDigits
    // wins, as the test in the loop looks at it first.
    if (!options_.persianDigits && !options_.latinDigits) return;
    const std::optional<QString> field = fieldText(w);
    // textsOf() gives a field's placeholder as well; comparing with the content leaves a differing
    // placeholder out of this rule.
    if (field) {
      // A field's text: checked only when nothing was typed, so that the program wrote it.
      if (!options_.fieldDigits || text != *field) return;
    }
    // The longest typed texts go first: a short one ("123") may be part of a longer one (a server
    // address whose port holds those digits) and would leave the rest of it behind.
    QStringList typedTexts = options_.typedTexts;
    std::stable_sort(typedTexts.begin(), typedTexts.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // Typed texts are cut out before the scan, as the program may rightly repeat them unchanged:
    // with "123" typed, "Order 123" is scanned as "Order " and passes.
    QString rest = text;
    for (const QString& typed : typedTexts) rest.remove(typed);
    if (!options_.latinIdentifiers.pattern().isEmpty()) rest.remove(options_.latinIdentifiers);
    for (const QChar c : rest) {
      const bool latin = c >= QLatin1Char('0') && c <= QLatin1Char('9');
      // Both the Persian digits (from U+06F0) and the Arabic ones (from U+0660) count as local,
      // and the report calls either of them Persian.
      const bool local = (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9) ||
                         (c.unicode() >= 0x0660 && c.unicode() <= 0x0669);
      if (options_.latinDigits ? local : latin) {
        const QString script =
            options_.latinDigits ? QStringLiteral("Persian") : QStringLiteral("Latin");
        const QString what = field ? QStringLiteral("the field holds \"%1\", in %2 digits")
                                   : QStringLiteral("\"%1\" has %2 digits");
        add("digits", w, what.arg(shortText(text), script));
        return;
      }
    }
  }

  // ---- covered ---------------------------------------------------------------------------------

  static bool floating(const QWidget* w) {
    // A push button counts as floating when its parent has a layout that does not hold it
    // directly, which means it was placed by other means. Under a parent without a layout nothing
    // can be told, so the answer is false.
    if (qobject_cast<const QPushButton*>(w) == nullptr) return false;
    const QWidget* parent = w->parentWidget();
    return parent != nullptr && parent->layout() != nullptr &&
           parent->layout()->indexOf(const_cast<QWidget*>(w)) < 0;
  }

  // Where a widget's text is drawn, in its own coordinates; empty when it shows none.
  static QRect textRect(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
      const QString text = shownText(label);
      if (text.trimmed().isEmpty()) return {};
      // Where the lines fall is not known from the text alone, so the whole contents rectangle
      // stands for it.
      if (label->wordWrap() || richText(label)) return label->contentsRect();
      const QFontMetrics metrics = label->fontMetrics();
      // A plain label can be far larger than its text, so only the aligned block of text counts:
      // two lines give twice the font's height. A button may then lie over the blank part
      // unreported.
      const QSize size(widestLine(metrics, text),
                       metrics.height() * static_cast<int>(text.count(QLatin1Char('\n')) + 1));
      return QStyle::alignedRect(label->layoutDirection(), label->alignment(), size,
                                 label->contentsRect());
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
      if (buttonText(button).isEmpty()) return {};
      // Leaves a border out of the text area: a button of 100 by 40 px counts as 84 by 32.
      return button->rect().adjusted(8, 4, -8, -4);
    }
    return {};
  }

  // Whether the list holding `w` can still scroll up by `by` pixels, so that the reader brings
  // it out from under a floating button (a list ends with room for the button).
  static bool scrollsOutFrom(const QWidget* w, int by) {
    for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
      if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p)) {
        const QScrollBar* bar = area->verticalScrollBar();
        // Any scrolling ancestor with enough room left will do, so the search goes on past an
        // inner area that is already at its end.
        if (bar != nullptr && bar->maximum() - bar->value() >= by) return true;
      }
    }
    return false;
  }

  void checkCovered(const QList<QWidget*>& widgets) {
    for (const QWidget* fab : widgets) {
      if (!floating(fab)) continue;
      const QRect over = visiblePart(fab, fab->rect());
      for (const QWidget* w : widgets) {
        // A button always overlaps its own parents and children, so those pairs are no finding.
        if (w == fab || fab->isAncestorOf(w) || w->isAncestorOf(fab)) continue;
        const QRect text = textRect(w);
        if (text.isEmpty()) continue;
        const QRect shown = visiblePart(w, text);
        // The distance is what lifts the text's top edge just past the button's bottom one. A
        // button over y 500 to 555 and a text starting at 520 need 555 - 520 + 1 = 36 px of
        // scrolling; with less left, the text stays covered.
        if (shown.intersects(over) && !scrollsOutFrom(w, over.bottom() - shown.top() + 1)) {
          add("covered", w,
              QStringLiteral("\"%1\" lies under the floating %2")
                  .arg(shortText(textsOf(w).value(0)), widgetName(fab)));
        }
      }
    }
  }

  // ---- width -----------------------------------------------------------------------------------

  // A strip made to scroll sideways (a row of chips), or a widget inside one.
  static bool insideSideways(const QWidget* w) {
    // Starts at the widget itself, so the strip is excused along with its content.
    for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
      if (p->property("sideways").toBool()) return true;
    }
    return false;
  }

  void checkWidth(const QList<QWidget*>& widgets) {
    // Without a given width the current one is used, and the growth test below cannot fire; a
    // caller who wants it must pass the width the window was made with.
    const int made = options_.windowWidth > 0 ? options_.windowWidth : window_->width();
    if (window_->width() > made) {
      add("width", window_,
          QStringLiteral("the window grew from %1 to %2 px wide").arg(made).arg(window_->width()));
    }
    for (const QWidget* w : widgets) {
      if (insideSideways(w)) continue;
      if (const auto* area = qobject_cast<const QAbstractScrollArea*>(w)) {
        const QScrollBar* bar = area->horizontalScrollBar();
        // A maximum above zero means content lies beyond the side edge. Areas whose bar is
        // switched off are not reported by this test.
        if (bar != nullptr && bar->maximum() > 0 &&
            area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
          add("width", w, QStringLiteral("scrolls sideways by %1 px").arg(bar->maximum()));
        }
      }
      const QWidget* parent = w->parentWidget();
      // Names the widest container instead of everything in it: in a 400 px window, a 500 px panel
      // is reported and its 480 px child is not.
      const bool parentWide =
          parent != nullptr && parent != window_ && parent->width() > window_->width();
      if (w->width() > window_->width() && !parentWide) {
        add("width", w,
            QStringLiteral("%1 px wide in a window of %2").arg(w->width()).arg(window_->width()));
      }
      // Content of a scroll area may end below the window, as the reader can scroll to it.
      if (!inScrollArea(w) && (parent == nullptr || parent == window_ || !inScrollArea(parent))) {
        const int bottom = w->mapTo(window_, QPoint(0, w->height())).y();
        const int parentBottom =
            parent == nullptr ? 0 : parent->mapTo(window_, QPoint(0, parent->height())).y();
        // Again only the outermost widget is named: if a panel already ends below the window, its
        // children are not listed too.
        if (bottom > window_->height() + kSlack &&
            (parent == nullptr || parent == window_ || parentBottom <= window_->height())) {
          // Filed under the same rule as the widths, so skipping "width" turns this check off as
          // well.
          add("width", w,
              QStringLiteral("ends at %1 px, below the window's %2")
                  .arg(bottom)
                  .arg(window_->height()));
        }
      }
    }
  }

  // ---- scrolls --------------------------------------------------------------------------------

  // A dialog grows to its content: a scrolling area of widgets in one that hides part of them
  // (lists and item views scroll by nature and pass).
  void checkInnerScrolls(const QList<QWidget*>& widgets) {
    if (qobject_cast<const QDialog*>(window_) == nullptr) return;
    for (const QWidget* w : widgets) {
      // The cast is to QScrollArea, not to its abstract base, which is what lets lists and text
      // editors pass.
      const auto* area = qobject_cast<const QScrollArea*>(w);
      if (area == nullptr) continue;
      // The bar's maximum is the height that does not fit: content of 600 px in a viewport of 540
      // gives 60.
      const int hidden = area->verticalScrollBar()->maximum();
      if (hidden > 0) {
        add("scrolls", w,
            QStringLiteral("the dialog's content scrolls by %1 px at %2x%3")
                .arg(hidden)
                .arg(window_->width())
                .arg(window_->height()));
      }
    }
  }

  QWidget* window_;
  // A reference, so the caller's options must outlive the run; pageProblems() makes and runs the
  // Checker in one expression.
  const PageCheckOptions& options_;
  std::vector<PageProblem> problems_;
};

}  // namespace

QString PageProblem::text() const {
  return rule + QStringLiteral(": ") + widget + QStringLiteral(": ") + detail;
}

QString widgetName(const QWidget* widget) {
  if (!widget->objectName().isEmpty()) return widget->objectName();
  // An unnamed widget is described by its class and the nearest named ancestor, such as "QLabel in
  // login.form", so that a report can still be traced to its place.
  QString name = QString::fromLatin1(widget->metaObject()->className());
  for (const QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (!w->objectName().isEmpty()) return name + QStringLiteral(" in ") + w->objectName();
  }
  return name;
}

std::vector<PageProblem> pageProblems(QWidget* window, const PageCheckOptions& options) {
  return Checker(window, options).run();
}

void scrollAllToEnd(QWidget* window) {
  // Works on descendants only, so a scroll area passed as the window is not moved itself. With the
  // areas at their end, scrollsOutFrom() finds no room left, and pageProblems() then reports texts
  // that a floating button covers for good.
  for (QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>()) {
    if (!area->isVisible()) continue;
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
  }
}

}  // namespace quenvar::testing
