/*
 * Draws one cash account's page and runs the dialog that posts money movements on it. The page
 * follows two providers of the selected business: the account list drives the title, the edit
 * button and the balance card through showAccounts and rebuildHeader, and the statement's first
 * page goes through buildStatement into a paged list painted by statementRow. In the dialog, save
 * checks the fields, planCashMovement turns them into a movement and postMovement sends it.
 * Posting ends by invalidating the business's ledger, so new figures reach the page through the
 * providers and not from the dialog.
 */
#include "ledger/screens/cash/cash_ledger_screen.h"

#include "accounts/account_providers.h"
#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "businesses/screens/selected_business_view.h"
#include "core/decimal_format.h"
#include "core/log_categories.h"
#include "core/validators.h"
#include "database/app_database.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_display.h"
#include "ledger/local/last_rate_store.h"
#include "ledger/screens/book_rows.h"
#include "ledger/screens/cash/cash_accounts_screen.h"
#include "ledger/screens/entry_forms/ledger_field.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/statement_rows.h"
#include "localization/texts/ledger_books_texts.h"
#include "localization/texts/ledger_share_texts.h"
#include "localization/texts/ledger_texts.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "platform/uuid.h"
#include "services/shared_providers.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/forms/date_field.h"
#include "ui/forms/show_message.h"
#include "ui/lists/list_rows.h"
#include "ui/lists/paged_list_model.h"
#include "ui/lists/paged_list_view.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/theme/quenvar_theme.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace quenvar {

namespace {

namespace cashTexts = texts::cashAccounts;

// Gives the header's buttons and the dialog's title the same words for a mode. The correct case
// leaves the switch for the last return, so every path returns a text, and with no default label a
// compiler can warn when a mode is added.
const Text& titleOf(MovementMode mode) {
  switch (mode) {
    case MovementMode::owner:
      return cashTexts::ownerMoney;
    case MovementMode::move:
      return cashTexts::move;
    case MovementMode::correct:
      break;
  }
  return cashTexts::correct;
}

// Takes its arguments by value because they must live in the coroutine's frame across both waits.
// Only the container is a pointer, and it has to outlive the posting.
QCoro::Task<void> postMovement(StateContainer* container, std::string businessId,
                               std::string currencyCode, CashMovement movement) {
  std::shared_ptr<LedgerApi> ledger = container->read(ledgerRepositoryProvider);
  auto posting = ledger->recordCashMovement(businessId, movement);
  // A refused posting throws here, so the rate below is not remembered and the ledger is not
  // invalidated for a movement that was not recorded.
  co_await std::move(posting);
  // Only a movement that carries a rate updates the remembered one, kept per business and
  // currency. lookUpRate offers it the next time a dialog opens for an account in that currency.
  if (movement.exchangeRate) {
    std::shared_ptr<AppDatabase> db = container->read(databaseProvider);
    LastRateStore store(*db);
    auto writing = store.write(businessId, currencyCode, *movement.exchangeRate);
    co_await std::move(writing);
  }
  invalidateLedger(*container, businessId);
}

// Takes the day from the container's clock and not from the system directly, so the date field
// follows whatever clock the provider supplies.
std::chrono::year_month_day today(StateContainer& container) {
  const std::shared_ptr<const Clock> clock = container.read(clockProvider);
  return clock->today();
}

}  // namespace

// ---- CashLedgerScreen --------------------------------------------------------------------------

CashLedgerScreen::CashLedgerScreen(StateContainer& container, Router& router, std::string accountId,
                                   QWidget* parent)
    : QWidget(parent), container_(container), router_(router), accountId_(std::move(accountId)) {
  setObjectName(QStringLiteral("cashLedger"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SelectedBusinessView(
      container_, [this](const BusinessSummary& business) { return buildPage(business); }));
}

CashLedgerScreen::~CashLedgerScreen() = default;

// Builds the whole page for one business and resets the members that point into the page before
// it. The order matters: header_, statementView_, lines_, edit_ and page_ must be set before the
// two providers are followed, because showAccounts and buildStatement use them.
QWidget* CashLedgerScreen::buildPage(const BusinessSummary& business) {
  // Forgets the account of the page before. Otherwise showAccounts could find the same account
  // again, return early and leave the new page with its plain title, a hidden edit button and no
  // balance card.
  account_.reset();
  business_ = business;
  StateContainer* container = &container_;
  const LedgerEntryKey key{business.id, accountId_};

  // The balance card and the statement's waiting, error and empty states stand in the list's
  // header, which scrolls with the painted lines under it.
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(8);
  header_ = new QWidget(content);
  auto* headerLayout = new QVBoxLayout(header_);
  headerLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(header_);
  // A retry drops the cached first page so that it is fetched again. The callback holds the
  // container and the key, not the screen.
  auto* view = new AsyncView<StatementPage>(
      [this](const StatementPage& page) { return buildStatement(page); },
      [container, key] { container->invalidate(cashLedgerPageProvider(key)); }, content);
  statementView_ = view;
  column->addWidget(view);

  lines_ = new PagedListModel(kStatementPageSize, content);
  // The model keeps statement records and asks statementRow for the painted text when it presents
  // them. This is why presentAgain can redraw the rows in another language or calendar without
  // fetching anything.
  lines_->setPresenter(
      [this](const QVariant& record) { return statementRow(record.value<StatementLine>()); });
  list_ = new PagedListView(new RowDelegate({.mark = 0}));
  list_->setObjectName(QStringLiteral("cash.lines"));
  list_->setModel(lines_);
  list_->setHeader(content);
  list_->setBottomRoom(16);
  // The model was created under the header's content and now moves to the list that shows it, so
  // the two are destroyed together.
  lines_->setParent(list_);
  connect(list_, &PagedListView::rowActivated, this, [this](const QModelIndex& index) {
    // A row that holds no valid record opens nothing when it is clicked.
    const QVariant line = index.data(PagedListModel::RecordRole);
    if (line.isValid()) router_.go(transactionRoute(line.value<StatementLine>().transactionId));
  });

  auto* edit = new QToolButton;
  edit->setObjectName(QStringLiteral("cash.edit"));
  edit->setIcon(lineIcon(LineGlyph::edit, themeOf(this).scheme.onSurface));
  edit->setToolTip(textFor(this, cashTexts::editAccount));
  edit->setAutoRaise(true);
  // Stays hidden until showAccounts has found the account and checked the permission.
  edit->hide();
  // Reads account_ at the moment of the click, so the dialog starts from the latest account data.
  // The movement buttons differ: they carry the copy their header was built from.
  connect(edit, &QToolButton::clicked, this, [this, container, business] {
    if (account_) (new EditCashAccountDialog(*container, business.id, *account_, this))->open();
  });
  edit_ = edit;
  page_ = new PageFrame(cashTexts::statement, list_,
                        {.floatingActionButton = nullptr, .actions = {edit}, .router = &router_});
  view->follow(container_, cashLedgerPageProvider(key));
  // Firing at once fills the title and header from accounts that are already loaded, without
  // waiting for the next change. Assigning to accounts_ also replaces the subscription that an
  // earlier page had made.
  accounts_ = container_.listen(
      cashAccountsProvider(business.id),
      [this, business](const AsyncValue<std::vector<CashAccountInfo>>&) { showAccounts(business); },
      ListenOptions{.fireImmediately = true, .onError = {}});
  return page_;
}

// Looks the account up by id in the business's list and brings the title, edit button and header
// into line with it. While the list has no value, or lacks the id, the account counts as absent:
// the title goes back to the general one and the balance card goes away.
void CashLedgerScreen::showAccounts(const BusinessSummary& business) {
  const auto value = container_.read(cashAccountsProvider(business.id));
  std::optional<CashAccountInfo> found;
  if (value.hasValue()) {
    for (const CashAccountInfo& account : *value.value()) {
      if (account.id == accountId_) found = account;
    }
  }
  // An unchanged account needs no redraw. Two empty values also compare equal, and the second test
  // lets that case through so that the absent state is still applied.
  if (found == account_ && found) return;
  account_ = found;
  if (account_) {
    page_->setTitle(qs(account_->name));
  } else {
    page_->setTitle(cashTexts::statement);
  }
  edit_->setVisible(account_ && BusinessPermissions::can(business, "accounts.manage"));
  rebuildHeader();
}

// Replaces the balance card as a whole instead of updating its labels, so a new balance,
// permission or language takes the same path. It is also called before a page exists, and then
// does nothing.
void CashLedgerScreen::rebuildHeader() {
  if (header_ == nullptr) return;
  // Clearing comes before the check for an account, so an account that has disappeared leaves no
  // old balance on the screen.
  clearRows(static_cast<QVBoxLayout*>(header_->layout()));
  if (!account_ || !business_) return;
  const BusinessSummary business = *business_;
  const CashAccountInfo account = *account_;
  auto* header = new RowsCard;
  header->setObjectName(QStringLiteral("cash.header"));
  header->layout()->setContentsMargins(16, 16, 16, 16);
  header->layout()->setSpacing(8);
  auto* caption = new QLabel(textFor(this, cashTexts::balance));
  setStyleRole(caption, "tone", QStringLiteral("muted"));
  header->addRow(caption);
  auto* balance = new MoneyText(account.balance, account.currencyCode,
                                {.role = TextRole::headlineSmall, .isSigned = true});
  balance->setObjectName(QStringLiteral("cash.balance"));
  header->addRow(balance);
  // A movement needs both permissions: someone who may only post transactions, or only manage
  // accounts, sees the balance without the buttons.
  const bool mayMove = BusinessPermissions::can(business, "accounts.manage") &&
                       BusinessPermissions::can(business, "transactions.post");
  if (mayMove && account.isActive) {
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    StateContainer* container = &container_;
    // The outer lambda may borrow locals because it runs only inside this method. The click
    // handler outlives the method, so it copies the business, account and mode; a changed account
    // gets new buttons with new copies.
    const auto addButton = [&](const char* key, MovementMode mode, LineGlyph glyph) {
      auto* button = new QPushButton(textFor(this, titleOf(mode)));
      button->setObjectName(QString::fromLatin1(key));
      button->setIcon(lineIcon(glyph, themeOf(this).scheme.primary));
      button->setAutoDefault(false);
      setStyleRole(button, "variant", QStringLiteral("outlined"));
      connect(button, &QPushButton::clicked, this, [this, container, business, account, mode] {
        (new CashMovementDialog(*container, business, account, mode, this))->open();
      });
      row->addWidget(button);
    };
    addButton("cash.ownerMoney", MovementMode::owner, LineGlyph::addCircle);
    addButton("cash.move", MovementMode::move, LineGlyph::swap);
    addButton("cash.correct", MovementMode::correct, LineGlyph::edit);
    row->addStretch(1);
    header->addRow(buttons);
  }
  header_->layout()->addWidget(header);
}

// Called with each first page the provider delivers. The lines themselves go to the list model,
// and the returned widget stands in the list's header: a message when there are none, otherwise an
// empty placeholder.
QWidget* CashLedgerScreen::buildStatement(const StatementPage& page) {
  // With lines, the rows under the card show them: the view keeps no height of its own then (its
  // waiting and error pages keep theirs).
  statementView_->collapseContent(!page.lines.empty());
  if (page.lines.empty()) {
    // Lines of an earlier page would otherwise stay in the list under the message that there are
    // none.
    lines_->clear();
    auto* empty = new QLabel(textFor(this, texts::transactions::noTransactions));
    empty->setObjectName(QStringLiteral("cash.empty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(0, 24, 0, 24);
    setStyleRole(empty, "tone", QStringLiteral("muted"));
    return empty;
  }
  // Set before the reload because statementRow takes the currency from this member and not from
  // the line.
  currencyCode_ = page.currencyCode;
  // Every write gives a new first page: the list is read again from it, keeping its place.
  lines_->reload(
      cashStatementPages(container_.read(ledgerRepositoryProvider), business_->id, accountId_),
      statementRows(page));
  // The view expects a widget from its builder even when the rows are drawn elsewhere, so it gets
  // one without height.
  auto* none = new QWidget;
  none->setFixedHeight(0);
  return none;
}

// Turns one line into ready text for painting. Numbers, amounts and codes are isolated as left to
// right so that they keep their order inside a right-to-left sentence.
PaintedRow CashLedgerScreen::statementRow(const StatementLine& line) const {
  PaintedRow row;
  row.key = QStringLiteral("cash.line.") + qs(line.transactionId);
  row.title =
      line.description ? qs(*line.description) : qs(transactionTypeLabel(l10nOf(this), line.type));
  row.subtitle = formatDate(this, line.date) + partSeparator(this) +
                 isolateLtr(qs(line.number.value_or(std::string())));
  // The side of the entry decides the sign, whatever sign the stored figure has. A debit of 250 is
  // passed on as 250 and counts as money in; with no debit, a credit of 40 is passed on as -40.
  const bool in = line.debit.sign() > 0;
  row.amount =
      isolateLtr(formatMovement(this, in ? line.debit.abs() : -line.credit.abs(), currencyCode_));
  row.detail = isolateLtr(plainAmount(this, line.balance) + QLatin1Char(' ') + qs(currencyCode_));
  const QuenvarTheme theme = themeOf(this);
  row.amountColor = theme.scheme.onSurface;
  row.detailColor = theme.scheme.onSurface;
  return row;
}

// Header labels are real widgets and are built anew, while the painted rows only need presenting
// again. The null check covers a language change before the first page is built.
void CashLedgerScreen::retranslate() {
  rebuildHeader();
  if (list_ != nullptr) {
    list_->presentAgain();
  }
}

void CashLedgerScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Another calendar or digit preference draws the rows' dates and amounts again.
  if (!subscribed_ && DisplayPrefs::of(this) != nullptr) {
    subscribed_ = true;
    DisplayPrefs::subscribe(this, [this] { retranslate(); });
  }
}

void CashLedgerScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange) {
    retranslate();
  }
  QWidget::changeEvent(event);
}

// ---- CashMovementDialog ------------------------------------------------------------------------

CashMovementDialog::CashMovementDialog(StateContainer& container, BusinessSummary business,
                                       CashAccountInfo account, MovementMode mode, QWidget* context)
    : DialogFrame(textFor(context, titleOf(mode)) + partSeparator(context) + qs(account.name), 420,
                  context),
      container_(container),
      business_(std::move(business)),
      account_(std::move(account)),
      mode_(mode),
      foreign_(!business_.baseCurrencyCode.empty() &&
               account_.currencyCode != business_.baseCurrencyCode),
      clientRequestId_(uuid::v4()) {
  setObjectName(QStringLiteral("movement"));
  date_ = new DateField(today(container_), texts::ledgerShare::date);
  column()->addWidget(date_);
  // Called from inside each case so that the amount lands at the right place in the column for
  // that mode. The signal is connected in all modes, but followAmount acts only where a difference
  // line exists.
  const auto amountField = [&](const Text& label) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("movement.amount"));
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setPlaceholderText(qs(account_.currencyCode));
    amount_ = new LedgerField(label, edit);
    column()->addWidget(amount_);
    connect(edit, &QLineEdit::textChanged, this, [this] { followAmount(); });
  };
  switch (mode_) {
    case MovementMode::owner: {
      auto* choice = new QWidget;
      auto* row = new QHBoxLayout(choice);
      row->setContentsMargins(0, 0, 0, 0);
      direction_ = new QButtonGroup(this);
      // The ids follow the order of the labels: 0 adds money and 1 takes it out. save reads the
      // direction from the id, so reordering the labels would reverse it.
      int id = 0;
      for (const Text* label : {&cashTexts::addMoney, &cashTexts::takeOut}) {
        auto* button = new QPushButton(textFor(context, *label));
        button->setCheckable(true);
        button->setAutoDefault(false);
        setStyleRole(button, "variant", QStringLiteral("outlined"));
        direction_->addButton(button, id++);
        row->addWidget(button, 1);
      }
      direction_->button(0)->setChecked(true);
      column()->addWidget(choice);
      amountField(texts::linkedParty::amount);
      auto* note = new QLabel(textFor(context, cashTexts::ownerNote));
      note->setWordWrap(true);
      setStyleRole(note, "textStyle", QStringLiteral("bodySmall"));
      column()->addWidget(note);
      break;
    }
    case MovementMode::move: {
      auto* combo = new QComboBox;
      combo->setObjectName(QStringLiteral("move.to"));
      target_ = new LedgerField(cashTexts::moveTo, combo);
      column()->addWidget(target_);
      noTarget_ =
          new QLabel(textFor(context, cashTexts::noTarget, {{"code", account_.currencyCode}}));
      noTarget_->setObjectName(QStringLiteral("move.none"));
      noTarget_->setWordWrap(true);
      column()->addWidget(noTarget_);
      amountField(texts::linkedParty::amount);
      break;
    }
    case MovementMode::correct: {
      auto* inApp = new QLabel(
          textFor(context, cashTexts::balanceInApp,
                  {{"amount",
                    isolateLtr(formatMoney(context, account_.balance, account_.currencyCode, true))
                        .toStdString()}}));
      inApp->setObjectName(QStringLiteral("correct.inApp"));
      column()->addWidget(inApp);
      amountField(cashTexts::counted);
      difference_ = new QLabel;
      difference_->setObjectName(QStringLiteral("correct.difference"));
      setStyleRole(difference_, "textStyle", QStringLiteral("bodySmall"));
      column()->addWidget(difference_);
      auto* heading = new QLabel(textFor(context, cashTexts::reason));
      setStyleRole(heading, "textStyle", QStringLiteral("titleSmall"));
      column()->addWidget(heading);
      reason_ = new QButtonGroup(this);
      const auto addReason = [&](const char* key, const Text& title, const Text& subtitle, int id) {
        auto* radio = new QRadioButton(textFor(context, title));
        radio->setObjectName(QString::fromLatin1(key));
        reason_->addButton(radio, id);
        column()->addWidget(radio);
        auto* note = new QLabel(textFor(context, subtitle));
        note->setWordWrap(true);
        note->setContentsMargins(24, 0, 0, 0);
        setStyleRole(note, "textStyle", QStringLiteral("bodySmall"));
        column()->addWidget(note);
      };
      // save maps id 0 to the opening balance and everything else to a count difference. The
      // second reason is preselected, so one is always chosen.
      addReason("correct.reasonOpening", cashTexts::reasonOpening, cashTexts::reasonOpeningNote, 0);
      addReason("correct.reasonCount", cashTexts::reasonCount, cashTexts::reasonCountNote, 1);
      reason_->button(1)->setChecked(true);
      break;
    }
  }
  if (foreign_) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("movement.rate"));
    edit->setLayoutDirection(Qt::LeftToRight);
    rate_ = new LedgerField(cashTexts::rate, edit);
    column()->addWidget(rate_);
    auto* line = new QLabel(rateQuestion(this, account_.currencyCode, business_.baseCurrencyCode));
    setStyleRole(line, "textStyle", QStringLiteral("bodySmall"));
    column()->addWidget(line);
  }
  auto* noteEdit = new QLineEdit;
  noteEdit->setObjectName(QStringLiteral("movement.note"));
  note_ = new LedgerField(
      mode_ == MovementMode::correct ? cashTexts::noteRequired : cashTexts::descriptionOptional,
      noteEdit);
  column()->addWidget(note_);

  // The last argument hands the save button back through save_. This must happen before the
  // accounts are followed below, since followCandidates shows or hides that button.
  busy_ = addSaveButtons(
      this, QStringLiteral("movement.save"),
      [this] { startDetached(ledgerLog(), "save in cash ledger screen", save()); }, &save_);
  setFirstFocus(amount_ != nullptr ? amount_->input() : noteEdit);
  // Fills the difference line before anything is typed; the text signal alone would leave it blank
  // until the first key.
  followAmount();
  if (mode_ == MovementMode::move) {
    accounts_ = container_.listen(
        cashAccountsProvider(business_.id),
        [this](const AsyncValue<std::vector<CashAccountInfo>>&) { followCandidates(); },
        ListenOptions{.fireImmediately = true, .onError = {}});
  }
  if (foreign_) {
    startDetached(ledgerLog(), "lookUpRate in cash ledger screen", lookUpRate());
  }
}

// Refills the target list whenever the accounts change and keeps the chosen account if it still
// qualifies. For a USD account, another active USD account is offered, but an inactive one, one in
// EUR and the account itself are not.
void CashMovementDialog::followCandidates() {
  auto* combo = static_cast<QComboBox*>(target_->input());
  const QString chosen = combo->currentData().toString();
  const auto value = container_.read(cashAccountsProvider(business_.id));
  // Clearing and refilling pass through states the user never chose, so the combo stays silent
  // until the final choice is set.
  combo->blockSignals(true);
  combo->clear();
  if (value.hasValue()) {
    for (const CashAccountInfo& other : *value.value()) {
      if (!other.isActive || other.id == account_.id ||
          other.currencyCode != account_.currencyCode) {
        continue;
      }
      combo->addItem(qs(other.name + " (" + other.currencyCode + ")"), qs(other.id));
    }
  }
  // A target that dropped out gives way to the first candidate.
  const int index = combo->findData(chosen);
  // On the first fill nothing was chosen, the search gives -1 and the first candidate is taken.
  // With no candidates the index stays -1, which leaves an empty target id.
  combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
  combo->blockSignals(false);
  const bool any = combo->count() > 0;
  target_->setVisible(any);
  amount_->setVisible(any);
  noTarget_->setVisible(!any);
  save_->setVisible(any);
  adjustSize();
}

void CashMovementDialog::followAmount() {
  if (difference_ == nullptr) return;
  const Decimal difference = cashDifference(amount_->text(), account_.balance);
  difference_->setText(
      difference.isZero()
          ? textFor(this, cashTexts::alreadyCorrect)
          : textFor(
                this, cashTexts::difference,
                {{"amount", isolateLtr(formatMoney(this, difference, account_.currencyCode, true))
                                .toStdString()}}));
}

// Runs beside the open dialog, which may be closed before the read ends. The shared pointer keeps
// the database alive during the wait, and self tells afterwards whether the fields still exist.
QCoro::Task<void> CashMovementDialog::lookUpRate() {
  QPointer<CashMovementDialog> self(this);
  std::shared_ptr<AppDatabase> db = container_.read(databaseProvider);
  if (!db) co_return;
  LastRateStore store(*db);
  std::optional<Decimal> rate;
  try {
    auto reading = store.read(business_.id, account_.currencyCode);
    rate = co_await std::move(reading);
  } catch (const std::exception&) {
    co_return;  // no rate offered
  }
  if (!self || !rate) co_return;
  auto* edit = static_cast<QLineEdit*>(rate_->input());
  // A rate typed while the read was running wins over the remembered one.
  if (edit->text().isEmpty()) edit->setText(displayDigits(self, qs(rate->toString())));
}

// Checks every field, plans the movement and posts it. Members are used freely up to the wait at
// the end; after it the dialog may be gone and only self may be asked.
QCoro::Task<void> CashMovementDialog::save() {
  if (busy_->busy()) co_return;
  const AppLocalizations& l10n = l10nOf(this);
  const Validators validators(languageOf(this));
  bool valid = true;
  // In move mode without a candidate the amount is hidden, and an error on a field nobody can see
  // would explain nothing. The target's own check covers that state.
  if (amount_ != nullptr && amount_->isVisible()) {
    std::optional<std::string> problem;
    if (mode_ == MovementMode::correct) {
      const std::optional<Decimal> counted = DecimalFormat::parseInput(amount_->text());
      // A counted balance of 0 is a real result, an empty cash box, so only unreadable and
      // negative input is refused here. The other modes use the general amount check.
      if (!counted || counted->isNegative())
        problem = quenvar::tr(l10n, texts::ledger::amountAboveZero);
    } else {
      problem = amountValidator(l10n)(amount_->text());
    }
    // The field's call stands before "&& valid" so that it runs even after an earlier failure. The
    // other way round, the first error would keep later fields from showing or clearing theirs.
    valid = !amount_->setError(problem) && valid;
  }
  if (target_ != nullptr) {
    valid =
        !target_->setError(validators.required(
            static_cast<QComboBox*>(target_->input())->currentData().toString().toStdString())) &&
        valid;
  }
  if (rate_ != nullptr) {
    valid = !rate_->setError(amountValidator(l10n, {.optional = true})(rate_->text())) && valid;
  }
  if (mode_ == MovementMode::correct) {
    // A note of spaces alone counts as blank. The trimming serves this check only; the text is
    // passed on as typed.
    const bool blank = QString::fromStdString(note_->text()).trimmed().isEmpty();
    valid = !note_->setError(blank ? std::optional(quenvar::tr(l10n, cashTexts::writeNote))
                                   : std::nullopt) &&
            valid;
  }
  if (!valid) co_return;

  CashMovementEntries entries;
  entries.mode = mode_;
  entries.clientRequestId = clientRequestId_;
  entries.date = date_->date();
  entries.amountText = amount_ != nullptr ? amount_->text() : std::string();
  entries.noteText = note_->text();
  entries.rateText = rate_ != nullptr ? rate_->text() : std::string();
  entries.foreign = foreign_;
  // Modes without a direction choice pass true here, as direction_ is null for them.
  entries.addMoney = direction_ == nullptr || direction_->checkedId() == 0;
  if (target_ != nullptr) {
    const QString id = static_cast<QComboBox*>(target_->input())->currentData().toString();
    if (!id.isEmpty()) entries.targetId = id.toStdString();
  }
  entries.reason =
      reason_ != nullptr && reason_->checkedId() == 0 ? "OpeningBalance" : "CountDifference";
  const std::optional<CashMovement> movement = planCashMovement(account_, entries);
  // No movement means there is nothing to post. The dialog stays open so that the amount can still
  // be changed.
  if (!movement) {
    showMessage(this, textFor(this, cashTexts::alreadyCorrect));
    co_return;
  }
  StateContainer* container = &container_;
  const std::string businessId = business_.id;
  const std::string currency = account_.currencyCode;
  const CashMovement posted = *movement;
  QPointer<CashMovementDialog> self(this);
  // The lambda only starts postMovement, which copies the arguments into its own frame, so the
  // posting does not depend on the dialog or on the lambda's captures staying alive.
  auto running = busy_->run(
      [container, businessId, currency, posted]() -> QCoro::Task<void> {
        return postMovement(container, businessId, currency, posted);
      },
      textFor(this, texts::linkedParty::savedAndPosted));
  const bool saved = co_await std::move(running);
  // After a failure the dialog stays open with the entries and the same request id, ready for
  // another try.
  if (saved && self) accept();
}

}  // namespace quenvar
