/*
 * Lists the cash and bank accounts of the selected business and creates or edits them in two
 * dialogs. The page follows the accounts provider and refills one list with each value. A dialog
 * checks its fields, packs them into a plain value and passes that through its busy binding to
 * createAccount or updateAccount, which end by invalidating the ledger data so that its views read
 * again. Those two coroutines take the container and copies, not the dialog, because it may be
 * gone before the request ends. For the same reason dialog code that resumes after a co_await
 * checks a QPointer before it touches a member.
 */
#include "ledger/screens/cash/cash_accounts_screen.h"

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
#include "ledger/screens/entry_forms/ledger_field.h"
#include "ledger/screens/ledger_widgets.h"
#include "localization/texts/administration_texts.h"
#include "localization/texts/currency_texts.h"
#include "localization/texts/ledger_books_texts.h"
#include "localization/texts/ledger_texts.h"
#include "platform/detached_task.h"
#include "services/shared_providers.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/lists/card_list.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/text/wrapped_label.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/own_look.h"
#include "ui/theme/quenvar_theme.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quenvar {

namespace {

namespace cashTexts = texts::cashAccounts;

// Only tells blank from given: text with content comes back untrimmed, so " 12 " stays as it is
// while "  " gives none.
std::optional<std::string> blankToNone(const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  return text;
}

// Creates the account first and stores the rate only once that has succeeded, so a refused account
// leaves no last rate behind. The strings and records come by value because the coroutine's frame
// has to keep them across its suspensions.
QCoro::Task<void> createAccount(StateContainer* container, std::string businessId,
                                NewCashAccountBodyArgs account, std::optional<Decimal> rate) {
  std::shared_ptr<LedgerApi> ledger = container->read(ledgerRepositoryProvider);
  auto creating = ledger->createCashAccount(businessId, account);
  co_await std::move(creating);
  if (rate) {
    // Kept in the frame next to the store, which is built on a plain reference to the database:
    // the database has to live until the write ends.
    std::shared_ptr<AppDatabase> db = container->read(databaseProvider);
    LastRateStore store(*db);
    auto writing = store.write(businessId, account.currencyCode, *rate);
    co_await std::move(writing);
  }
  invalidateLedger(*container, businessId);
}

// An exception from the request leaves at the co_await, so the ledger is invalidated only after a
// successful update.
QCoro::Task<void> updateAccount(StateContainer* container, std::string businessId,
                                CashAccountUpdate update) {
  std::shared_ptr<LedgerApi> ledger = container->read(ledgerRepositoryProvider);
  auto updating = ledger->updateCashAccount(businessId, update);
  co_await std::move(updating);
  invalidateLedger(*container, businessId);
}

// Left to right even in a right-to-left language, so that digits, sign and separators keep their
// order while typed. The hint is a request to an on-screen keyboard, not a filter, so save() still
// has to validate the text.
QLineEdit* numberEdit() {
  auto* edit = new QLineEdit;
  edit->setLayoutDirection(Qt::LeftToRight);
  edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  return edit;
}

}  // namespace

// ---- CashAccountsScreen ------------------------------------------------------------------------

CashAccountsScreen::CashAccountsScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  setObjectName(QStringLiteral("cashAccounts"));
  // Plain boxes, here and below (the view of the list, a row's box of amounts, a row's icon): no
  // rule of the style sheet is theirs, they take the app style alone (own_look.h).
  keepOwnLook(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The view gets `this` as its parent at once, because buildPage() looks it up among the direct
  // children.
  auto* businessView = new SelectedBusinessView(
      container_, [this](const BusinessSummary& business) { return buildPage(business); }, this);
  keepOwnLook(businessView);
  layout->addWidget(businessView);
}

// Makes the list, the view around it and the page, and starts following the accounts as its last
// step. The callbacks hold copies of the business or its id, since they run after this call, when
// the reference may no longer hold.
QWidget* CashAccountsScreen::buildPage(const BusinessSummary& business) {
  StateContainer* container = &container_;
  const std::string id = business.id;
  // One list, inside the view from the start and filled in place with every value: its rows take
  // the style once, as they join it, rather than again with the whole list when a list made apart
  // is put into the view.
  auto* list = new CardList;
  auto* view = new AsyncView<std::vector<CashAccountInfo>>(
      list,
      [this, list, business](const std::vector<CashAccountInfo>& accounts) {
        fillList(list, business, accounts);
      },
      [container, id] { container->invalidate(cashAccountsProvider(id)); });
  keepOwnLook(view);
  // Stays null without the permission, and the page is then made with no floating button.
  QPushButton* fab = nullptr;
  if (BusinessPermissions::can(business, "accounts.manage")) {
    fab = new QPushButton(textFor(this, cashTexts::newAccount));
    fab->setObjectName(QStringLiteral("cash.new"));
    fab->setIcon(lineIcon(LineGlyph::add, themeOf(this).scheme.onPrimary));
    connect(fab, &QPushButton::clicked, this,
            [this, container, id] { (new NewCashAccountDialog(*container, id, this))->open(); });
  }
  // The page is made inside the business view that shows it (its parent already, while it is being
  // made), and follows the accounts only then: accounts read already fill the list at once, inside
  // the page, not in a page that is put there afterwards.
  auto* host = findChild<SelectedBusinessView*>(QString(), Qt::FindDirectChildrenOnly);
  auto* page =
      new PageFrame(cashTexts::title, view,
                    {.floatingActionButton = fab, .actions = {}, .router = &router_}, host);
  view->follow(container_, cashAccountsProvider(id));
  return page;
}

// Runs for every new value of the accounts, so it starts by emptying the list. The hint is added
// before the rows to stand above them.
void CashAccountsScreen::fillList(CardList* list, const BusinessSummary& business,
                                  const std::vector<CashAccountInfo>& accounts) {
  list->clear();
  if (BusinessPermissions::can(business, "accounts.manage")) {
    // Measured once at a width, not shaped again for each of the layouts' questions.
    auto* hint = new WrappedLabel(textFor(this, cashTexts::hint));
    hint->setObjectName(QStringLiteral("cash.hint"));
    hint->setWordWrap(true);
    setStyleRole(hint, "textStyle", QStringLiteral("bodySmall"));
    list->add(hint);
  }
  const QuenvarTheme theme = themeOf(this);
  for (const CashAccountInfo& account : accounts) {
    auto* row = new ListTile;
    row->setObjectName(QStringLiteral("cash.") + qs(account.name));
    auto* icon = new QLabel;
    keepOwnLook(icon);
    icon->setPixmap((account.isBank ? lineIcon(LineGlyph::badge, theme.scheme.primary)
                                    : lineIcon(LineGlyph::pointOfSale, theme.scheme.primary, 24))
                        .pixmap(24, 24));
    row->setLeading(icon);
    row->title()->setText(qs(account.name));
    // Collected as a list and joined at the end, so an absent part leaves no stray separator: an
    // active cash box without a bank name shows its code alone.
    QStringList facts{isolateLtr(displayDigits(this, qs(account.ledgerAccountCode)))};
    if (account.bankName && !account.bankName->empty()) facts << qs(*account.bankName);
    if (!account.isActive) facts << textFor(this, texts::administration::inactive);
    row->setSubtitle(facts.join(partSeparator(this)));
    auto* amounts = new QWidget;
    keepOwnLook(amounts);
    auto* column = new QVBoxLayout(amounts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Signed: an overdraft the low-balance warning allowed must not read as money at hand.
    auto* balance = new MoneyText(account.balance, account.currencyCode, {.isSigned = true});
    balance->setObjectName(QStringLiteral("cash.balance"));
    column->addWidget(balance, 0, Qt::AlignTrailing);
    // A EUR account in a USD business shows both amounts; a USD account there would only repeat
    // itself.
    if (account.currencyCode != business.baseCurrencyCode) {
      auto* base = new QLabel(
          isolateLtr(formatMoney(this, account.baseBalance, business.baseCurrencyCode, true)));
      setStyleRole(base, "textStyle", QStringLiteral("bodySmall"));
      column->addWidget(base, 0, Qt::AlignTrailing);
    }
    row->addTrailing(amounts);
    row->setClickable(true);
    // Built here and copied into the handler: `account` belongs to the caller's vector, and the
    // click comes after this call.
    const QString target = QStringLiteral("/settings/cash-accounts/") + routeSegment(account.id);
    connect(row, &ListTile::activated, this, [this, target] { router_.go(target); });
    list->add(row);
  }
}

// ---- NewCashAccountDialog ----------------------------------------------------------------------

NewCashAccountDialog::NewCashAccountDialog(StateContainer& container, std::string businessId,
                                           QWidget* context)
    : DialogFrame(textFor(context, cashTexts::newAccount), 400, context),
      container_(container),
      businessId_(std::move(businessId)) {
  // The order below matters: follow() and fillCurrencies() touch the fields of both kinds, so
  // signals are connected and the currencies listened to only when every field exists.
  setObjectName(QStringLiteral("cashNew"));
  auto* kindRow = new QWidget;
  auto* kindLayout = new QHBoxLayout(kindRow);
  kindLayout->setContentsMargins(0, 0, 0, 0);
  kind_ = new QButtonGroup(this);
  // The id is the kind itself: 0 for a cash box, 1 for a bank account. follow() and save() compare
  // checkedId() with 1, so the numbers must stay in step with them.
  const auto addKind = [&](const Text& label, int id) {
    auto* button = new QPushButton(textFor(context, label));
    button->setObjectName(id == 0 ? QStringLiteral("cash.kindCash")
                                  : QStringLiteral("cash.kindBank"));
    button->setCheckable(true);
    // Push buttons in a QDialog are auto-default, so Enter in a field could otherwise press a kind
    // button.
    button->setAutoDefault(false);
    setStyleRole(button, "variant", QStringLiteral("outlined"));
    kind_->addButton(button, id);
    kindLayout->addWidget(button, 1);
  };
  addKind(cashTexts::cashBox, 0);
  addKind(cashTexts::bankAccount, 1);
  // With one kind checked from the start in an exclusive group, checkedId() does not return -1,
  // its answer for no choice.
  kind_->button(0)->setChecked(true);
  column()->addWidget(kindRow);

  // Inputs are named before their field wraps them: the field names its error line after them.
  const auto named = [](QWidget* input, const char* key) {
    input->setObjectName(QLatin1String(key));
    return input;
  };
  name_ = new LedgerField(cashTexts::name, named(new QLineEdit, "cash.name"));
  currency_ = new LedgerField(cashTexts::currency, named(new QComboBox, "cash.currency"));
  auto* bank = new QLineEdit;
  bankName_ = new LedgerField(cashTexts::bankName, bank);
  auto* number = new QLineEdit;
  number->setLayoutDirection(Qt::LeftToRight);
  number_ = new LedgerField(cashTexts::accountNumber, number);
  opening_ = new LedgerField(cashTexts::opening, named(numberEdit(), "cash.opening"));
  rate_ = new LedgerField(cashTexts::rate, named(numberEdit(), "cash.rate"));
  rateLine_ = new QLabel;
  setStyleRole(rateLine_, "textStyle", QStringLiteral("bodySmall"));
  for (QWidget* field : {static_cast<QWidget*>(name_), static_cast<QWidget*>(currency_),
                         static_cast<QWidget*>(bankName_), static_cast<QWidget*>(number_),
                         static_cast<QWidget*>(opening_), static_cast<QWidget*>(rate_),
                         static_cast<QWidget*>(rateLine_)}) {
    column()->addWidget(field);
  }
  // The click only starts the task and returns. save() reads `busy_` first, which is set by the
  // time a click can arrive.
  busy_ = addSaveButtons(this, QStringLiteral("cash.save"), [this] {
    startDetached(ledgerLog(), "save in cash accounts screen", save());
  });
  // idClicked reports the user's clicks, not the setChecked above; the first follow() comes
  // through fillCurrencies().
  connect(kind_, &QButtonGroup::idClicked, this, [this] { follow(); });
  connect(static_cast<QComboBox*>(currency_->input()), &QComboBox::currentIndexChanged, this,
          [this] { follow(); });
  connect(static_cast<QLineEdit*>(opening_->input()), &QLineEdit::textChanged, this,
          [this] { follow(); });
  setFirstFocus(name_->input());
  // fireImmediately calls fillCurrencies() during this call, so this stays the last step of the
  // constructor.
  currencies_ = container_.listen(
      businessCurrenciesProvider(businessId_),
      [this](const AsyncValue<std::vector<BusinessCurrencyInfo>>&) { fillCurrencies(); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

// Refills the box from the provider's present value and keeps the user's choice by its code. While
// the currencies are loading or have failed, the box is empty and no base currency is known, so
// follow() asks for no rate.
void NewCashAccountDialog::fillCurrencies() {
  auto* combo = static_cast<QComboBox*>(currency_->input());
  const QString chosen = combo->currentData().toString();
  const auto value = container_.read(businessCurrenciesProvider(businessId_));
  // Clearing and adding would move the current index and call follow() on a half-filled box; the
  // single call at the end replaces those.
  combo->blockSignals(true);
  combo->clear();
  base_.reset();
  if (value.hasValue() && !value.hasError()) {
    for (const BusinessCurrencyInfo& currency : *value.value()) {
      // Skipped before the base check, so `base_` can only name a currency that is in the box.
      // Should several be marked as base, the first one counts.
      if (!currency.isActive) continue;
      if (currency.isBase && !base_) base_ = currency.code;
      combo->addItem(qs(currency.code + " — " +
                        texts::currencies::shownName(l10nOf(this), currency.code, currency.name)),
                     qs(currency.code));
    }
  }
  // findData gives -1 for a choice that is no longer offered, which max turns into 0, the first
  // entry. With USD and EUR listed and EUR chosen the index is 1; an empty box gets -1, no
  // selection.
  const int index = chosen.isEmpty() ? 0 : combo->findData(chosen);
  combo->setCurrentIndex(combo->count() == 0 ? -1 : std::max(index, 0));
  combo->blockSignals(false);
  follow();
}

// Brings visible fields, placeholder and rate question in line with the current inputs. It works
// everything out anew and remembers only the currency last looked up, so it can run after any
// change.
void NewCashAccountDialog::follow() {
  const bool isBank = kind_->checkedId() == 1;
  bankName_->setVisible(isBank);
  number_->setVisible(isBank);
  const std::string code =
      static_cast<QComboBox*>(currency_->input())->currentData().toString().toStdString();
  // Without a known base currency nothing counts as foreign. The test also guards both uses of
  // *base_, here and in the rate question.
  const bool foreign = !code.empty() && base_ && *base_ != code;
  static_cast<QLineEdit*>(opening_->input())->setPlaceholderText(qs(code));
  // With USD as base, EUR and an opening balance of 100 show the rate; EUR with a blank opening
  // balance, or USD, hides it.
  const bool showRate = foreign && blankToNone(opening_->text()).has_value();
  rate_->setVisible(showRate);
  rateLine_->setVisible(showRate);
  if (foreign) {
    rateLine_->setText(rateQuestion(this, code, *base_));
    // follow() runs at every keystroke in the opening balance, so the currency is remembered to
    // keep that from starting a lookup each time. It is set before the task starts because
    // lookUpRate() compares with it.
    if (rateCurrency_ != code) {
      rateCurrency_ = code;
      startDetached(ledgerLog(), "lookUpRate in cash accounts screen", lookUpRate(code));
    }
  }
  adjustSize();
}

// Offers the stored last rate as a text the user can change. Every early return leaves the field
// as it is, so a rate can still be typed by hand.
QCoro::Task<void> NewCashAccountDialog::lookUpRate(std::string currency) {
  QPointer<NewCashAccountDialog> self(this);
  std::shared_ptr<AppDatabase> db = container_.read(databaseProvider);
  if (!db) co_return;
  LastRateStore store(*db);
  std::optional<Decimal> rate;
  try {
    auto reading = store.read(businessId_, currency);
    rate = co_await std::move(reading);
  } catch (const std::exception&) {
    co_return;  // a rate that cannot be read is simply not offered
  }
  // `self` is tested first because rateCurrency_ is a member of the dialog. The comparison drops a
  // late answer: when EUR gave way to GBP during the read, the EUR rate is not filled in.
  if (!self || !rate || rateCurrency_ != currency) co_return;
  auto* edit = static_cast<QLineEdit*>(rate_->input());
  // Checked after the read, so a rate typed while it ran is kept.
  if (edit->text().isEmpty()) edit->setText(displayDigits(self, qs(rate->toString())));
}

QCoro::Task<void> NewCashAccountDialog::save() {
  // A second call while the action runs ends here, so the same account is not sent twice.
  if (busy_->busy()) co_return;
  const AppLocalizations& l10n = l10nOf(this);
  const Validators validators(languageOf(this));
  // setError() tells whether the field now shows an error, so `valid` is its negation. The later
  // checks stand to the left of `&& valid`: the other way round, short-circuiting would skip them
  // after the first failure, and the user would see one error at a time.
  bool valid = !name_->setError(validators.required(name_->text()));
  const std::string code =
      static_cast<QComboBox*>(currency_->input())->currentData().toString().toStdString();
  valid = !currency_->setError(validators.required(code)) && valid;
  valid = !opening_->setError(amountValidator(
              l10n, {.optional = true, .latinDigits = DisplayPrefs::optionsOf(this).latinDigits})(
              opening_->text())) &&
          valid;
  if (rate_->isVisible()) {
    valid = !rate_->setError(amountValidator(
                l10n, {.optional = true, .latinDigits = DisplayPrefs::optionsOf(this).latinDigits})(
                rate_->text())) &&
            valid;
  }
  if (!valid) co_return;
  NewCashAccountBodyArgs account;
  account.name = name_->text();
  account.isBank = kind_->checkedId() == 1;
  account.currencyCode = code;
  account.bankName = bankName_->text();
  account.reference = number_->text();
  // A blank opening balance is sent as none, not as zero.
  account.openingBalance =
      blankToNone(opening_->text()) ? DecimalFormat::parseInput(opening_->text()) : std::nullopt;
  const std::optional<Decimal> rate = DecimalFormat::parseInput(rate_->text());
  account.openingExchangeRate = rate;
  // Locals, not members: the action must not reach through `this` after the dialog is gone.
  StateContainer* container = &container_;
  const std::string businessId = businessId_;
  QPointer<NewCashAccountDialog> self(this);
  // The lambda is no coroutine itself. It passes its captures by value to createAccount(), whose
  // frame then owns them, so the running task does not depend on how long the lambda lives.
  auto running = busy_->run(
      [container, businessId, account, rate]() -> QCoro::Task<void> {
        return createAccount(container, businessId, account, rate);
      },
      textFor(this, texts::parties::changesSaved));
  const bool saved = co_await std::move(running);
  // The dialog may have been destroyed during the wait, and accept() goes through `this`, hence
  // the test of `self`.
  if (saved && self) accept();
}

// ---- EditCashAccountDialog ---------------------------------------------------------------------

EditCashAccountDialog::EditCashAccountDialog(StateContainer& container, std::string businessId,
                                             CashAccountInfo account, QWidget* context)
    : DialogFrame(textFor(context, cashTexts::editAccount), 400, context),
      container_(container),
      businessId_(std::move(businessId)),
      account_(std::move(account)) {
  setObjectName(QStringLiteral("cashEdit"));
  auto* nameEdit = new QLineEdit(qs(account_.name));
  nameEdit->setObjectName(QStringLiteral("cashEdit.name"));
  name_ = new LedgerField(cashTexts::name, nameEdit);
  column()->addWidget(name_);
  // For a cash box both pointers stay null, so save() has to test them before reading.
  if (account_.isBank) {
    bankName_ =
        new LedgerField(cashTexts::bankName, new QLineEdit(qs(account_.bankName.value_or(""))));
    auto* number = new QLineEdit(qs(account_.bankAccountReference.value_or("")));
    number->setLayoutDirection(Qt::LeftToRight);
    number_ = new LedgerField(cashTexts::accountNumber, number);
    column()->addWidget(bankName_);
    column()->addWidget(number_);
  }
  active_ = new QCheckBox(textFor(context, cashTexts::inUse));
  active_->setObjectName(QStringLiteral("cashEdit.active"));
  active_->setChecked(account_.isActive);
  column()->addWidget(active_);
  auto* note =
      new QLabel(textFor(context, cashTexts::currencyNote, {{"code", account_.currencyCode}}));
  note->setWordWrap(true);
  setStyleRole(note, "textStyle", QStringLiteral("bodySmall"));
  column()->addWidget(note);
  busy_ = addSaveButtons(this, QStringLiteral("cashEdit.save"), [this] {
    startDetached(ledgerLog(), "save in cash accounts screen", save());
  });
  setFirstFocus(nameEdit);
}

// Same course as in the create dialog: guard, validate, copy the inputs, run, then close if the
// dialog still exists. The name is the only field checked, so its error ends the call at once.
QCoro::Task<void> EditCashAccountDialog::save() {
  if (busy_->busy()) co_return;
  const Validators validators(languageOf(this));
  if (name_->setError(validators.required(name_->text()))) co_return;
  CashAccountUpdate update;
  update.account = account_;
  update.name = name_->text();
  // A cash box has no bank fields to read, so its stored values go back unchanged. For a bank
  // account an emptied field is sent as an empty text, not as none.
  update.bankName = bankName_ != nullptr ? std::optional(bankName_->text()) : account_.bankName;
  update.reference =
      number_ != nullptr ? std::optional(number_->text()) : account_.bankAccountReference;
  update.isActive = active_->isChecked();
  StateContainer* container = &container_;
  const std::string businessId = businessId_;
  QPointer<EditCashAccountDialog> self(this);
  // The update was filled from the widgets before this point, so the action needs nothing from the
  // dialog while it runs.
  auto running = busy_->run(
      [container, businessId, update]() -> QCoro::Task<void> {
        return updateAccount(container, businessId, update);
      },
      textFor(this, texts::parties::changesSaved));
  const bool saved = co_await std::move(running);
  if (saved && self) accept();
}

}  // namespace quenvar
