/*
 * Builds the form for creating or editing a customer or supplier and turns what it holds into one
 * save. The constructor lays out the fields, then listens to the selected business; showBusiness
 * drops the listeners of the previous business and starts new ones for its currencies and, when
 * editing, for the party, which fillOnce copies into the fields. currencyCode_ holds the chosen
 * currency, and the drop-down is redrawn from it whenever the list or the party arrives. Save and
 * Enter both lead to save, which validates, gathers the fields with input, writes through the
 * ledger and then opens the saved party.
 */
#include "ledger/screens/parties/party_form_screen.h"

#include "accounts/account_providers.h"
#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "core/decimal_format.h"
#include "core/log_categories.h"
#include "core/validators.h"
#include "ledger/ledger_api.h"
#include "ledger/ledger_display.h"
#include "ledger/screens/entry_forms/ledger_field.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/parties/parties_screen.h"
#include "localization/texts/ledger_texts.h"
#include "platform/detached_task.h"
#include "platform/uuid.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace quenvar {

namespace {

namespace p = texts::parties;

// Codes, phone numbers, email addresses and amounts pass leftToRight, so that they keep their
// direction in a right-to-left interface. Without a key the object name stays empty.
QLineEdit* lineEdit(const char* key = nullptr, bool leftToRight = false) {
  auto* edit = new QLineEdit;
  if (key != nullptr) edit->setObjectName(QString::fromLatin1(key));
  if (leftToRight) edit->setLayoutDirection(Qt::LeftToRight);
  return edit;
}

// Null for a field whose input is no QLineEdit, here the currency's combo box and the notes'
// editor, so it must not be used on those two.
QLineEdit* lineOf(LedgerField* field) { return qobject_cast<QLineEdit*>(field->input()); }

// Gives the text back untrimmed when it has something besides spaces, tabs and line ends: " 12 "
// stays " 12 ", while "  " gives nothing. Both uses in input test just whether there is a text.
std::optional<std::string> textOrNone(const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  return text;
}

// Saves the party and keeps what the ledger gave back in `saved`; then refreshes the ledger views.
QCoro::Task<void> saveAndRefresh(std::shared_ptr<LedgerApi> ledger, StateContainer* container,
                                 std::string businessId, PartyKind kind, PartyInput input,
                                 std::shared_ptr<std::optional<Party>> saved) {
  // The parameters are taken by value, so they live in the coroutine's frame while the request
  // runs, even when the form is gone by then.
  QCoro::Task<Party> saving = ledger->saveParty(businessId, kind, std::move(input));
  *saved = co_await std::move(saving);
  // Reached after the save has succeeded: an exception from saveParty skips this and leaves
  // `saved` empty.
  invalidateLedger(*container, businessId);
}

}  // namespace

// With USD active, EUR inactive and GBP active, a current of EUR gives USD, GBP, EUR, while a
// current of USD gives USD, GBP without a second USD.
std::vector<std::string> currencyChoices(const std::vector<BusinessCurrencyInfo>& currencies,
                                         const std::string& current) {
  std::vector<std::string> codes;
  for (const BusinessCurrencyInfo& currency : currencies) {
    if (currency.isActive) codes.push_back(currency.code);
  }
  if (!current.empty() && std::find(codes.begin(), codes.end(), current) == codes.end()) {
    codes.push_back(current);
  }
  return codes;
}

PartyFormScreen::PartyFormScreen(StateContainer& container, Router& router, PartyKind kind,
                                 std::optional<std::string> id, QWidget* parent)
    : QWidget(parent),
      container_(container),
      router_(router),
      kind_(kind),
      id_(std::move(id)),
      clientRequestId_(uuid::v4()) {
  const bool customer = kind_ == PartyKind::customer;
  // The order of the two addWidget calls fixes the indexes used elsewhere: 0 is the waiting page,
  // 1 the form.
  stack_ = new QStackedLayout(this);
  stack_->addWidget(waitingPage(this));

  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(16, 16, 16, 24);
  column->setSpacing(14);
  name_ = new LedgerField(p::name, lineEdit("party.name"));
  code_ = new LedgerField(p::code, lineEdit(nullptr, true));
  auto* phone = lineEdit("party.phone", true);
  // The hints advise an input method, such as an on-screen keyboard; they do not stop other
  // characters from being typed or pasted, so validate still has to check the text.
  phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  phone_ = customer ? new LedgerField(p::mobileNumber, phone, nullptr, QStringLiteral(" *"))
                    : new LedgerField(p::phoneNumber, phone);
  email_ = new LedgerField(p::email, lineEdit(nullptr, true));
  address_ = new LedgerField(p::address, lineEdit());
  currencyBox_ = new QComboBox;
  currencyBox_->setObjectName(QStringLiteral("party.currency"));
  currency_ = new LedgerField(p::currency, currencyBox_);
  auto* limit = lineEdit(nullptr, true);
  limit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  creditLimit_ = new LedgerField(p::creditLimit, limit);
  auto* opening = lineEdit("party.opening", true);
  opening->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  opening_ = new LedgerField(p::openingBalance, opening,
                           customer ? &p::openingNoteCustomer : &p::openingNoteSupplier);
  notesEdit_ = new QPlainTextEdit;
  // Tab moves on to the next field instead of putting a tab character in the notes.
  notesEdit_->setTabChangesFocus(true);
  // Room for three lines of the current font plus 20 pixels: a line spacing of 16 gives 68.
  notesEdit_->setFixedHeight(notesEdit_->fontMetrics().lineSpacing() * 3 + 20);
  notes_ = new LedgerField(p::notes, notesEdit_);
  save_ = new QPushButton;
  save_->setObjectName(QStringLiteral("party.save"));
  save_->setText(textFor(this, p::save));

  for (LedgerField* field : {name_, code_, phone_, email_, address_, currency_, creditLimit_,
                           opening_, notes_}) {
    column->addWidget(field);
  }
  // Fields that do not apply are hidden, not left out, so that fillOnce, validate and input can
  // use each pointer without a null check.
  email_->setVisible(!customer);
  creditLimit_->setVisible(customer);
  opening_->setVisible(!id_);
  column->addSpacing(8);
  column->addWidget(save_);
  column->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(form);
  const Text& title = id_ ? p::edit : customer ? p::newCustomer : p::newSupplier;
  stack_->addWidget(new PageFrame(
      title, scroll, {.floatingActionButton = nullptr, .actions = {}, .router = &router_}));

  busy_ = new BusyActionBinding(this);
  busy_->bindButton(save_);
  auto submit = [this] { startDetached(ledgerLog(), "save in party form screen", save()); };
  connect(save_, &QPushButton::clicked, this, submit);
  // Currency and notes are left out because lineOf gives null for them; in the notes, Enter starts
  // a new line.
  for (LedgerField* field : {name_, code_, phone_, email_, address_, creditLimit_, opening_}) {
    connect(lineOf(field), &QLineEdit::returnPressed, this, submit);
  }
  // QComboBox::activated comes from a user's choice and not from changes made by code, so the
  // clearing and refilling in refreshCurrencies does not overwrite currencyCode_.
  connect(currencyBox_, &QComboBox::activated, this,
          [this](int index) { currencyCode_ = currencyBox_->itemText(index).toStdString(); });

  // Comes last because fireImmediately can run showBusiness during this call, and that needs the
  // stack, the fields and the combo box to exist.
  businessSubscription_ = container_.listen(
      selectedBusinessProvider,
      [this](const std::optional<BusinessSummary>& business) { showBusiness(business); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

PartyFormScreen::~PartyFormScreen() = default;

void PartyFormScreen::showBusiness(const std::optional<BusinessSummary>& business) {
  // News about the business already shown is ignored, so that a refresh of its summary neither
  // hides the form nor restarts the listeners.
  if (business_ && business && business_->id == business->id) return;
  business_ = business;
  stack_->setCurrentIndex(0);
  // Both old subscriptions are replaced before the check below, so that with no business selected
  // nothing of the previous one still reaches the form.
  partySubscription_ = Subscription();
  currenciesSubscription_ = Subscription();
  if (!business_) return;
  currenciesSubscription_ = container_.listen(
      businessCurrenciesProvider(business_->id),
      [this](const AsyncValue<std::vector<BusinessCurrencyInfo>>& value) {
        // A list without a value, as while loading, counts as empty; currencyChoices then still
        // offers the form's own currency.
        currencies_ = value.value().value_or(std::vector<BusinessCurrencyInfo>());
        refreshCurrencies();
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
  // A new party has nothing to load, so the form shows at once with the base currency, without
  // waiting for the list of currencies.
  if (!id_) {
    if (currencyCode_.empty()) currencyCode_ = business_->baseCurrencyCode;
    refreshCurrencies();
    stack_->setCurrentIndex(1);
    name_->setFocus();
    return;
  }
  partySubscription_ = container_.listen(
      partyProvider({.businessId = business_->id, .id = *id_, .kind = kind_}),
      [this](const AsyncValue<Party>& value) {
        // Until the party has a value, the stack stays on the waiting page chosen above.
        if (value.hasValue()) fillOnce(*value.value());
      },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

// Runs for the first value of the party; filled_ turns later ones away. rowVersion_ therefore
// stays the one read together with the values shown, and input sends that one back.
void PartyFormScreen::fillOnce(const Party& party) {
  if (filled_) return;
  filled_ = true;
  loaded_ = party;
  lineOf(name_)->setText(qs(party.name));
  lineOf(code_)->setText(qs(party.code));
  lineOf(phone_)->setText(qs(party.phone.value_or("")));
  lineOf(email_)->setText(qs(party.email.value_or("")));
  lineOf(address_)->setText(qs(party.address.value_or("")));
  notesEdit_->setPlainText(qs(party.notes.value_or("")));
  lineOf(creditLimit_)
      ->setText(party.creditLimit ? displayDigits(this, qs(party.creditLimit->toString()))
                                  : QString());
  // Must be set before refreshCurrencies, which selects this code and adds it to the choices when
  // it is not active.
  currencyCode_ = party.currencyCode;
  rowVersion_ = party.rowVersion;
  refreshCurrencies();
  stack_->setCurrentIndex(1);
  name_->setFocus();
}

void PartyFormScreen::refreshCurrencies() {
  // The currencies can arrive before showBusiness sets the base currency, or before an edited
  // party is loaded. A new party takes the base currency here; an edited one stays empty until
  // fillOnce gives its own.
  if (currencyCode_.empty() && business_ && !id_) currencyCode_ = business_->baseCurrencyCode;
  currencyBox_->clear();
  for (const std::string& code : currencyChoices(currencies_, currencyCode_)) {
    currencyBox_->addItem(qs(code));
  }
  // On a drop-down that cannot be edited, this selects the item with that text; currencyChoices
  // has made sure there is one unless the code is empty.
  currencyBox_->setCurrentText(qs(currencyCode_));
}

// Uses |= and not ||, which would stop at the first failure: with |= each field is checked and all
// errors show together. Fields that this kind or mode hides are given no error, so their text is
// not judged.
bool PartyFormScreen::validate() {
  const Validators validators(languageOf(this));
  const AppLocalizations& l10n = l10nOf(this);
  const std::string phone = phone_->text();
  bool failed = false;
  failed |= name_->setError(validators.required(name_->text()));
  failed |= phone_->setError(kind_ == PartyKind::customer ? validators.mobile(phone)
                                                          : std::optional<std::string>());
  failed |= email_->setError(kind_ == PartyKind::supplier ? validators.optionalEmail(email_->text())
                                                          : std::optional<std::string>());
  failed |= creditLimit_->setError(
      kind_ == PartyKind::customer ? amountValidator(l10n, {.optional = true})(creditLimit_->text())
                                   : std::nullopt);
  failed |= opening_->setError(
      !id_ ? amountValidator(l10n, {.allowZero = true, .optional = true})(opening_->text())
           : std::nullopt);
  return !failed;
}

// Expects validate to have passed, since the amounts are parsed here without a way to report an
// error. The request identifier and the opening balance go with a new party, the row version with
// an edited one.
PartyInput PartyFormScreen::input() const {
  const bool customer = kind_ == PartyKind::customer;
  PartyInput input;
  input.id = id_;
  if (!id_) input.clientRequestId = clientRequestId_;
  input.currencyCode = currencyCode_;
  input.name = name_->text();
  input.phone = phone_->text();
  input.code = code_->text();
  input.address = address_->text();
  input.notes = notesEdit_->toPlainText().toStdString();
  // Fields this kind does not show go back as they were loaded.
  input.email = customer ? (loaded_ ? loaded_->email : std::nullopt) : email_->text();
  if (customer) {
    input.creditLimit = textOrNone(creditLimit_->text()) ? DecimalFormat::parseInput(creditLimit_->text())
                                                         : std::nullopt;
  } else if (loaded_) {
    input.creditLimit = loaded_->creditLimit;
  }
  if (!id_ && textOrNone(opening_->text())) {
    input.openingBalance = DecimalFormat::parseInput(opening_->text());
  }
  input.rowVersion = id_ ? rowVersion_ : std::nullopt;
  return input;
}

QCoro::Task<void> PartyFormScreen::save() {
  // Enter in a field gets here even while Save is disabled, so busy is checked again. validate
  // comes last because it writes errors into the fields.
  if (!business_ || busy_->busy() || !validate()) co_return;
  // The screen may be destroyed while the save is awaited. The work therefore uses local copies
  // and no members, and self is checked before the router is touched.
  QPointer<PartyFormScreen> self(this);
  const std::string businessId = business_->id;
  const PartyKind kind = kind_;
  auto saved = std::make_shared<std::optional<Party>>();
  std::shared_ptr<LedgerApi> ledger = container_.read(ledgerRepositoryProvider);
  StateContainer* container = &container_;
  PartyInput partyInput = input();
  QCoro::Task<bool> running = busy_->run(
      [=] { return saveAndRefresh(ledger, container, businessId, kind, partyInput, saved); },
      textFor(this, p::changesSaved));
  const bool ok = co_await std::move(running);
  // `saved` is read after the run has ended; its id is what gives a newly created party its route.
  if (!ok || !self || !*saved) co_return;
  self->router_.go(routeOf(kind) + QStringLiteral("/") + qs((*saved)->id));
}

}  // namespace quenvar
