/*
 * Lets a user enter a manual journal entry and hands it to the accounting repository as a draft or
 * a posting. The entry lives in lines_ and date_; the line cards are only a view of lines_, thrown
 * away and rebuilt whenever a line is added or removed. Edits write straight into lines_ and end
 * in refreshTotals, which decides whether the save buttons are enabled. Accounts arrive separately
 * through the chart subscription and refill the combo boxes in place. Saving runs through busy_,
 * then invalidates the ledger and the accounts before leaving for the new transaction.
 */
#include "accounting/screens/journal_form_screen.h"

#include "accounting/account_tree.h"
#include "accounting/accounting_providers.h"
#include "accounting/screens/accounting_widgets.h"
#include "accounts/account_providers.h"
#include "books/ledger_families.h"
#include "core/decimal_format.h"
#include "core/log_categories.h"
#include "ledger/ledger_records.h"
#include "ledger/screens/entry_forms/entry_form_parts.h"
#include "ledger/screens/ledger_widgets.h"
#include "localization/texts/accounting_texts.h"
#include "localization/texts/administration_texts.h"
#include "platform/clock.h"
#include "platform/uuid.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/forms/date_field.h"
#include "ui/forms/form_field.h"
#include "ui/forms/started_action.h"
#include "ui/lists/card_list.h"
#include "ui/lists/list_rows.h"
#include "ui/navigation/dialog_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/money_text.h"
#include "ui/text/paragraph.h"
#include "ui/theme/quenvar_theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace quenvar {

namespace t = texts::accounting;

namespace {

// Takes its arguments by value, so they live in the coroutine's own frame while the request runs.
// The id goes out through savedId because the task itself yields nothing; a save that throws
// leaves it as it was.
QCoro::Task<void> saveEntry(std::shared_ptr<AccountingRepository> books, std::string businessId,
                            JournalEntryArgs entry, std::shared_ptr<std::string> savedId) {
  auto saving = books->saveJournal(std::move(businessId), std::move(entry));
  const TransactionDetails saved = co_await std::move(saving);
  *savedId = saved.summary.id;
}

// An amount field's text: empty for zero, else the amount as it is kept.
QString amountText(const Decimal& amount) {
  // A rebuilt card therefore shows an untouched side as an empty field, and a typed "0" also comes
  // back empty.
  return amount.sign() == 0 ? QString() : QString::fromStdString(amount.toString());
}

}  // namespace

// Starts with two empty lines, the fewest the form keeps. The request id is drawn here and not in
// save, so every attempt from this page carries the same one.
JournalFormScreen::JournalFormScreen(StateContainer& container, Router* router, QWidget* parent)
    : QWidget(parent),
      container_(container),
      router_(router),
      business_(container.read(selectedBusinessProvider)),
      clientRequestId_(uuid::v4()),
      lines_(2),
      date_(container.read(clockProvider)->today()) {
  // On this path buildForm never runs and the widget pointers stay null, which is why
  // refreshTotals, changeEvent and save check before using them.
  if (!business_) {
    fillWithPage(this, t::journalTitle, waitingBody(), router);
    return;
  }
  fillWithPage(this, t::journalTitle, buildForm(), router);
  // Comes after buildForm, so the immediate first call already finds the combo boxes it has to
  // fill.
  chart_ = container.listen(
      accountsProvider(business_->id),
      [this](const AsyncValue<std::vector<AccountInfo>>& chart) {
        // While the chart loads or after it failed, nothing is offered.
        setOffered(chart.hasValue() && !chart.hasError()
                       ? journalAccounts(*chart.value(), business_->baseCurrencyCode)
                       : std::vector<AccountInfo>());
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
  focusWhenShown(this, dateField_->button());
}

QWidget* JournalFormScreen::buildForm() {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(16, 16, 16, 24);
  column->setSpacing(12);

  dateField_ = new DateField(date_, t::date);
  dateField_->setObjectName(QStringLiteral("jv.date"));
  connect(dateField_, &DateField::dateChanged, this,
          [this](std::chrono::year_month_day date) { date_ = date; });
  column->addWidget(dateField_, 0, Qt::AlignLeading);

  description_ = new QLineEdit;
  addField(column, textFor(this, t::descriptionOptional), description_,
           QStringLiteral("jv.description"));
  // The enabled state of draft_ stands for "balanced and not busy", so Enter follows the same rule
  // as the button. draft_ is created further down, but is read only when the key is pressed.
  connect(description_, &QLineEdit::returnPressed, this, [this] {
    if (draft_->isEnabled()) startSave(false);
  });

  adjusting_ = new QCheckBox(textFor(this, t::adjustingEntry));
  adjusting_->setObjectName(QStringLiteral("jv.adjusting"));
  column->addWidget(adjusting_, 0, Qt::AlignLeading);

  linesBox_ = new QVBoxLayout;
  linesBox_->setSpacing(8);
  column->addLayout(linesBox_);

  addLine_ = new QPushButton(lineIcon(LineGlyph::add, themeOf(this).scheme.primary, 20),
                             textFor(this, t::addLine));
  addLine_->setObjectName(QStringLiteral("jv.addLine"));
  setStyleRole(addLine_, "variant", QStringLiteral("text"));
  // The new line goes into lines_ first and the cards are then rebuilt from it, so amounts already
  // entered survive. The last account box then belongs to the new line and takes the focus.
  connect(addLine_, &QPushButton::clicked, this, [this] {
    lines_.emplace_back();
    rebuildLines();
    if (!accountBoxes_.empty()) accountBoxes_.back()->setFocus();
  });
  column->addWidget(addLine_, 0, Qt::AlignLeading);

  auto* totals = new QWidget;
  totals->setObjectName(QStringLiteral("jv.totals"));
  auto* totalsColumn = new QVBoxLayout(totals);
  totalsColumn->setContentsMargins(0, 4, 0, 4);
  totalsColumn->setSpacing(2);
  totals_ = styledLabel(QString(), "titleMedium");
  totals_->setObjectName(QStringLiteral("jv.total"));
  totalsColumn->addWidget(totals_);
  verdict_ = styledLabel(QString(), "bodyMedium", {}, QStringLiteral("600"));
  verdict_->setObjectName(QStringLiteral("jv.verdict"));
  totalsColumn->addWidget(verdict_);
  column->addWidget(totals);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  draft_ = new QPushButton(textFor(this, t::saveDraft));
  draft_->setObjectName(QStringLiteral("jv.draft"));
  setStyleRole(draft_, "variant", QStringLiteral("tonal"));
  connect(draft_, &QPushButton::clicked, this, [this] { startSave(false); });
  buttons->addWidget(draft_);
  // post_ stays null for a user without this permission, and refreshTotals and save both read that
  // null as "may not post".
  if (mayDo(business_, "transactions.post")) {
    post_ = new QPushButton(textFor(this, t::post));
    post_->setObjectName(QStringLiteral("jv.post"));
    connect(post_, &QPushButton::clicked, this, [this] { startSave(true); });
    buttons->addWidget(post_);
  }
  buttons->addStretch(1);
  column->addLayout(buttons);
  column->addStretch(1);

  busy_ = new BusyActionBinding(this);
  connect(busy_, &BusyActionBinding::busyChanged, this, [this] { refreshTotals(); });

  // Must follow the creation of the totals, the buttons and busy_, because it ends in
  // refreshTotals and chainTabOrder, which use them.
  rebuildLines();
  scroll->setWidget(holder);
  return scroll;
}

void JournalFormScreen::rebuildLines() {
  clearRows(linesBox_);
  accountBoxes_.clear();
  lineFocus_.clear();
  for (std::size_t i = 0; i < lines_.size(); ++i) linesBox_->addWidget(lineCard(i));
  refreshTotals();
  chainTabOrder();
}

// Needs index below lines_.size() and calls in ascending order: each call appends to accountBoxes_
// and lineFocus_, and setOffered relies on accountBoxes_[i] belonging to lines_[i].
QWidget* JournalFormScreen::lineCard(std::size_t index) {
  const QString n = QString::number(index);
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("jv.line.") + n);
  setStyleRole(card, "role", QStringLiteral("card"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(4);

  auto* accountRow = new QHBoxLayout;
  auto* accountColumn = new QVBoxLayout;
  auto* account = new QComboBox;
  // Sizes the box for about 12 characters instead of its longest entry, so a long account name
  // does not widen the form.
  account->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  account->setMinimumContentsLength(12);
  account->setPlaceholderText(textFor(this, t::chooseAccount));
  fillAccounts(account, lines_[index].accountId);
  addField(accountColumn, textFor(this, t::account), account, QStringLiteral("jv.account.") + n);
  // activated is emitted only for a choice by the user, so refilling the box from code never
  // overwrites the line's account.
  connect(account, &QComboBox::activated, this, [this, index, account](int chosen) {
    if (index >= lines_.size() || chosen < 0) return;
    lines_[index].accountId = account->itemData(chosen).toString().toStdString();
  });
  accountBoxes_.push_back(account);
  lineFocus_.push_back(account);
  accountRow->addLayout(accountColumn, 1);
  if (lines_.size() > 2) {
    auto* remove = new QToolButton;
    remove->setObjectName(QStringLiteral("jv.remove.") + n);
    remove->setIcon(lineIcon(LineGlyph::deleteBin, themeOf(this).scheme.onSurfaceVariant, 20));
    remove->setToolTip(textFor(this, t::removeLine));
    remove->setAccessibleName(remove->toolTip());
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, [this, index] {
      if (index >= lines_.size() || lines_.size() <= 2) return;
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
      rebuildLines();
    });
    lineFocus_.push_back(remove);
    accountRow->addWidget(remove, 0, Qt::AlignBottom);
  }
  column->addLayout(accountRow);

  auto* amounts = new QHBoxLayout;
  amounts->setSpacing(12);
  // Debit comes before credit, and this order also becomes the tab order through lineFocus_.
  for (const bool debit : {true, false}) {
    auto* side = new QVBoxLayout;
    QLineEdit* edit =
        amountEdit({}, amountText(debit ? lines_[index].debit : lines_[index].credit));
    edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    addField(side, textFor(this, debit ? t::debit : t::credit), edit,
             (debit ? QStringLiteral("jv.debit.") : QStringLiteral("jv.credit.")) + n);
    // Connected after the field got its starting text, so building a card does not write back into
    // lines_.
    connect(edit, &QLineEdit::textChanged, this, [this, index, debit](const QString& text) {
      if (index >= lines_.size()) return;
      (debit ? lines_[index].debit : lines_[index].credit) = parsedOrZero(text);
      refreshTotals();
    });
    connect(edit, &QLineEdit::returnPressed, this, [this] {
      if (draft_->isEnabled()) startSave(false);
    });
    lineFocus_.push_back(edit);
    amounts->addLayout(side, 1);
  }
  column->addLayout(amounts);
  return card;
}

// A selected id that is not on offer leaves the box on its placeholder, while the line itself
// keeps the id. Once a chart containing that account arrives, setOffered calls this again and the
// choice reappears.
void JournalFormScreen::fillAccounts(QComboBox* combo,
                                     const std::optional<std::string>& selected) const {
  const QSignalBlocker quiet(combo);
  combo->clear();
  int current = -1;
  for (const AccountInfo& account : offered_) {
    // The count before adding is the index the new item will get: with two items present, the
    // third lands at 2.
    if (selected && account.id == *selected) current = combo->count();
    combo->addItem(codeTitle(this, account.code, account.name), QString::fromStdString(account.id));
  }
  // Set explicitly even for -1, so the box never shows an account that the line does not hold.
  combo->setCurrentIndex(current);
}

// Refills the existing boxes instead of rebuilding the cards, so the focus and any half-typed
// amount stay untouched when the chart changes.
void JournalFormScreen::setOffered(std::vector<AccountInfo> accounts) {
  offered_ = std::move(accounts);
  for (std::size_t i = 0; i < accountBoxes_.size() && i < lines_.size(); ++i) {
    fillAccounts(accountBoxes_[i], lines_[i].accountId);
  }
}

// The one place that enables or disables the save buttons, so whatever changes the amounts or the
// busy state has to end here. Debits of 100 against credits of 60 show "not balanced" and disable
// both buttons; raising the credits to 100 enables them, unless a save is running.
void JournalFormScreen::refreshTotals() {
  if (!business_ || totals_ == nullptr) return;
  const JournalTotals totals = journalTotals(lines_);
  const std::string& currency = business_->baseCurrencyCode;
  totals_->setText(textFor(this, t::total) + QStringLiteral(": ") +
                   isolateLtr(formatMoney(this, totals.debit, currency)) + QStringLiteral(" / ") +
                   isolateLtr(formatMoney(this, totals.credit, currency)));
  verdict_->setText(textFor(this, totals.balanced ? t::balanced : t::notBalanced));
  setStyleRole(verdict_, "tone",
               totals.balanced ? QStringLiteral("income") : QStringLiteral("expense"));
  // Nothing entered yet: nothing to call unbalanced.
  verdict_->setVisible(totals.balanced || totals.debit > Decimal() || totals.credit > Decimal());
  const bool enabled = totals.balanced && !busy_->busy();
  draft_->setEnabled(enabled);
  if (post_ != nullptr) post_->setEnabled(enabled);
}

// Qt puts newly created widgets at the end of the focus chain, so rebuilt cards would otherwise
// come after the save buttons. With two lines the chain runs: check box, account 0, debit 0,
// credit 0, account 1, debit 1, credit 1, "Add line". A remove button, when present, follows its
// account.
void JournalFormScreen::chainTabOrder() {
  QWidget* previous = adjusting_;
  for (QWidget* next : lineFocus_) {
    setTabOrder(previous, next);
    previous = next;
  }
  setTabOrder(previous, addLine_);
}

void JournalFormScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange && totals_ != nullptr) refreshTotals();
}

void JournalFormScreen::startSave(bool post) {
  startAction(this, booksLog(), post ? "the journal entry's posting" : "the journal entry's save",
              save(post));
}

QCoro::Task<void> JournalFormScreen::save(bool post) {
  // Checked again here because save is public and can be called without going through the buttons.
  if (!business_ || busy_->busy() || !journalTotals(lines_).balanced) co_return;
  if (post && post_ == nullptr) co_return;  // this user may not post
  // A copy of the form at this moment; edits made while the request runs do not reach it.
  JournalEntryArgs entry{.clientRequestId = clientRequestId_,
                         .currencyCode = business_->baseCurrencyCode,
                         .date = date_,
                         .description = description_->text().toStdString(),
                         .isAdjustment = adjusting_->isChecked(),
                         .lines = lines_,
                         .post = post};
  std::shared_ptr<AccountingRepository> books = container_.read(accountingRepositoryProvider);
  const std::string businessId = business_->id;
  auto savedId = std::make_shared<std::string>();
  StateContainer* container = &container_;
  // The page may be destroyed during the wait, so what is needed afterwards is held in locals, and
  // the page itself is reached only through this guarded pointer.
  QPointer<JournalFormScreen> self(this);
  // The lambda is no coroutine itself: it passes its captured copies on to saveEntry, whose frame
  // then owns them, so the running request depends neither on the lambda nor on the page.
  auto running = busy_->run(
      [=]() -> QCoro::Task<void> { return saveEntry(books, businessId, entry, savedId); },
      textFor(this, texts::administration::changesSaved));
  const bool saved = co_await std::move(running);
  // After a failure nothing is invalidated and the page stays, with its entries and request id
  // ready for another attempt.
  if (!saved) co_return;
  // Done before the page check, since the books have changed even if the user has already left.
  invalidateLedger(*container, businessId);
  container->invalidate(accountsProvider(businessId));
  if (self && self->router_) {
    self->router_->go(transactionRoute(*savedId));
  }
}

}  // namespace quenvar
