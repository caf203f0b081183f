/*
 * Builds the widgets that are shared as pictures: a receipt, one party's statement, and the
 * statements of two linked parties with their net. Each content widget makes a local Paper for its
 * language and fonts, gets its layout from column(), and fills it from top to bottom.
 * addStatement() writes a whole statement and is used once by StatementContent and twice by
 * BothSidesContent. shareReceipt() names the file, builds the receipt and passes both to the share
 * preview.
 */
#include "ledger/screens/receipts.h"

#include "ledger/ledger_display.h"
#include "ledger/linked_sides.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/share_preview.h"
#include "ledger/share_rules.h"
#include "localization/texts/ledger_share_texts.h"
#include "localization/texts/ledger_texts.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/theme/quenvar_theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quenvar {

namespace {

namespace s = texts::ledgerShare;

// The paper is 420 wide with a padding of 20 on each side.
constexpr int kPaperContentWidth = 380;

// The pieces of one picture in one language: texts, fonts and money in the light theme.
class Paper {
 public:
  // The theme is built light whatever the app shows, so the picture does not depend on the user's
  // dark mode. Labels copy their text and font, so a Paper may be a local that ends with the
  // constructor using it.
  explicit Paper(const DisplayOptions& options)
      : options_(options),
        l10n_(lookupAppLocalizations(options.language)),
        theme_(buildTheme(options.language, Brightness::light)) {}

  const AppLocalizations& l10n() const { return l10n_; }
  const DisplayOptions& options() const { return options_; }

  // The label has no parent; it belongs to a widget only once its layout is installed there, so
  // each one must be added to a layout. An empty `align` keeps QLabel's default alignment.
  QLabel* label(const QString& text, TextRole role, Qt::Alignment align = {},
                bool semiBold = false) const {
    auto* label = new QLabel(text);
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
    // The isolate keeps sign, digits and currency in order inside right-to-left text.
    QLabel* shown =
        label(isolateLtr(qs(formatMoney(options_, amount, code, isSigned))), role, align, true);
    // label() turned wrapping on; an amount must not break between its number and its currency.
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
    // The alpha is out of 255: a thin line gets 31, about 12 percent black, and a thicker one 138,
    // about 54 percent. The thicker one separates the parts of the two-sided statement.
    line->setStyleSheet(
        QStringLiteral("background: rgba(0, 0, 0, %1);").arg(thickness > 1 ? 138 : 31));
    return line;
  }
  QColor errorColor() const { return theme_.scheme.error; }

 private:
  DisplayOptions options_;
  const AppLocalizations& l10n_;
  QuenvarTheme theme_;
};

// Direction and locale follow the language of the picture, not that of the app around it. Call it
// once for each widget, since a widget takes only one top layout; BothSidesContent therefore
// passes the same layout to both statements.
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
  // An empty value drops the caption too. Callers rely on this and pass missing fields on without
  // checking them.
  if (value.isEmpty()) return;
  auto* row = new QHBoxLayout;
  QLabel* caption = paper.text(label, TextRole::bodySmall);
  caption->setFixedWidth(110);
  row->addWidget(caption, 0, Qt::AlignTop);
  row->addWidget(paper.label(value, TextRole::bodyMedium), 1, Qt::AlignTop);
  layout->addLayout(row);
}

// A missing text becomes an empty string, which addLine() then leaves out.
QString optional(const OptionalText& text) { return text ? qs(*text) : QString(); }

// The statement of one party into `layout`.
void addStatement(QVBoxLayout* layout, const Paper& paper, const BusinessSummary& business,
                  const Party& party, const LedgerData& statement,
                  std::chrono::year_month_day today) {
  const std::string& code = statement.currencyCode;
  layout->addWidget(paper.label(qs(business.name), TextRole::titleLarge, Qt::AlignCenter));
  layout->addWidget(
      paper.label(qs(tr(paper.l10n(), s::statement)) + paper.separator() + qs(party.name),
                  TextRole::titleMedium, Qt::AlignCenter));
  layout->addWidget(paper.label(paper.date(today), TextRole::bodySmall, Qt::AlignCenter));
  layout->addWidget(paper.divider());
  auto* opening = new QHBoxLayout;
  opening->addWidget(paper.text(s::broughtForward, TextRole::bodySmall), 1);
  opening->addWidget(paper.money(statement.openingBalance, code, TextRole::bodyMedium));
  layout->addLayout(opening);
  layout->addWidget(paper.divider());
  // Columns of 5 : 4 : 4 of the paper's 380 units, fixed so that wrapped labels get their height.
  constexpr int kSpacing = 8;
  // With 380 units and two gaps of 8, a unit is (380 - 16) / 13 = 28. The columns are 140, 112 and
  // 112 wide, and with the gaps they fill exactly 380. The division is in integers, so other
  // widths may leave a few units over.
  constexpr int kUnit = (kPaperContentWidth - 2 * kSpacing) / 13;
  auto* rows = new QGridLayout;
  rows->setHorizontalSpacing(kSpacing);
  rows->setVerticalSpacing(6);
  int r = 0;
  for (const StatementLine& line : statement.lines) {
    auto* first = new QVBoxLayout;
    first->setSpacing(0);
    QLabel* type =
        paper.label(qs(transactionTypeLabel(paper.l10n(), line.type)), TextRole::bodyMedium);
    type->setFixedWidth(5 * kUnit);
    // Only the type is struck through; the amounts and the running balance of a reversed line stay
    // readable.
    if (line.isReversed) {
      QFont struck = type->font();
      struck.setStrikeOut(true);
      type->setFont(struck);
    }
    QString when = paper.date(line.date);
    if (line.number) when += paper.separator() + isolateLtr(qs(*line.number));
    first->addWidget(type);
    QLabel* whenLabel = paper.label(when, TextRole::bodySmall);
    whenLabel->setFixedWidth(5 * kUnit);
    first->addWidget(whenLabel);
    rows->addLayout(first, r, 0, Qt::AlignTop);
    // Debit and credit share one signed column: a debit of 120 is shown as 120, while a line with
    // no debit and a credit of 50 becomes -50.
    const Decimal movement = line.debit.sign() > 0 ? line.debit : -line.credit;
    QLabel* moved = paper.money(movement, code, TextRole::bodyMedium, true);
    QLabel* after = paper.money(line.balance, code, TextRole::bodyMedium);
    // Set after money() because it turned wrapping off: the widths keep the amounts of all rows in
    // line, whatever their length.
    moved->setFixedWidth(4 * kUnit);
    after->setFixedWidth(4 * kUnit);
    rows->addWidget(moved, r, 1, Qt::AlignTop);
    rows->addWidget(after, r, 2, Qt::AlignTop);
    ++r;
  }
  layout->addLayout(rows);
  layout->addWidget(paper.divider());
  auto* closing = new QHBoxLayout;
  // The wording depends on both the party's kind and the closing balance, so it is chosen here and
  // not a fixed caption.
  closing->addWidget(
      paper.label(qs(balanceLabel(paper.l10n(), party.kind, statement.closingBalance)),
                  TextRole::bodyMedium, {}, true),
      1);
  closing->addWidget(paper.money(statement.closingBalance, code, TextRole::titleMedium));
  layout->addLayout(closing);
}

}  // namespace

ReceiptContent::ReceiptContent(const DisplayOptions& options, const BusinessSummary& business,
                               const TransactionSummary& t, std::optional<SaleBreakdown> breakdown,
                               QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("share.receipt"));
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
  // A reversed transaction can still be shared, so the picture has to say so plainly, right under
  // the amount.
  if (t.isReversed()) {
    QLabel* reversed = paper.text(texts::ledger::reversed, TextRole::bodyMedium, Qt::AlignCenter);
    // text() has no option for weight, so the font is read back from the label, made heavier and
    // set again.
    QFont font = reversed->font();
    font.setWeight(QFont::DemiBold);
    reversed->setFont(font);
    reversed->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(paper.errorColor())));
    layout->addWidget(reversed);
  }
  layout->addWidget(paper.divider());
  addLine(layout, paper, s::number, t.number ? isolateLtr(qs(*t.number)) : QString());
  addLine(layout, paper, s::date, paper.date(t.date));
  // One party line at most: a customer name that is not empty wins even when a supplier is
  // present. Without either, addLine() gets an empty value and writes nothing.
  if (t.customerName && !t.customerName->empty()) {
    addLine(layout, paper, s::customer, qs(*t.customerName));
  } else {
    addLine(layout, paper, s::supplier, optional(t.supplierName));
  }
  addLine(layout, paper, s::category, optional(t.categoryName));
  addLine(layout, paper, s::cashAccount, optional(t.cashAccountName));
  addLine(layout, paper, s::description, qs(shownDescription(paper.l10n(), t.type, t.description)));
  // Written only when the caller passes a breakdown. The rows repeat the 110-unit caption of
  // addLine(), and the amounts are aligned to the leading side so that they start right beside it.
  if (breakdown) {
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
  layout->addSpacing(16);
  layout->addWidget(paper.text(s::thanks, TextRole::bodySmall));
}

StatementContent::StatementContent(const DisplayOptions& options, const BusinessSummary& business,
                                   const Party& party, const LedgerData& statement,
                                   std::chrono::year_month_day today, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("share.statement"));
  const Paper paper(options);
  addStatement(column(this, options), paper, business, party, statement, today);
}

BothSidesContent::BothSidesContent(const DisplayOptions& options, const BusinessSummary& business,
                                   const Party& customer, const Party& supplier,
                                   const LedgerData& customerStatement,
                                   const LedgerData& supplierStatement,
                                   std::chrono::year_month_day today, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("share.bothSides"));
  const Paper paper(options);
  QVBoxLayout* layout = column(this, options);
  addStatement(layout, paper, business, customer, customerStatement, today);
  layout->addWidget(paper.divider(2));
  addStatement(layout, paper, business, supplier, supplierStatement, today);
  // Balances in different currencies cannot be subtracted, so the net is written only when both
  // are the same.
  if (customer.currencyCode == supplier.currencyCode) {
    layout->addWidget(paper.divider(2));
    // Taken from the balances of the two party records, not from the closing balances printed
    // above. A customer at 500 and a supplier at 200 give 300; the other way round gives -300.
    const Decimal net = customer.balance - supplier.balance;
    // The amount is formatted without its sign, so -300 is written as 300; netSentence() gets the
    // signed net as well and can word the direction.
    const std::string amount = formatMoney(options, net.abs(), customer.currencyCode);
    // The two characters open and close a left-to-right isolate, keeping the amount in order
    // inside a right-to-left sentence.
    QLabel* line = paper.label(qs(netSentence(paper.l10n(), net, "\u2066" + amount + "\u2069")),
                               TextRole::titleMedium, Qt::AlignCenter);
    line->setObjectName(QStringLiteral("share.net"));
    layout->addWidget(line);
  }
}

// The arguments come by value so that the coroutine owns them while the preview is open.
QCoro::Task<void> shareReceipt(QWidget* context, std::shared_ptr<const ChannelRegistry> channels,
                               BusinessSummary business, TransactionSummary transaction,
                               std::optional<SaleBreakdown> breakdown) {
  // A transaction without a number is named by its id, so the file name has something to tell it
  // by.
  const QString fileName =
      qs(pictureFileName(PictureKind::receipt, transaction.number.value_or(transaction.id)));
  auto* content = new ReceiptContent(DisplayPrefs::optionsOf(context), business, transaction,
                                     std::move(breakdown));
  co_await showSharePreview(context, std::move(channels), content, fileName,
                            texts::ledgerShare::receipt);
}

}  // namespace quenvar
