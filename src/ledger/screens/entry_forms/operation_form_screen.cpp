/*
 * Shows and saves the form for one operation: income, expense, a sale to a customer or a purchase
 * on credit. Subscriptions opened for the selected business bring the categories, cash accounts
 * and party, and refresh() then recomputes the choices, texts and visible fields from the stored
 * state, as it does after choices that change which fields apply. A save pressed while a read is
 * still open is held, and each finished read tells heldSave_ so. save() validates, copies what it
 * needs into a request and hands that to recordAndFinish, which does not touch the form and so can
 * outlive it.
 */
#include "ledger/screens/entry_forms/operation_form_screen.h"

#include "accounts/account_providers.h"
#include "books/corrections.h"
#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "core/describe_error.h"
#include "core/log_categories.h"
#include "core/validators.h"
#include "database/app_database.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_display.h"
#include "ledger/local/last_rate_store.h"
#include "ledger/screens/entry_forms/entry_form_parts.h"
#include "ledger/screens/entry_forms/ledger_field.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/parties_screen.h"
#include "ledger/screens/entry_forms/quick_entry.h"
#include "localization/texts/ledger_forms_texts.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "platform/uuid.h"
#include "services/shared_providers.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/forms/form_field.h"
#include "ui/forms/show_message.h"
#include "ui/lists/card_list.h"
#include "ui/lists/list_rows.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/text/wrapped_label.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>

namespace quenvar {

namespace {

namespace o = texts::operationForm;

// The order here is also the order of the chips: refresh() and retranslate() pair chips_[i] with
// kSaleKinds[i], so the row must be built by walking this array.
constexpr std::array<std::string_view, 4> kSaleKinds{sale_kind::goods, sale_kind::service,
                                                     sale_kind::transfer, sale_kind::cash};

bool nameIn(const std::string& name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Made without text, since retranslate() sets it and sets it again when the language changes.
QLabel* heading(QWidget* parent) {
  auto* label = new QLabel(parent);
  setStyleRole(label, "textStyle", QStringLiteral("titleSmall"));
  return label;
}

// A word-wrapped line under a field, asked its height at many widths while the form is laid out.
QLabel* smallLine(const char* key, QWidget* form) {
  auto* label = new WrappedLabel(QString(), form);
  label->setObjectName(QString::fromLatin1(key));
  setStyleRole(label, "textStyle", QStringLiteral("bodySmall"));
  return label;
}

// What one save sends and what it needs afterwards; nothing here points into the form.
struct OperationSave {
  // A raw pointer, like l10n below, while the ledger and the database are shared: the container
  // and the localizations must outlive a save that goes on after its form is gone.
  StateContainer* container = nullptr;
  std::shared_ptr<LedgerApi> ledger;
  std::shared_ptr<AppDatabase> database;
  const AppLocalizations* l10n = nullptr;
  std::string businessId;
  OperationKind kind = OperationKind::income;
  OperationBodyArgs body;
  // Set by save() for a foreign currency only; without it a rate is not remembered, as there would
  // be no currency to file it under.
  std::optional<std::string> rateCurrency;
  std::optional<TransactionSummary> corrected;
};

// Shared between save() and recordAndFinish, because the running task yields no more than success
// or failure to the form. details stays empty when recording fails.
struct OperationSaved {
  std::optional<TransactionDetails> details;
  std::optional<std::string> correctionWarning;
};

// Records the operation, refreshes the ledger views, remembers a typed rate and cancels a
// corrected entry: all of it whether or not the form is still there.
QCoro::Task<void> recordAndFinish(OperationSave save, std::shared_ptr<OperationSaved> out) {
  // Both parameters are taken by value, so they live in the coroutine's own frame across every
  // suspension. If recording throws, nothing below runs: the views are not refreshed and the entry
  // being corrected is left as it was.
  QCoro::Task<TransactionDetails> recording =
      save.ledger->recordOperation(save.businessId, save.kind, save.body);
  out->details = co_await std::move(recording);
  invalidateLedger(*save.container, save.businessId);
  // A rate left blank is not stored. A rate of 70 typed for a USD account, for example, is written
  // under this business and USD, and readRate() offers it the next time that currency comes up.
  if (save.body.exchangeRate && save.rateCurrency && save.database) {
    LastRateStore rates(*save.database);
    QCoro::Task<void> writing =
        rates.write(save.businessId, *save.rateCurrency, *save.body.exchangeRate);
    co_await std::move(writing);
  }
  // The old entry is finished off after its replacement exists. In the other order a failed
  // recording would leave the books with neither of them.
  if (save.corrected) {
    QCoro::Task<std::optional<std::string>> finishing =
        finishCorrection(*save.container, *save.l10n, save.businessId, *save.corrected);
    out->correctionWarning = co_await std::move(finishing);
  }
}

}  // namespace

// Picks the category the form starts with, or none when there are no choices or the user has to
// decide. A sale looks for a category by its name and falls back to the first choice; income takes
// the first choice directly.
std::optional<std::string> defaultCategory(const std::vector<CategoryInfo>& categories,
                                           OperationKind kind, std::string_view saleKind) {
  if (categories.empty()) return std::nullopt;
  // What was bought or spent has no likely answer: the form asks instead of choosing the first
  // (an expense filed under "Rent" unnoticed).
  if (kind == OperationKind::expense || kind == OperationKind::purchase) return std::nullopt;
  if (kind != OperationKind::sale) return categories.front().id;
  const bool service = saleKind == sale_kind::service;
  // Names are compared whole and with their case, in three languages, whatever language the
  // interface shows. A service sale finds "Services", the other sale kinds find "Sales"; a
  // category renamed to "My sales" matches neither and the first one is used.
  for (const CategoryInfo& category : categories) {
    if (service ? nameIn(category.name, {"Services", "خدمات", "خدمتونه"})
                : nameIn(category.name, {"Sales", "فروشات", "پلور"})) {
      return category.id;
    }
  }
  return categories.front().id;
}

// id is the customer of a sale or the supplier of a purchase and is not used to load a party for
// income or expense; correct is the transaction this form replaces. All widgets are made first and
// the business is listened to last.
OperationFormScreen::OperationFormScreen(StateContainer& container, Router& router,
                                         OperationKind kind, std::optional<std::string> id,
                                         std::optional<std::string> correct, QWidget* parent)
    : QWidget(parent),
      container_(container),
      router_(router),
      kind_(kind),
      id_(std::move(id)),
      correct_(std::move(correct)),
      saleKind_(sale_kind::goods),
      heldSave_(
          this, [this] { return loading(); },
          [this] { startDetached(ledgerLog(), "save in operation form screen", save()); }) {
  // The page's frame and the scrolling form are in their places before the form's fields are
  // made, and each field is made inside the form: a widget put into a parent afterwards takes the
  // parent's style again with every widget under it. The form's page is the stack's current page
  // from the start (the waiting page goes in before it, hidden), as switching pages before the
  // screen is shown lays out the page it shows, which the first showing does again.
  stack_ = new QStackedLayout(this);
  QWidget* waiting = waitingPage(this);
  QScrollArea* scroll = scrollingForm(new QWidget);
  page_ = new PageFrame(QString(), scroll,
                        {.floatingActionButton = nullptr, .actions = {}, .router = &router_}, this);
  stack_->addWidget(page_);
  // Inserting at 0 moves the form's page to index 1 and keeps it current. showBusiness() relies on
  // these two positions: 0 for waiting, 1 for the form.
  stack_->insertWidget(0, waiting);

  QWidget* form = scroll->widget();
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(14);

  // 1. the sale kinds
  kindHeading_ = heading(form);
  kindChips_ = new QWidget(form);
  auto* chipRow = new QHBoxLayout(kindChips_);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(8);
  for (std::string_view saleKind : kSaleKinds) {
    auto* chip = new QPushButton(kindChips_);
    chip->setObjectName(QStringLiteral("op.kind.") + qs(saleKind));
    // There is no button group here, so a click on the chip already chosen would uncheck it. The
    // handler ends in refresh(), which sets the checks from saleKind_ again.
    chip->setCheckable(true);
    chip->setAutoDefault(false);
    setStyleRole(chip, "variant", QStringLiteral("outlined"));
    connect(chip, &QPushButton::clicked, this, [this, saleKind] {
      // The kind chosen here, and the category it brings, stay over a corrected entry's.
      chosen_.saleKind = true;
      chosen_.category = true;
      changeSaleKind(std::string(saleKind));
    });
    chipRow->addWidget(chip);
    chips_.push_back(chip);
  }
  chipRow->addStretch(1);
  column->addWidget(kindHeading_);
  column->addWidget(kindChips_);

  // (2. the correction banner: made above the date when the corrected entry arrives) 3. date,
  // 4. amount
  const EntryFormStart start =
      addEntryFormStart(column, container_.read(clockProvider)->today(), QStringLiteral("op"));
  date_ = start.date;
  amount_ = start.amount;
  amountEdit_ = start.amountEdit;
  // 5. category
  category_ =
      new LedgerField(o::category, comboBoxNamed(QStringLiteral("op.category")), nullptr, {}, form);
  categoryBox_ = static_cast<QComboBox*>(category_->input());
  column->addWidget(category_);

  // 9. where a transfer's money comes from
  sourceHeading_ = heading(form);
  sourceRow_ = new QWidget(form);
  auto* segments = new QHBoxLayout(sourceRow_);
  segments->setContentsMargins(0, 0, 0, 0);
  segments->setSpacing(0);
  fromCash_ = new QPushButton(sourceRow_);
  fromCash_->setObjectName(QStringLiteral("op.source.cash"));
  fromSupplierButton_ = new QPushButton(sourceRow_);
  fromSupplierButton_->setObjectName(QStringLiteral("op.source.supplier"));
  // A button group is exclusive by default, so exactly one source stays checked. The state the
  // rest of the form reads is fromSupplier_, which refresh() writes back to both buttons.
  auto* group = new QButtonGroup(sourceRow_);
  for (QPushButton* segment : {fromCash_, fromSupplierButton_}) {
    segment->setCheckable(true);
    segment->setAutoDefault(false);
    setStyleRole(segment, "variant", QStringLiteral("outlined"));
    group->addButton(segment);
    segments->addWidget(segment, 1);
  }
  fromCash_->setChecked(true);
  connect(fromCash_, &QPushButton::clicked, this, [this] {
    fromSupplier_ = false;
    refresh();
  });
  connect(fromSupplierButton_, &QPushButton::clicked, this, [this] {
    fromSupplier_ = true;
    refresh();
  });
  column->addWidget(sourceHeading_);
  column->addWidget(sourceRow_);

  // 6 / 10. the supplier tile
  supplierTile_ = new TappableFrame(form);
  supplierTile_->setObjectName(QStringLiteral("op.supplier"));
  setStyleRole(supplierTile_, "role", QStringLiteral("card"));
  auto* tileRow = new QHBoxLayout(supplierTile_);
  tileRow->setContentsMargins(14, 10, 8, 10);
  tileRow->setSpacing(12);
  auto* truck = new QLabel(supplierTile_);
  truck->setPixmap(lineIcon(LineGlyph::cart, themeOf(this).scheme.primary, 22).pixmap(22, 22));
  auto* tileText = new QVBoxLayout;
  tileText->setSpacing(2);
  supplierTitle_ = new QLabel(supplierTile_);
  supplierSubtitle_ = new QLabel(supplierTile_);
  setStyleRole(supplierSubtitle_, "textStyle", QStringLiteral("bodySmall"));
  setStyleRole(supplierSubtitle_, "tone", QStringLiteral("muted"));
  tileText->addWidget(supplierTitle_);
  tileText->addWidget(supplierSubtitle_);
  supplierChevron_ = new QLabel(supplierTile_);
  supplierChevron_->setFixedSize(20, 20);
  bindLineIcon(
      supplierChevron_, LineGlyph::chevronForward,
      [](const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; }, 20);
  supplierClear_ = new QToolButton(supplierTile_);
  supplierClear_->setObjectName(QStringLiteral("op.supplier.clear"));
  bindLineIcon(
      supplierClear_, LineGlyph::close,
      [](const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; }, 18);
  tileRow->addWidget(truck);
  tileRow->addLayout(tileText, 1);
  tileRow->addWidget(supplierChevron_);
  tileRow->addWidget(supplierClear_);
  connect(supplierClear_, &QToolButton::clicked, this, [this] {
    // The share field is hidden with the supplier but keeps its text, so choosing a supplier again
    // brings it back. Meanwhile save() leaves the share out, as it sends one only together with a
    // supplier.
    supplier_.reset();
    refresh();
  });
  connect(supplierTile_, &TappableFrame::tapped, this, [this] {
    startDetached(ledgerLog(), "chooseSupplier in operation form screen", chooseSupplier());
  });
  column->addWidget(supplierTile_);

  // 7. the supplier's share, 8. the profit line
  share_ = new LedgerField(o::supplierShare, amountEditNamed(QStringLiteral("op.share")),
                           &o::supplierShareNote, {}, form);
  shareEdit_ = share_->edit();
  column->addWidget(share_);
  profit_ = smallLine("op.profit", form);
  column->addWidget(profit_);

  // 11. the cash account, 11'. none in the customer's currency
  cash_ = new LedgerField(o::cashAccount, comboBoxNamed(QStringLiteral("op.cash")), nullptr, {},
                          form);
  cashBox_ = static_cast<QComboBox*>(cash_->input());
  column->addWidget(cash_);
  noCash_ = smallLine("op.noCash", form);
  setStyleRole(noCash_, "tone", QStringLiteral("error"));
  column->addWidget(noCash_);

  // 12. the fee, 13. the sent line and the low-balance warning
  fee_ = new LedgerField(o::fee, amountEditNamed(QStringLiteral("op.fee")), nullptr, {}, form);
  feeEdit_ = fee_->edit();
  column->addWidget(fee_);
  sent_ = smallLine("op.sent", form);
  lowBalance_ = smallLine("op.lowBalance", form);
  setStyleRole(lowBalance_, "tone", QStringLiteral("warning"));
  column->addWidget(sent_);
  column->addWidget(lowBalance_);

  // 14. the exchange rate
  rate_ = new LedgerField(o::exchangeRate, amountEditNamed(QStringLiteral("op.rate")), nullptr, {},
                          form);
  rateEdit_ = rate_->edit();
  // The interface's direction, as under every other field: the rate is a left-to-right run
  // inside it (rateQuestion), so its first digit never stands at the label's edge.
  rateNote_ = new QLabel(rate_);
  setStyleRole(rateNote_, "textStyle", QStringLiteral("bodySmall"));
  setStyleRole(rateNote_, "tone", QStringLiteral("muted"));
  rate_->layout()->addWidget(rateNote_);
  column->addWidget(rate_);

  // 15. description, 16. reference, 17. Save
  const EntryFormEnd end = addEntryFormEnd(column, QStringLiteral("op"));
  description_ = end.description;
  reference_ = end.reference;
  save_ = end.save;

  busy_ = new BusyActionBinding(this);
  busy_->bindButton(save_);
  heldSave_.showOn(save_);
  // One action for the button and for Return in the text fields. Repeated presses need no guard
  // here, because save() turns back while another save is running.
  auto submit = [this] { startDetached(ledgerLog(), "save in operation form screen", save()); };
  connect(save_, &QPushButton::clicked, this, submit);
  focusWhenShown(amountEdit_);
  for (QLineEdit* edit :
       {amountEdit_, shareEdit_, feeEdit_, rateEdit_, end.descriptionEdit, end.referenceEdit}) {
    connect(edit, &QLineEdit::returnPressed, this, submit);
  }
  // These three amounts feed the profit, sent and low-balance lines. The rate is left out because
  // none of those lines is computed from it.
  for (QLineEdit* edit : {amountEdit_, shareEdit_, feeEdit_}) {
    connect(edit, &QLineEdit::textChanged, this, [this] { refreshLines(); });
  }
  // activated comes from a choice by the user and not from setCurrentIndex(), so refilling the box
  // in fillCategories() does not mark the category as chosen.
  connect(categoryBox_, &QComboBox::activated, this, [this](int index) {
    categoryId_ = categoryBox_->itemData(index).toString().toStdString();
    chosen_.category = true;
  });
  // Income and expense take their currency from the account, so a new account can change the
  // suffix, the rate field and the remembered rate; hence the full refresh().
  connect(cashBox_, &QComboBox::activated, this, [this](int index) {
    cashAccountId_ = cashBox_->itemData(index).toString().toStdString();
    chosen_.cashAccount = true;
    refresh();
  });
  connect(date_, &DateField::dateChanged, this, [this] { chosen_.date = true; });

  // With no entry to correct there is nothing to wait for. Left false, it would make loading()
  // hold every save.
  correctionRead_ = !correct_.has_value();
  // Sets the fixed texts. The refresh() at its end returns at once here, as there is no business
  // yet.
  retranslate();
  // Must stay last: fireImmediately can call showBusiness() before listen() returns, and that uses
  // the stack, the fields and correctionRead_ set above.
  businessSubscription_ = container_.listen(
      selectedBusinessProvider,
      [this](const std::optional<BusinessSummary>& business) { showBusiness(business); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

OperationFormScreen::~OperationFormScreen() = default;

const std::string& OperationFormScreen::clientRequestId() const {
  // Made when first needed: the first secure random bytes of a process cost milliseconds, which
  // opening the form need not pay.
  if (clientRequestId_.empty()) clientRequestId_ = uuid::v4();
  return clientRequestId_;
}

bool OperationFormScreen::isCashFlow() const {
  return kind_ == OperationKind::income || kind_ == OperationKind::expense;
}

// Decides which side of the categories is offered: income and sales use income categories,
// expenses and purchases the others.
bool OperationFormScreen::isIncomeSide() const {
  return kind_ == OperationKind::income || kind_ == OperationKind::sale;
}

// True for the two sale kinds in which money is passed on for the customer. They add a fee and a
// sent line, relabel the amount as the total owed and limit the cash accounts to the customer's
// currency.
bool OperationFormScreen::movesMoney() const {
  return isSale() && (saleKind_ == sale_kind::transfer || saleKind_ == sale_kind::cash);
}

// Income and expense use an account in any case. Of the sales, cash does, and so does a transfer
// unless the supplier pays it; goods, services and purchases on credit do not.
bool OperationFormScreen::usesCashAccount() const {
  if (isCashFlow()) return true;
  return movesMoney() && !(saleKind_ == sale_kind::transfer && fromSupplier_);
}

bool OperationFormScreen::usesCategory() const {
  return !isSale() || saleKind_ == sale_kind::goods || saleKind_ == sale_kind::service;
}

// The currency the amount is in: the chosen account's for income and expense, the party's for
// sales and purchases. Empty until that account or party is known, which callers must allow for.
std::optional<std::string> OperationFormScreen::operationCurrency() const {
  if (isCashFlow()) {
    const CashAccountInfo* account = chosenCash();
    if (account == nullptr) return std::nullopt;
    return account->currencyCode;
  }
  if (!party_) return std::nullopt;
  return party_->currencyCode;
}

// For display, where something has to be shown: an unknown currency falls back to the base one.
// Decisions about the rate use operationCurrency() instead, so this guess does not reach a saved
// entry.
std::string OperationFormScreen::shownCurrency() const {
  if (auto currency = operationCurrency()) return *currency;
  return business_ ? business_->baseCurrencyCode : std::string();
}

// An unknown currency counts as not foreign, so the rate field stays hidden until the account or
// party has arrived. When this is true, operationCurrency() has a value.
bool OperationFormScreen::isForeign() const {
  const auto currency = operationCurrency();
  return currency && business_ && *currency != business_->baseCurrencyCode;
}

std::vector<CategoryInfo> OperationFormScreen::categoryChoices() const {
  std::vector<CategoryInfo> choices;
  for (const CategoryInfo& category : categories_) {
    if (category.isActive && category.isIncome == isIncomeSide()) choices.push_back(category);
  }
  return choices;
}

std::vector<CashAccountInfo> OperationFormScreen::cashChoices() const {
  std::vector<CashAccountInfo> choices;
  for (const CashAccountInfo& account : cashAccounts_) {
    if (!account.isActive) continue;
    // The money goes out in the customer's currency: for a customer in USD, accounts in AFN are
    // skipped. Until the customer is known no account qualifies. Income and expense are not
    // limited this way.
    if (movesMoney() && (!party_ || account.currencyCode != party_->currencyCode)) continue;
    choices.push_back(account);
  }
  return choices;
}

// The pointer leads into cashAccounts_, which the next answer of the subscription replaces, so use
// it at once and do not keep it, least of all across a co_await.
const CashAccountInfo* OperationFormScreen::chosenCash() const {
  if (!cashAccountId_) return nullptr;
  for (const CashAccountInfo& account : cashAccounts_) {
    if (account.id == *cashAccountId_) return &account;
  }
  return nullptr;
}

void OperationFormScreen::showBusiness(const std::optional<BusinessSummary>& business) {
  // News about the business already shown does not start the reads again, so the choices made in
  // the form stay.
  if (business_ && business && business_->id == business->id) return;
  business_ = business;
  partySubscription_ = Subscription();
  categoriesSubscription_ = Subscription();
  cashSubscription_ = Subscription();
  stack_->setCurrentIndex(business_ ? 1 : 0);
  // The flags are reset before any listen() below. With fireImmediately a callback can run inside
  // listen() and set its flag to true; a reset after that would leave loading() true and a held
  // save waiting.
  const bool withParty = id_ && !isCashFlow();
  categoriesRead_ = false;
  cashRead_ = false;
  partyRead_ = !withParty;
  if (!business_) return;
  const std::string businessId = business_->id;
  categoriesSubscription_ = container_.listen(
      categoriesProvider(businessId),
      [this](const AsyncValue<std::vector<CategoryInfo>>& value) {
        categories_ = value.value().value_or(std::vector<CategoryInfo>());
        if (value.hasError()) categories_.clear();
        // An error counts as an answer too, with an empty list. Otherwise one failed read would
        // hold the save for good.
        categoriesRead_ = value.hasValue() || value.hasError();
        refresh();
        // Told after refresh(), so a save released here already finds the default category and
        // account in place.
        heldSave_.answered();
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
  cashSubscription_ = container_.listen(
      cashAccountsProvider(businessId),
      [this](const AsyncValue<std::vector<CashAccountInfo>>& value) {
        cashAccounts_ = value.value().value_or(std::vector<CashAccountInfo>());
        if (value.hasError()) cashAccounts_.clear();
        cashRead_ = value.hasValue() || value.hasError();
        refresh();
        heldSave_.answered();
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
  if (withParty) {
    // The kind of party follows from the operation: a sale is made to a customer, a purchase from
    // a supplier. Income and expense do not get here.
    const PartyKind partyKind = isSale() ? PartyKind::customer : PartyKind::supplier;
    partySubscription_ = container_.listen(
        partyProvider({.businessId = businessId, .id = *id_, .kind = partyKind}),
        [this](const AsyncValue<Party>& value) {
          if (value.hasValue()) party_ = *value.value();
          partyRead_ = value.hasValue() || value.hasError();
          refresh();
          heldSave_.answered();
        },
        ListenOptions{.fireImmediately = true, .onError = {}});
  }
  // The entry is asked for once in the life of the form, with the first business that arrives; a
  // later change of business does not load it again.
  if (correct_ && !correctionAsked_) {
    correctionAsked_ = true;
    startDetached(ledgerLog(), "loadCorrected in operation form screen",
                  loadCorrected(businessId, *correct_));
  }
  refresh();
  amountEdit_->setFocus();
}

QCoro::Task<void> OperationFormScreen::loadCorrected(std::string businessId,
                                                     std::string transactionId) {
  // The ids are taken by value because the coroutine outlives the call that started it. The form
  // can be closed during the wait, so self is tested before any member is touched.
  QPointer<OperationFormScreen> self(this);
  QCoro::Task<std::optional<TransactionSummary>> loading =
      loadCorrectedEntry(this, date_, container_, businessId, transactionId);
  const std::optional<TransactionSummary> loaded = co_await std::move(loading);
  if (!self) co_return;
  // Set on success and on failure alike, as loading() asks whether the read has ended, not how it
  // went.
  correctionRead_ = true;
  if (!loaded) {
    // The failure is shown and the form works as a new entry. A save pressed meanwhile was meant
    // to replace the entry, not to stand beside it: it waits for a press now.
    heldSave_.drop();
    co_return;
  }
  const TransactionSummary& summary = *loaded;
  // This is what makes the next save a correction: save() copies it into the request, and the old
  // entry is finished off after the new one is recorded.
  corrected_ = summary;
  // What the user typed or chose meanwhile stays; the rest is the entry's.
  if (!chosen_.date) date_->setDate(summary.date);
  fillUntyped(amountEdit_, displayDigits(this, qs(summary.amount.toString())));
  fillUntyped(qobject_cast<QLineEdit*>(description_->input()),
              qs(summary.description.value_or("")));
  fillUntyped(qobject_cast<QLineEdit*>(reference_->input()), qs(summary.reference.value_or("")));
  if (!chosen_.cashAccount) cashAccountId_ = summary.cashAccountId;
  // The entry gives the category's name, not its id. The name is kept until refresh() has
  // categories to look it up in, as they may arrive later than the entry.
  if (!chosen_.category) pendingCategoryName_ = summary.categoryName;
  // A kind outside the four chips is ignored, since the form could neither show it nor let the
  // user switch back to it.
  if (!chosen_.saleKind && summary.saleKind && isSale() &&
      std::find(kSaleKinds.begin(), kSaleKinds.end(), *summary.saleKind) != kSaleKinds.end()) {
    saleKind_ = *summary.saleKind;
  }
  // The entry's rate, for the entry's currency: not for another one of an account chosen here.
  const CashAccountInfo* account = chosenCash();
  // A sale or purchase keeps its party's currency, so the rate fits. For income or expense, an
  // account chosen during the load must have the entry's currency: a USD entry's rate is not put
  // in after a change to a EUR account.
  const bool entryCurrency = !isCashFlow() || !chosen_.cashAccount ||
                             (account != nullptr && account->currencyCode == summary.currencyCode);
  if (business_ && summary.currencyCode != business_->baseCurrencyCode && entryCurrency) {
    // Set before refresh(), so that prefillRate() finds this currency already handled and does not
    // read the remembered rate over the entry's own.
    rateCurrency_ = summary.currencyCode;
    fillUntyped(rateEdit_, displayDigits(this, qs(summary.exchangeRate.toString())));
  }
  refresh();
  heldSave_.answered();
}

// Brings the whole form in line with the stored state and can be called at any time. The order
// matters: account and category are settled first, because the currency, the suffixes and the
// visible fields below depend on them.
void OperationFormScreen::refresh() {
  if (!business_) return;

  // the title
  const Text& title = kind_ == OperationKind::income    ? o::recordIncome
                      : kind_ == OperationKind::expense ? o::recordExpense
                      : isSale()                        ? o::customerTransaction
                                                        : o::purchaseOnCredit;
  QString titleText = textFor(this, title);
  if (party_) titleText += partSeparator(this) + qs(party_->name);
  page_->setTitle(titleText);

  // the choices (steps 2 to 7 of a build)
  const std::vector<CategoryInfo> categories = categoryChoices();
  const std::vector<CashAccountInfo> choices = cashChoices();
  // An account that is no longer offered is dropped and the first offered one takes its place. For
  // example, a change to a cash sale for a USD customer drops an account kept in AFN.
  if (cashAccountId_ && std::none_of(choices.begin(), choices.end(), [&](const auto& account) {
        return account.id == *cashAccountId_;
      })) {
    cashAccountId_.reset();
  }
  if (!cashAccountId_ && !choices.empty()) cashAccountId_ = choices.front().id;
  if (pendingCategoryName_ && !categories.empty()) {
    for (const CategoryInfo& category : categories) {
      if (category.name == *pendingCategoryName_) {
        categoryId_ = category.id;
        break;
      }
    }
    // Cleared even when no name matched, so the search is made once. The category already set, or
    // else the default below, then stands.
    pendingCategoryName_.reset();
  }
  if (!categoryId_) categoryId_ = defaultCategory(categories, kind_, saleKind_);
  // Called on each refresh; prefillRate() itself turns back while the currency is unchanged.
  if (isForeign()) prefillRate(*operationCurrency());

  // 1. sale kinds
  kindHeading_->setVisible(isSale());
  kindChips_->setVisible(isSale());
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    chips_[i]->setChecked(kSaleKinds[i] == saleKind_);
  }
  // 4. amount
  amount_->setLabel(movesMoney() ? o::totalOwed : o::amount);
  // Empty while the currency is unknown, rather than the base currency, so the amount does not
  // carry a currency that may turn out wrong.
  const QString suffix = qs(operationCurrency().value_or(""));
  setSuffix(amountEdit_, suffix);
  // 5. category
  category_->setVisible(usesCategory());
  fillCategories(categories);
  // 9. money source
  const bool transfer = isSale() && saleKind_ == sale_kind::transfer;
  sourceHeading_->setVisible(transfer);
  sourceRow_->setVisible(transfer);
  fromCash_->setChecked(!fromSupplier_);
  fromSupplierButton_->setChecked(fromSupplier_);
  // 6 / 10. supplier, 7. share
  const bool goods = isSale() && saleKind_ == sale_kind::goods;
  // The same tile has two uses: for goods it names an optional supplier who gets a share, for a
  // transfer the supplier who pays the money out.
  supplierTile_->setVisible(goods || (transfer && fromSupplier_));
  refreshSupplierTile();
  share_->setVisible(goods && supplier_.has_value());
  setSuffix(shareEdit_, suffix);
  // 11. cash account
  cash_->setVisible(usesCashAccount() && (!choices.empty() || !movesMoney()));
  noCash_->setVisible(usesCashAccount() && movesMoney() && choices.empty());
  const std::string shownCode = isolateLtr(qs(shownCurrency())).toStdString();
  noCash_->setText(textFor(this, o::noCashAccount, {{"currency", shownCode}}));
  fillCash(choices);
  // 12. fee
  fee_->setVisible(movesMoney());
  setSuffix(feeEdit_, suffix);
  // 14. rate
  rate_->setVisible(isForeign());
  if (business_) {
    rateNote_->setText(rateQuestion(this, shownCurrency(), business_->baseCurrencyCode));
  }
  // Comes last because refreshLines() reads the visibility of the share field and the account
  // settled above.
  refreshLines();
}

void OperationFormScreen::fillCategories(const std::vector<CategoryInfo>& choices) {
  categoryBox_->clear();
  // -1 selects nothing, so the box shows its placeholder asking for a category. That is the normal
  // start of an expense or a purchase.
  int current = -1;
  for (const CategoryInfo& category : choices) {
    if (categoryId_ && category.id == *categoryId_) current = categoryBox_->count();
    categoryBox_->addItem(qs(category.name), qs(category.id));
  }
  categoryBox_->setCurrentIndex(current);
}

void OperationFormScreen::fillCash(const std::vector<CashAccountInfo>& choices) {
  fillCashBox(cashBox_, choices, cashAccountId_);
}

void OperationFormScreen::refreshSupplierTile() {
  // For goods the empty tile invites an optional supplier; otherwise it asks for one, and save()
  // refuses a transfer from a supplier without it.
  const bool optional = saleKind_ == sale_kind::goods;
  if (supplier_) {
    supplierTitle_->setText(qs(supplier_->name));
    supplierSubtitle_->setText(textFor(this, o::supplier));
  } else {
    supplierTitle_->setText(textFor(this, optional ? o::supplierOptional : o::chooseSupplier));
    supplierSubtitle_->clear();
  }
  supplierSubtitle_->setVisible(supplier_.has_value());
  // The arrow and the clear button take turns: the arrow while there is no supplier, the button
  // once there is one to remove.
  supplierChevron_->setVisible(!supplier_);
  supplierClear_->setVisible(supplier_.has_value());
  supplierClear_->setToolTip(textFor(this, o::noSupplier));
}

// Kept apart from refresh() because it runs on every keystroke in the amount, share and fee: it
// updates the computed lines without refilling the boxes.
void OperationFormScreen::refreshLines() {
  if (!business_) return;
  const std::string currency = shownCurrency();
  const Decimal amount = parsedOrZero(amountEdit_->text());
  // An amount of 1000 with a share of 800 shows a profit of 200. Text that cannot be read counts
  // as zero, so an empty share shows the full 1000.
  const std::string profitText =
      isolateLtr(formatMoney(this, amount - parsedOrZero(shareEdit_->text()), currency, true))
          .toStdString();
  profit_->setText(textFor(this, o::yourProfit, {{"amount", profitText}}));
  // isVisibleTo() asks whether the field would show if this screen did. isVisible() would be false
  // for all of them until the screen is shown, and the line would then stay hidden.
  profit_->setVisible(share_->isVisibleTo(this));

  // The fee is taken out of the total owed: 1000 with a fee of 50 sends 950.
  const Decimal sentAmount = amount - parsedOrZero(feeEdit_->text());
  std::string source;
  // Until a supplier is picked, the general word for a supplier stands in for the name.
  if (saleKind_ == sale_kind::transfer && fromSupplier_) {
    source = supplier_ ? supplier_->name : textFor(this, o::supplier).toStdString();
  } else if (const CashAccountInfo* account = chosenCash()) {
    source = account->name;
  }
  const std::string sentText =
      isolateLtr(formatMoney(this, sentAmount, currency, true)).toStdString();
  sent_->setText(textFor(this, saleKind_ == sale_kind::transfer ? o::sentFrom : o::paidFrom,
                         {{"source", source}, {"amount", sentText}}));
  sent_->setVisible(movesMoney());
  const CashAccountInfo* account = chosenCash();
  // The sent amount is compared, not the total: with 950 to send, a balance of 900 warns and one
  // of exactly 950 does not. It is a warning only; validate() does not test the balance.
  const bool low = movesMoney() && account != nullptr && usesCashAccount() &&
                   sentAmount > Decimal() && sentAmount > account->balance;
  if (low) {
    const std::string balance =
        isolateLtr(formatMoney(this, account->balance, account->currencyCode, true)).toStdString();
    lowBalance_->setText(textFor(this, o::lowBalance, {{"balance", balance}}));
  }
  lowBalance_->setVisible(low);
}

void OperationFormScreen::changeSaleKind(const std::string& saleKind) {
  saleKind_ = saleKind;
  // The new kind brings its own default category, replacing even one the user had picked.
  // saleKind_ must be set before this line, as the default depends on it.
  categoryId_ = defaultCategory(categoryChoices(), kind_, saleKind_);
  // Goods and transfers can both name a supplier, so one picked for goods is kept on a change to a
  // transfer. Services and cash have no place for it.
  if (saleKind_ != sale_kind::goods && saleKind_ != sale_kind::transfer) supplier_.reset();
  refresh();
}

void OperationFormScreen::prefillRate(const std::string& currency) {
  // Without this test each refresh() would start another read. The currency is noted before the
  // read starts, so calls made during the read turn back as well.
  if (rateCurrency_ == currency || !business_) return;
  rateCurrency_ = currency;
  // A count and not a flag, because reads can overlap: with USD still being read when EUR is asked
  // for it stands at 2, and loading() is true until both have ended.
  ++rateReads_;
  startDetached(ledgerLog(), "readRate in operation form screen",
                readRate(business_->id, currency));
}

QCoro::Task<void> OperationFormScreen::readRate(std::string businessId, std::string currency) {
  QPointer<OperationFormScreen> self(this);
  std::optional<Decimal> rate;
  if (std::shared_ptr<AppDatabase> database = container_.read(databaseProvider)) {
    // A failure is swallowed here so that the count is still lowered below. If it left the
    // coroutine, rateReads_ would stay above zero and a held save would not go out.
    try {
      LastRateStore store(*database);
      QCoro::Task<std::optional<Decimal>> reading = store.read(businessId, currency);
      rate = co_await std::move(reading);
    } catch (const std::exception&) {
      rate.reset();  // no remembered rate: the field stays empty
    }
  }
  if (!self) co_return;
  --self->rateReads_;
  // Only into an empty field, and only the rate of the currency the form still shows.
  if (rate && self->rateEdit_->text().isEmpty() && self->rateCurrency_ == currency) {
    self->rateEdit_->setText(displayDigits(self, qs(rate->toString())));
  }
  self->heldSave_.answered();
}

QCoro::Task<void> OperationFormScreen::chooseSupplier() {
  if (!business_) co_return;
  QPointer<OperationFormScreen> self(this);
  // Copied before the picker opens, since party_ belongs to the form and the form may change or be
  // gone by the time a supplier is picked.
  const std::optional<std::string> customerCurrency =
      party_ ? std::optional<std::string>(party_->currencyCode) : std::nullopt;
  QCoro::Task<std::optional<Party>> picking =
      pickParty(this, container_, router_, *business_, PartyKind::supplier);
  const std::optional<Party> picked = co_await std::move(picking);
  // Leaving the picker without a choice keeps the supplier that was there before.
  if (!picked || !self) co_return;
  // The operation has one amount in one currency, so a supplier in another one is turned down with
  // a message and the former supplier stays.
  if (customerCurrency && picked->currencyCode != *customerCurrency) {
    const std::string code = isolateLtr(qs(*customerCurrency)).toStdString();
    showMessage(self, textFor(self, o::noCashAccount, {{"currency", code}}), true);
    co_return;
  }
  self->supplier_ = picked;
  self->refresh();
}

// Checks the fields and returns true when all pass. The |= form does not stop at the first
// failure, so each setError() runs: the errors appear together, and those since put right are
// cleared.
bool OperationFormScreen::validate() {
  const AppLocalizations& l10n = l10nOf(this);
  const Validators validators(languageOf(this));
  bool failed = false;
  const QString amountText = amountEdit_->text();
  failed |= amount_->setError(amountValidator(
      l10n, {.latinDigits = DisplayPrefs::optionsOf(this).latinDigits})(amountText.toStdString()));
  failed |= category_->setError(usesCategory() ? validators.required(categoryId_.value_or(""))
                                               : std::nullopt);
  std::optional<std::string> shareError;
  // A blank share is allowed, and a hidden one is not tested, so text left from an earlier choice
  // cannot block the save with an error nobody sees.
  if (share_->isVisibleTo(this) && !shareEdit_->text().trimmed().isEmpty()) {
    shareError = amountValidator(l10n, {.latinDigits = DisplayPrefs::optionsOf(this).latinDigits})(
        shareEdit_->text().toStdString());
    // A share equal to the amount passes and leaves a profit of 0; with an amount of 1000, 1000 is
    // accepted and 1001 is not.
    if (!shareError && parsedOrZero(shareEdit_->text()) > parsedOrZero(amountText)) {
      shareError = quenvar::tr(l10n, o::shareTooLarge);
    }
  }
  failed |= share_->setError(shareError);
  std::optional<std::string> feeError;
  if (movesMoney() && !feeEdit_->text().trimmed().isEmpty()) {
    feeError = amountValidator(l10n, {.latinDigits = DisplayPrefs::optionsOf(this).latinDigits})(
        feeEdit_->text().toStdString());
    const Decimal total = parsedOrZero(amountText);
    // Stricter than the share: a fee of 1000 on a total of 1000 is refused, as nothing would be
    // left to send. With a total of zero the amount field shows its own error, so no second one is
    // added here.
    if (!feeError && total > Decimal() && parsedOrZero(feeEdit_->text()) >= total) {
      feeError = quenvar::tr(l10n, o::feeTooLarge);
    }
  }
  failed |= fee_->setError(feeError);
  failed |= cash_->setError(
      cash_->isVisibleTo(this) ? validators.required(cashAccountId_.value_or("")) : std::nullopt);
  // The rate may stay blank even for a foreign currency, and then none is sent; if something is
  // typed, it must be a valid amount.
  failed |= rate_->setError(
      isForeign()
          ? amountValidator(
                l10n, {.optional = true, .latinDigits = DisplayPrefs::optionsOf(this).latinDigits})(
                rateEdit_->text().toStdString())
          : std::nullopt);
  return !failed;
}

bool OperationFormScreen::loading() const {
  // Counts answers, not successes: lists, party and corrected entry each set their flag on an
  // error too, and a failed rate read still lowers its count.
  return !categoriesRead_ || !cashRead_ || !partyRead_ || !correctionRead_ || rateReads_ > 0;
}

QCoro::Task<void> OperationFormScreen::save() {
  // The order matters: hold() is asked last, so a press without a business or during a running
  // save is dropped and not held for later.
  if (!business_ || busy_->busy() || heldSave_.hold()) co_return;
  if (!validate()) co_return;
  // The supplier tile has no error line as the fields do, so this one lack is told by a message.
  if (movesMoney() && saleKind_ == sale_kind::transfer && fromSupplier_ && !supplier_) {
    showMessage(this, textFor(this, o::chooseSource), true);
    co_return;
  }
  QPointer<OperationFormScreen> self(this);
  // The request is filled completely before the first co_await. From then on the recording works
  // on this copy, and neither later edits nor closing the form can change it.
  OperationSave request;
  request.container = &container_;
  request.ledger = container_.read(ledgerRepositoryProvider);
  request.database = container_.read(databaseProvider);
  request.l10n = &l10nOf(this);
  request.businessId = business_->id;
  request.kind = kind_;
  request.corrected = corrected_;
  OperationBodyArgs& body = request.body;
  body.amount = parsedOrZero(amountEdit_->text());
  // cashAccountId_ can still hold an account when the supplier pays a transfer; it is then not
  // sent.
  if (usesCashAccount()) body.cashAccountId = cashAccountId_;
  body.clientRequestId = clientRequestId();
  body.date = date_->date();
  body.description = qobject_cast<QLineEdit*>(description_->input())->text().toStdString();
  body.reference = qobject_cast<QLineEdit*>(reference_->input())->text().toStdString();
  if (usesCategory()) body.categoryId = categoryId_;
  if (isSale()) {
    body.customerId = id_;
    body.saleKind = saleKind_;
    const bool withSupplier =
        saleKind_ == sale_kind::goods || (saleKind_ == sale_kind::transfer && fromSupplier_);
    if (withSupplier && supplier_) body.supplierId = supplier_->id;
    // The share goes with goods alone. A supplier who pays a transfer is sent as the supplier
    // without one.
    if (saleKind_ == sale_kind::goods && supplier_) {
      body.supplierShare = parsedOrNone(shareEdit_->text());
    }
  } else if (kind_ == OperationKind::purchase) {
    body.supplierId = id_;
  }
  // A blank fee is sent as none rather than as zero.
  if (movesMoney()) body.fee = parsedOrNone(feeEdit_->text());
  // A rate only for a foreign currency: a rate left in the hidden field from an earlier choice of
  // account must never reach an entry in the base currency.
  if (isForeign()) {
    body.exchangeRate = parsedOrNone(rateEdit_->text());
    request.rateCurrency = rateCurrency_;
  }

  auto saved = std::make_shared<OperationSaved>();
  // The lambda holds copies of the request and of the shared result, not a pointer to the form, so
  // the recording can finish after the form is closed.
  QCoro::Task<bool> running =
      busy_->run([request, saved] { return recordAndFinish(request, saved); });
  const bool ok = co_await std::move(running);
  // After a failure the form stays open with what was typed. self is tested before any member is
  // used, as the screen may have been closed during the save.
  if (!ok || !self || !saved->details) co_return;
  QString target;
  // Goes on to the page the operation belongs to: the customer of a sale, the supplier of a
  // purchase, otherwise the new transaction itself.
  if (self->kind_ == OperationKind::sale && self->id_) {
    target = QStringLiteral("/customers/") + qs(*self->id_);
  } else if (self->kind_ == OperationKind::purchase && self->id_) {
    target = QStringLiteral("/suppliers/") + qs(*self->id_);
  } else {
    target = transactionRoute(saved->details->summary.id);
  }
  finishSavedEntry(self, self->router_, target, saved->correctionWarning);
}

void OperationFormScreen::changeEvent(QEvent* event) {
  // Either event leads here, and retranslate() can run twice without harm, since it sets texts
  // from the current state and adds nothing.
  if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange) {
    retranslate();
  }
  QWidget::changeEvent(event);
}

void OperationFormScreen::retranslate() {
  {
    kindHeading_->setText(textFor(this, o::whatIsIt));
    sourceHeading_->setText(textFor(this, o::moneyComesFrom));
    fromCash_->setText(textFor(this, o::cashOrBank));
    fromSupplierButton_->setText(textFor(this, o::supplier));
    save_->setText(textFor(this, o::save));
    categoryBox_->setPlaceholderText(textFor(this, o::chooseCategory));
    const AppLocalizations& l10n = l10nOf(this);
    for (std::size_t i = 0; i < chips_.size(); ++i) {
      chips_[i]->setText(qs(saleKindLabel(l10n, kSaleKinds[i])));
    }
    // The title, supplier tile, rate note and computed lines depend on the state as well as the
    // language, so refresh() rewrites them.
    refresh();
  }
}

}  // namespace quenvar
