/*
 * Turns ledger records into what a customer or supplier is sent, by two separate routes. A receipt
 * is built directly as a column of labels, where a part with no value arrives as an empty string
 * and gets no row. A statement is laid out band by band through a PaperBuilder into an immutable
 * paper, and the paper for both sides runs that same layout twice on one builder. The preview
 * widgets then only wrap a finished paper, whether it was laid out on the calling thread or
 * awaited from a worker. Fonts are passed into the painted layout instead of being looked up
 * there, so that it can run off the UI thread.
 */
#include "ledger/screens/sharing/receipts.h"

#include "ledger/ledger_display.h"
#include "ledger/linked_sides.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/sharing/share_preview.h"
#include "ledger/share_rules.h"
#include "localization/texts/ledger_share_texts.h"
#include "localization/texts/ledger_texts.h"
#include "platform/async.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/theme/quenvar_theme.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quenvar {

namespace {

namespace s = texts::ledgerShare;

// The pieces of one picture in one language: texts, fonts and money in the light theme.
class Paper {
 public:
  // Both lookups read the `options` argument and not the member, so they don't depend on the order
  // in which the fields are declared.
  explicit Paper(const DisplayOptions& options)
      : options_(options),
        l10n_(lookupAppLocalizations(options.language)),
        theme_(buildTheme(options.language, Brightness::light)) {}

  const AppLocalizations& l10n() const { return l10n_; }
  const DisplayOptions& options() const { return options_; }

  // The label is created without a parent; adding it to a layout installed on a widget hands it to
  // that widget. An empty `align` leaves the label's own default alignment.
  QLabel* label(const QString& text, TextRole role, Qt::Alignment align = {},
                bool semiBold = false) const {
    auto* label = new QLabel(text);
    // Names and descriptions are typed by users. Plain text shows something like "<b>" literally,
    // where QLabel's automatic detection could render it as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = theme_.textStyle(role);
    if (semiBold) font.setWeight(QFont::DemiBold);
    label->setFont(font);
    if (align) label->setAlignment(align);
    return label;
  }
  QLabel* text(const Text& text, TextRole role, Qt::Alignment align = {}) const {
    return label(qs(tr(l10n_, text)), role, align);
  }
  QLabel* money(const Decimal& amount, const std::string& code, TextRole role,
                bool isSigned = false, Qt::Alignment align = Qt::AlignTrailing) const {
    // The isolate keeps the digits, sign and currency of an amount in left-to-right order inside a
    // Dari or Pashto receipt.
    QLabel* shown =
        label(isolateLtr(qs(formatMoney(options_, amount, code, isSigned))), role, align, true);
    // Undoes the wrapping that label() turns on, so that an amount is never split over two lines.
    shown->setWordWrap(false);
    return shown;
  }
  QString date(std::chrono::year_month_day day) const { return qs(formatDate(options_, day)); }
  // Between the parts of a line ("date، number").
  QString separator() const { return qs(partSeparator(options_.language)); }
  QFrame* divider(int thickness = 1) const {
    auto* line = new QFrame;
    line->setProperty("role", QStringLiteral("divider"));
    line->setFixedHeight(thickness);
    // The alpha runs from 0 to 255: 31 is a faint line of about 12%, and 138 is about 54% for a
    // divider thicker than one unit. The painted papers use the same two values in kRule and
    // kHeavyRule.
    line->setStyleSheet(
        QStringLiteral("background: rgba(0, 0, 0, %1);").arg(thickness > 1 ? 138 : 31));
    return line;
  }
  QColor errorColor() const { return theme_.scheme.error; }

 private:
  DisplayOptions options_;
  // A reference, not a copy: the localizations that the lookup returns must outlive this object.
  const AppLocalizations& l10n_;
  QuenvarTheme theme_;
};

// Direction and locale are set on the widget itself, so child widgets that set neither inherit
// them, and the leading and trailing alignments used here follow the language.
QVBoxLayout* column(QWidget* widget, const DisplayOptions& options) {
  widget->setLayoutDirection(layoutDirectionOf(options.language));
  widget->setLocale(localeOf(options.language));
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  return layout;
}

// A label of 110 units and its value beside it.
void addLine(QVBoxLayout* layout, const Paper& paper, const Text& label, const QString& value) {
  // This is what makes a line optional: callers pass an empty string for an absent value and need
  // no test of their own.
  if (value.isEmpty()) return;
  auto* row = new QHBoxLayout;
  QLabel* caption = paper.text(label, TextRole::bodySmall);
  // The fixed width makes the values of successive rows start at the same place. Both cells are
  // aligned to the top, so the caption stays beside the first line of a value that wraps.
  caption->setFixedWidth(110);
  row->addWidget(caption, 0, Qt::AlignTop);
  row->addWidget(paper.label(value, TextRole::bodyMedium), 1, Qt::AlignTop);
  layout->addLayout(row);
}

// Gives an empty string when there is no value, which addLine then leaves out.
QString optional(const OptionalText& text) { return text ? qs(*text) : QString(); }

// The statement of one party onto the paper.
constexpr double kGap = 8;       // between the parts of the paper
constexpr double kRowGap = 6;    // between two lines of the statement
// Lies between neighbouring columns of a statement line, so it is taken off twice for three
// columns.
constexpr double kColumnGap = 8;
constexpr double kPairGap = 6;   // between a caption and its amount
const QColor kInk(0, 0, 0, 222);
const QColor kRule(0, 0, 0, 31);
const QColor kHeavyRule(0, 0, 0, 138);

// Takes the font by value, so the caller's font keeps its weight.
QFont semiBold(QFont font) {
  font.setWeight(QFont::DemiBold);
  return font;
}

QFont struck(QFont font) {
  font.setStrikeOut(true);
  return font;
}

// A caption filling the width and an amount at its trailing end, centred on one another.
void addPair(PaperBuilder& paper, double gap, const QString& caption, int captionFont,
             const QString& amount, int amountFont) {
  paper.begin(gap);
  // The amount is placed unwrapped, so its width is rounded up with one unit to spare: an advance
  // of 71.3 gives 73. The caption then gets 380 - 73 - 6 = 301 units.
  const double amountWidth =
      std::ceil(QFontMetricsF(paper.fontAt(amountFont)).horizontalAdvance(amount)) + 1;
  // An amount wider than 373 units would leave nothing for the caption. The floor of 1 keeps the
  // wrapping width positive.
  const double captionWidth =
      std::max(1.0, PaintedPaper::kContentWidth - amountWidth - kPairGap);
  // Both heights have to be known before anything is placed, because each text is centred in the
  // taller of the two. With a caption of 36 and an amount of 18, the caption starts at 0 and the
  // amount at 9.
  const double captionHeight = paper.measure(captionFont, caption, captionWidth, true);
  const double amountHeight = paper.measure(amountFont, amount, amountWidth, false);
  const double height = std::max(captionHeight, amountHeight);
  paper.place(0, (height - captionHeight) / 2, captionWidth, caption, captionFont, Qt::AlignLeading,
              kInk);
  paper.place(PaintedPaper::kContentWidth - amountWidth, (height - amountHeight) / 2, amountWidth,
              amount, amountFont, Qt::AlignTrailing, kInk, false);
  paper.end(height);
}

// Appends one whole statement to a builder that may already hold bands; `gap` separates it from
// them and is 0 for the first. It also runs on a worker thread, so it must not touch widgets:
// whatever it draws with has to come in through the arguments or the language lookup.
void addStatement(PaperBuilder& paper, double gap, const DisplayOptions& options,
                  const PaperFonts& fonts, const BusinessSummary& business, const Party& party,
                  const LedgerData& statement, std::chrono::year_month_day today) {
  const AppLocalizations& l10n = lookupAppLocalizations(options.language);
  const std::string& code = statement.currencyCode;
  const QString separator = qs(partSeparator(options.language));
  const int title = paper.font(fonts.titleLarge);
  const int heading = paper.font(fonts.titleMedium);
  const int body = paper.font(fonts.bodyMedium);
  const int bodyStruck = paper.font(struck(fonts.bodyMedium));
  const int small = paper.font(fonts.bodySmall);
  const int money = paper.font(semiBold(fonts.bodyMedium));
  // The closing caption shares the font index of the amounts. Changing the font of `money` changes
  // that caption too.
  const int bodyBold = money;
  const int total = paper.font(semiBold(fonts.titleMedium));
  // `isSigned` is true only for the movement column; the opening, running and closing balances
  // pass false.
  auto amount = [&](const Decimal& value, bool isSigned) {
    return isolateLtr(qs(formatMoney(options, value, code, isSigned)));
  };

  paper.line(gap, qs(business.name), title, Qt::AlignHCenter, kInk);
  paper.line(kGap, qs(tr(l10n, s::statement)) + separator + qs(party.name), heading,
             Qt::AlignHCenter, kInk);
  paper.line(kGap, qs(formatDate(options, today)), small, Qt::AlignHCenter, kInk);
  paper.divider(kGap, 1, kRule);
  addPair(paper, kGap, qs(tr(l10n, s::broughtForward)), small,
          amount(statement.openingBalance, false), money);
  paper.divider(kGap, 1, kRule);
  // Columns of 5 : 4 : 4 of the paper's 380 units.
  constexpr double kUnit = static_cast<int>((PaintedPaper::kContentWidth - 2 * kColumnGap) / 13);
  // The first line keeps the wider gap of 8 below the divider, and the following ones use 6. A
  // statement without lines simply leaves the two dividers one after the other.
  double rowGap = kGap;
  for (const StatementLine& line : statement.lines) {
    paper.begin(rowGap);
    rowGap = kRowGap;
    // The first column is 5 * 28 = 140 units wide, since (380 - 16) / 13 = 28. The type may wrap,
    // and its height decides where the date below it starts.
    const double typeHeight =
        paper.place(0, 0, 5 * kUnit, qs(transactionTypeLabel(l10n, line.type)),
                    line.isReversed ? bodyStruck : body, Qt::AlignLeading, kInk);
    QString when = qs(formatDate(options, line.date));
    // The number is isolated so that its characters keep their order when the rest of the line
    // runs right to left.
    if (line.number) when += separator + isolateLtr(qs(*line.number));
    const double whenHeight =
        paper.place(0, typeHeight, 5 * kUnit, when, small, Qt::AlignLeading, kInk);
    // A line's movement is its debit when that is above zero, else its credit negated: a debit of
    // 0 with a credit of 250 shows as -250.
    const Decimal movement = line.debit.sign() > 0 ? line.debit : -line.credit;
    // The second column starts at 5 * 28 + 8 = 148 and is 112 wide, so it ends at 260.
    const double movedHeight = paper.place(5 * kUnit + kColumnGap, 0, 4 * kUnit,
                                           amount(movement, true), money, Qt::AlignTrailing,
                                           kInk, false);
    // The third column starts at 9 * 28 + 16 = 268 and ends at 380, flush with the content's
    // trailing edge. New proportions must still add up to 13 parts here.
    const double afterHeight = paper.place(9 * kUnit + 2 * kColumnGap, 0, 4 * kUnit,
                                           amount(line.balance, false), money,
                                           Qt::AlignTrailing, kInk, false);
    // The band is as tall as its tallest column, where the first column counts both of its texts:
    // 20 + 16 against amounts of 20 gives 36. A smaller height would let the next line overlap
    // this one.
    paper.end(std::max({typeHeight + whenHeight, movedHeight, afterHeight}));
  }
  paper.divider(kGap, 1, kRule);
  addPair(paper, kGap, qs(balanceLabel(l10n, party.kind, statement.closingBalance)), bodyBold,
          amount(statement.closingBalance, false), total);
}

}  // namespace

ReceiptContent::ReceiptContent(const DisplayOptions& options, const BusinessSummary& business,
                               const TransactionSummary& t, std::optional<SaleBreakdown> breakdown,
                               QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("share.receipt"));
  // Only needed while the labels are being made: they hold their own texts and fonts, so it can go
  // when the constructor ends.
  const Paper paper(options);
  const AppLocalizations& l10n = paper.l10n();
  QVBoxLayout* layout = column(this, options);
  layout->addWidget(paper.label(qs(business.name), TextRole::titleLarge));
  layout->addWidget(paper.text(s::receipt, TextRole::titleMedium));
  layout->addWidget(paper.divider());
  layout->addWidget(
      paper.money(t.amount, t.currencyCode, TextRole::headlineSmall, false, Qt::AlignCenter));
  layout->addWidget(
      paper.label(qs(transactionLabel(l10n, t)), TextRole::bodyMedium, Qt::AlignCenter));
  if (t.isReversed()) {
    QLabel* reversed = paper.text(texts::ledger::reversed, TextRole::bodyMedium, Qt::AlignCenter);
    // Starts from the font the label already has, so that only the weight changes and the size and
    // family of the text role stay.
    QFont font = reversed->font();
    font.setWeight(QFont::DemiBold);
    reversed->setFont(font);
    reversed->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(paper.errorColor())));
    layout->addWidget(reversed);
  }
  layout->addWidget(paper.divider());
  addLine(layout, paper, s::number, t.number ? isolateLtr(qs(*t.number)) : QString());
  addLine(layout, paper, s::date, paper.date(t.date));
  // An empty customer name counts as none, so the supplier is tried instead. If that is missing
  // too, neither line appears.
  if (t.customerName && !t.customerName->empty()) {
    addLine(layout, paper, s::customer, qs(*t.customerName));
  } else {
    addLine(layout, paper, s::supplier, optional(t.supplierName));
  }
  addLine(layout, paper, s::category, optional(t.categoryName));
  addLine(layout, paper, s::cashAccount, optional(t.cashAccountName));
  addLine(layout, paper, s::description, qs(shownDescription(paper.l10n(), t.type, t.description)));
  if (breakdown) {
    // These rows repeat addLine's caption width by hand because their value is a money label,
    // semi-bold and unwrapped, which addLine can't make. A change of the 110 there must be made
    // here as well. The amounts are aligned to the leading edge to line up with the values above.
    for (const auto& [label, amount] : saleBreakdownRows(l10n, t, *breakdown, true)) {
      auto* row = new QHBoxLayout;
      QLabel* caption = paper.label(qs(label), TextRole::bodySmall);
      caption->setFixedWidth(110);
      row->addWidget(caption, 0, Qt::AlignTop);
      row->addWidget(
          paper.money(amount, t.currencyCode, TextRole::bodyMedium, false, Qt::AlignLeading), 1);
      layout->addLayout(row);
    }
  }
  // Comes on top of the layout's own spacing of 8, setting the closing line apart from the rows.
  layout->addSpacing(16);
  layout->addWidget(paper.text(s::thanks, TextRole::bodySmall));
}

// The values fill the struct in the order its fields are declared. All four are of type QFont, so
// a swapped pair would still compile and only show as wrong text sizes.
PaperFonts PaperFonts::of(AppLanguage language) {
  const QuenvarTheme theme = buildTheme(language, Brightness::light);
  return {theme.textStyle(TextRole::titleLarge), theme.textStyle(TextRole::titleMedium),
          theme.textStyle(TextRole::bodyMedium), theme.textStyle(TextRole::bodySmall)};
}

// Builds no theme and no widget, which is why the fonts are a parameter and layOutStatementPaper
// can call it on a worker.
std::shared_ptr<const PaintedPaper> statementPaper(const DisplayOptions& options,
                                                   const PaperFonts& fonts,
                                                   const BusinessSummary& business,
                                                   const Party& party, const LedgerData& statement,
                                                   std::chrono::year_month_day today) {
  PaperBuilder paper(layoutDirectionOf(options.language));
  addStatement(paper, 0, options, fonts, business, party, statement, today);
  return paper.finish();
}

// One builder takes both statements, so the supplier's bands continue below the customer's on a
// single paper.
std::shared_ptr<const PaintedPaper> bothSidesPaper(
    const DisplayOptions& options, const PaperFonts& fonts, const BusinessSummary& business,
    const Party& customer, const Party& supplier, const LedgerData& customerStatement,
    const LedgerData& supplierStatement, std::chrono::year_month_day today) {
  PaperBuilder paper(layoutDirectionOf(options.language));
  addStatement(paper, 0, options, fonts, business, customer, customerStatement, today);
  paper.divider(kGap, 2, kHeavyRule);
  addStatement(paper, kGap, options, fonts, business, supplier, supplierStatement, today);
  // Balances in different currencies can't be subtracted, so the paper then ends with the
  // supplier's statement and has no net sentence.
  if (customer.currencyCode == supplier.currencyCode) {
    paper.divider(kGap, 2, kHeavyRule);
    // Uses the balances held in the two party records, not the closing balances of the statements.
    // With 200 for the customer and 500 for the supplier, the net is -300: the amount is printed
    // as 300, and the signed value goes to netSentence beside it.
    const Decimal net = customer.balance - supplier.balance;
    const std::string amount = formatMoney(options, net.abs(), customer.currencyCode);
    // U+2066 and U+2069 open and close a left-to-right isolate around the amount, so that it keeps
    // its order within a right-to-left sentence.
    paper.line(kGap,
               qs(netSentence(lookupAppLocalizations(options.language), net,
                              "\u2066" + amount + "\u2069")),
               paper.font(fonts.titleMedium), Qt::AlignHCenter, kInk);
  }
  return paper.finish();
}

// The parameters are taken by value on purpose: the lambda captures them by reference and runs on
// another thread, so they must live in this coroutine's frame, which stays suspended at the
// co_await meanwhile. With reference parameters, the caller's objects could be gone before the
// worker reads them.
QCoro::Task<std::shared_ptr<const PaintedPaper>> layOutStatementPaper(
    DisplayOptions options, PaperFonts fonts, BusinessSummary business, Party party,
    LedgerData statement, std::chrono::year_month_day today) {
  co_return co_await runInBackground([&] {
    return statementPaper(options, fonts, business, party, statement, today);
  });
}

// Takes its arguments by value for the same reason as layOutStatementPaper: the worker reads them
// through references into this frame.
QCoro::Task<std::shared_ptr<const PaintedPaper>> layOutBothSidesPaper(
    DisplayOptions options, PaperFonts fonts, BusinessSummary business, Party customer,
    Party supplier, LedgerData customerStatement, LedgerData supplierStatement,
    std::chrono::year_month_day today) {
  co_return co_await runInBackground([&] {
    return bothSidesPaper(options, fonts, business, customer, supplier, customerStatement,
                          supplierStatement, today);
  });
}

// The other constructor delegates to this one, so the object name is set however the widget is
// made.
StatementContent::StatementContent(std::shared_ptr<const PaintedPaper> paper, QWidget* parent)
    : PaperView(std::move(paper), parent) {
  setObjectName(QStringLiteral("share.statement"));
}

// The whole layout is done before the constructor returns, so a long statement holds up the
// calling thread. The fonts are built here too, so this belongs on the UI thread.
StatementContent::StatementContent(const DisplayOptions& options, const BusinessSummary& business,
                                   const Party& party, const LedgerData& statement,
                                   std::chrono::year_month_day today, QWidget* parent)
    : StatementContent(statementPaper(options, PaperFonts::of(options.language), business, party,
                                      statement, today),
                       parent) {}

BothSidesContent::BothSidesContent(std::shared_ptr<const PaintedPaper> paper, QWidget* parent)
    : PaperView(std::move(paper), parent) {
  setObjectName(QStringLiteral("share.bothSides"));
}

// Lays out both statements before it returns, with the same cost to the calling thread as in
// StatementContent.
BothSidesContent::BothSidesContent(const DisplayOptions& options, const BusinessSummary& business,
                                   const Party& customer, const Party& supplier,
                                   const LedgerData& customerStatement,
                                   const LedgerData& supplierStatement,
                                   std::chrono::year_month_day today, QWidget* parent)
    : BothSidesContent(bothSidesPaper(options, PaperFonts::of(options.language), business,
                                      customer, supplier, customerStatement, supplierStatement,
                                      today),
                       parent) {}

QCoro::Task<void> shareReceipt(QWidget* context, std::shared_ptr<const ChannelRegistry> channels,
                               BusinessSummary business, TransactionSummary transaction,
                               std::optional<SaleBreakdown> breakdown) {
  // The file is named after the number when there is one and after the id otherwise, so the name
  // never lacks an identifying part.
  const QString fileName =
      qs(pictureFileName(PictureKind::receipt, transaction.number.value_or(transaction.id)));
  // Created without a parent and passed straight to the preview. It copies what it shows into its
  // labels and keeps no reference to the business or the transaction.
  auto* content = new ReceiptContent(DisplayPrefs::optionsOf(context), business, transaction,
                                     std::move(breakdown));
  co_await showSharePreview(context, std::move(channels), content, fileName,
                            texts::ledgerShare::receipt);
}

}  // namespace quenvar
