/*
 * Shows the trial balance of the selected business at a chosen date as a card of aligned debit and
 * credit columns. The constructor fixes the business and creates the date field and the view;
 * without a business it leaves both null and shows a spinner. A new date goes through setAsOf() to
 * follow(), which points the view at the provider entry for asOf_ and businessId_. The view turns
 * a balance into widgets with buildCard(), which makes its rows with amountRow() and lines them up
 * with alignColumn() once they are complete.
 */
#include "accounting/screens/trial_balance_screen.h"

#include "accounting/accounting_providers.h"
#include "accounting/screens/accounting_widgets.h"
#include "accounts/account_providers.h"
#include "localization/texts/accounting_texts.h"
#include "platform/clock.h"
#include "ui/forms/date_field.h"
#include "ui/lists/decimal_column.h"
#include "ui/navigation/page_frame.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/money_text.h"
#include "ui/text/paragraph.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quenvar {

namespace t = texts::accounting;

namespace {

// A row: the title at the start (and `start` under it), then the debit and the credit column,
// each a label keyed "debit" and "credit" with its amount left to right (or empty).
QWidget* amountRow(const QString& title, QWidget* start, const QString& debit,
                   const QString& credit, const char* weight = "600") {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(16, 6, 16, 6);
  layout->setSpacing(16);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  QLabel* titleLabel = styledLabel(title, "bodyMedium");
  titleLabel->setObjectName(QStringLiteral("title"));
  titleLabel->setWordWrap(true);
  titles->addWidget(titleLabel);
  if (start != nullptr) titles->addWidget(start);
  // The titles take the spare width (stretch 1) and the amounts none, so the amounts stand at the
  // trailing edge of the row.
  layout->addLayout(titles, 1);
  for (const auto& [key, text] : {std::pair{"debit", debit}, std::pair{"credit", credit}}) {
    QLabel* amount = styledLabel(text, "bodyMedium", {}, QString::fromLatin1(weight));
    // alignColumn() finds the labels of a column by this object name, so the two keys must match
    // the ones buildCard() passes to it.
    amount->setObjectName(QString::fromLatin1(key));
    amount->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    layout->addWidget(amount, 0, Qt::AlignVCenter);
  }
  return row;
}

// Stands the amounts of a column (key) in `rows` on their decimal marks and gives each label the
// width of the widest, so that the column lines up by place value in every language.
void alignColumn(const QList<QWidget*>& rows, const QString& key) {
  // rows.front() below needs at least one row.
  if (rows.isEmpty()) return;
  auto* marks = new DecimalColumn(rows.front());
  QList<QLabel*> labels;
  for (QWidget* row : rows) {
    if (auto* label = row->findChild<QLabel*>(key)) {
      marks->add(label);
      labels << label;
    }
  }
  // This must come before the measuring below, which counts the right margin of each label as it
  // stands after the alignment.
  marks->align();
  int widest = 0;
  for (QLabel* label : labels) {
    // The width is the text plus the right margin plus 4. Texts of 70 and 82 with margins of 6 and
    // 0 need 80 and 86, so both labels become 86 wide.
    widest = std::max(widest, label->fontMetrics().horizontalAdvance(label->text()) +
                                  label->contentsMargins().right() + 4);
  }
  for (QLabel* label : labels) label->setFixedWidth(widest);
}

}  // namespace

TrialBalanceScreen::TrialBalanceScreen(StateContainer& container, Router* router, QWidget* parent)
    : QWidget(parent), container_(container) {
  asOf_ = container.read(clockProvider)->today();
  // The business is read once and businessId_ is not set again later, so the screen keeps to this
  // business for its whole life.
  const std::optional<BusinessSummary> business = container.read(selectedBusinessProvider);

  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);
  // In this branch date_ and view_ stay null, which is why setAsOf(), follow() and changeEvent()
  // test them before use.
  if (!business) {
    layout->addWidget(new BusySpinner, 1, Qt::AlignCenter);
  } else {
    businessId_ = business->id;
    date_ = new DateField(asOf_, t::asOf);
    date_->setObjectName(QStringLiteral("tb.asOf"));
    connect(date_, &DateField::dateChanged, this,
            [this](std::chrono::year_month_day date) { setAsOf(date); });
    layout->addWidget(date_, 0, Qt::AlignLeading);

    view_ = new AsyncView<TrialBalance>(
        [this](const TrialBalance& balance) { return buildCard(balance); },
        [this] { container_.invalidate(trialBalanceProvider); });
    layout->addWidget(view_, 1);
    // view_ must be set by now, as follow() does nothing without it.
    follow();
  }
  fillWithPage(this, t::trialBalanceTitle, body, router);
}

void TrialBalanceScreen::setAsOf(std::chrono::year_month_day date) {
  asOf_ = date;
  // setAsOf() is public, so the date can also come from outside the field; setting it here keeps
  // the field and asOf_ in step.
  if (date_ != nullptr) date_->setDate(date);
  follow();
}

void TrialBalanceScreen::follow() {
  if (view_ == nullptr) return;
  // The key holds both the date and the business, so each date has an entry of its own in the
  // provider family.
  view_->follow(container_, trialBalanceProvider(TrialBalanceKey{asOf_, businessId_}));
}

void TrialBalanceScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Rebuild the texts in the new language (also when the page first joins a window).
  const QEvent::Type type = event->type();
  // buildCard() puts finished texts into its labels, so a card keeps the old language until it is
  // built again.
  if (view_ != nullptr && (type == QEvent::LanguageChange || type == QEvent::LocaleChange)) {
    follow();
  }
}

QWidget* TrialBalanceScreen::buildCard(const TrialBalance& balance) {
  auto* scroll = new QScrollArea;
  // Lets the holder take the width of the scroll area, so the rows stretch with the page.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget;
  auto* holderLayout = new QVBoxLayout(holder);
  holderLayout->setContentsMargins(0, 0, 0, 0);

  auto* card = new QFrame;
  setStyleRole(card, "role", QStringLiteral("card"));
  auto* rows = new QVBoxLayout(card);
  rows->setContentsMargins(0, 8, 0, 8);
  rows->setSpacing(0);
  const std::string& currency = balance.currencyCode;
  // Collects the headings, the lines and the totals, so that alignColumn() gives them common
  // column widths.
  QList<QWidget*> table;
  // The column headings: what each column of amounts is.
  QWidget* headings = amountRow(textFor(this, t::account), nullptr, textFor(this, t::debit),
                                textFor(this, t::credit), "700");
  headings->setObjectName(QStringLiteral("tb.headings"));
  for (QLabel* label : headings->findChildren<QLabel*>())
    setStyleRole(label, "tone", QStringLiteral("muted"));
  rows->addWidget(headings);
  table.push_back(headings);
  auto addDivider = [rows] {
    auto* divider = new QFrame;
    setStyleRole(divider, "role", QStringLiteral("divider"));
    divider->setFixedHeight(1);
    rows->addWidget(divider);
  };
  addDivider();
  for (const TrialBalanceLine& line : balance.lines) {
    const bool debit = line.showsDebit();
    const QString amount =
        isolateLtr(formatMoney(this, debit ? line.balanceDebit : line.balanceCredit, currency));
    // The column without an amount gets an empty label instead of none. A line on the credit side
    // has an empty "debit" label, which alignColumn() still widens, so its amount stays under the
    // credit heading.
    QWidget* row = amountRow(codeTitle(this, line.code, line.name), nullptr,
                             debit ? amount : QString(), debit ? QString() : amount);
    row->setObjectName(QStringLiteral("tb.line.") + QString::fromStdString(line.code));
    rows->addWidget(row);
    table.push_back(row);
  }
  addDivider();

  // The verdict follows the isBalanced flag that came with the balance; the two totals are not
  // compared here.
  QLabel* verdict =
      styledLabel(textFor(this, balance.isBalanced ? t::balanced : t::notBalanced), "bodySmall",
                  balance.isBalanced ? QStringLiteral("income") : QStringLiteral("expense"),
                  QStringLiteral("600"));
  verdict->setObjectName(QStringLiteral("tb.verdict"));
  QWidget* totals = amountRow(textFor(this, t::total), verdict,
                              isolateLtr(formatMoney(this, balance.totalDebit, currency)),
                              isolateLtr(formatMoney(this, balance.totalCredit, currency)), "700");
  totals->setObjectName(QStringLiteral("tb.totals"));
  // The weight passed to amountRow() reaches the amounts but not the title, so the title of the
  // totals is made bold separately.
  if (auto* title = totals->findChild<QLabel*>(QStringLiteral("title"))) {
    setStyleRole(title, "weight", QStringLiteral("700"));
  }
  rows->addWidget(totals);
  table.push_back(totals);
  // The alignment waits until the totals are in `table`: a row added afterwards would keep its own
  // width and stand out of line.
  alignColumn(table, QStringLiteral("debit"));
  alignColumn(table, QStringLiteral("credit"));

  holderLayout->addWidget(card);
  // Takes up the height left over, so a short card stays at the top instead of spreading its rows.
  holderLayout->addStretch(1);
  scroll->setWidget(holder);
  return scroll;
}

}  // namespace quenvar
