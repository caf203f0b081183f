/*
 * Shows a party that is both customer and supplier as two balances and a net, and runs the actions
 * on that pair: offsetting one side against the other, opening the other record, sharing both
 * statements, and making or removing the link. The actions are coroutines started from button
 * clicks, and the widget that started one may be gone when it resumes. They therefore hold copies
 * of what they need and check a QPointer before touching the interface again. The actions that
 * change the books go through LedgerApi first and call invalidateLedger() only after success, so
 * that the data read from the container is refreshed.
 */
#include "ledger/screens/parties/linked_party_card.h"

#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "core/decimal_format.h"
#include "core/describe_error.h"
#include "core/log_categories.h"
#include "core/validators.h"
#include "ledger/ledger_api.h"
#include "ledger/linked_sides.h"
#include "ledger/screens/entry_forms/ledger_field.h"
#include "ledger/screens/ledger_widgets.h"
#include "ledger/screens/entry_forms/quick_entry.h"
#include "ledger/screens/sharing/receipts.h"
#include "ledger/screens/sharing/share_preview.h"
#include "ledger/share_rules.h"
#include "localization/texts/ledger_share_texts.h"
#include "localization/texts/ledger_texts.h"
#include "localization/texts/localization_texts.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "platform/uuid.h"
#include "services/shared_providers.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/forms/confirm_action.h"
#include "ui/forms/date_field.h"
#include "ui/forms/show_message.h"
#include "ui/navigation/dialog_result.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace quenvar {

namespace {

namespace l = texts::linkedParty;

// The key becomes the object name by which the button can be found. Inside a QDialog a push button
// is an auto-default one, so this is switched off to keep Enter from pressing whichever button has
// the focus order's favour.
QPushButton* actionButton(QWidget* parent, const char* key, const Text& label) {
  auto* button = new QPushButton(textFor(parent, label), parent);
  button->setObjectName(QString::fromLatin1(key));
  setStyleRole(button, "variant", QStringLiteral("tonal"));
  button->setAutoDefault(false);
  return button;
}

PartyKind otherKind(PartyKind kind) {
  return kind == PartyKind::customer ? PartyKind::supplier : PartyKind::customer;
}

// Does nothing when the widget has gone while the request ran: there is no window left to show the
// message in and no language to describe the error in.
void showFailure(const QPointer<QWidget>& context, const std::exception& error) {
  if (context) showMessage(context, qs(describeError(l10nOf(context), error)), true);
}

// The arguments are taken by value, as the coroutine's frame must own them while the request is
// pending. `container` is a plain pointer and has to outlive the task. An exception from
// recordOffset() leaves before the invalidation and reaches whoever awaits this task.
QCoro::Task<void> postOffset(std::shared_ptr<LedgerApi> ledger, StateContainer* container,
                             std::string businessId, OffsetBodyArgs offset) {
  QCoro::Task<TransactionDetails> posting = ledger->recordOffset(businessId, std::move(offset));
  co_await std::move(posting);
  invalidateLedger(*container, businessId);
}

}  // namespace

// ---- the card ----------------------------------------------------------------------------------

LinkedPartyCard::LinkedPartyCard(StateContainer& container, Router& router,
                                 BusinessSummary business, Party party, QWidget* parent)
    : QFrame(parent),
      container_(container),
      router_(router),
      business_(std::move(business)),
      party_(std::move(party)) {
  setObjectName(QStringLiteral("linked.card"));
  setProperty("role", QStringLiteral("card"));
  // Computed from party_, as the constructor's argument has been moved from. The balances, the net
  // and the choice of buttons below come from this one snapshot.
  const LinkedSides sides = LinkedSides::of(party_);
  const QuenvarTheme theme = themeOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(8);

  auto* heading = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(lineIcon(LineGlyph::link, theme.scheme.primary).pixmap(20, 20));
  // The sentence names the opposite record: on a supplier's card it says the party is also a
  // customer, and the other way round.
  auto* title = new QLabel(textFor(this,
                                   party_.kind == PartyKind::supplier ? l::sameAsCustomer
                                                                      : l::sameAsSupplier,
                                   {{"name", party_.linkedPartyName.value_or("")}}),
                           this);
  title->setWordWrap(true);
  setStyleRole(title, "textStyle", QStringLiteral("titleSmall"));
  heading->addWidget(icon);
  heading->addWidget(title, 1);
  column->addLayout(heading);

  auto* sidesGrid = new QGridLayout;
  sidesGrid->addWidget(new QLabel(textFor(this, l::owesYou), this), 0, 0);
  sidesGrid->addWidget(new MoneyText(sides.owesYou, sides.owesYouCurrency, {}, this), 0, 1,
                       Qt::AlignTrailing);
  sidesGrid->addWidget(new QLabel(textFor(this, l::youOwe), this), 1, 0);
  sidesGrid->addWidget(new MoneyText(sides.youOwe, sides.youOweCurrency, {}, this), 1, 1,
                       Qt::AlignTrailing);
  column->addLayout(sidesGrid);
  auto* divider = new QFrame(this);
  divider->setProperty("role", QStringLiteral("divider"));
  divider->setFixedHeight(1);
  column->addWidget(divider);
  auto* net = new QLabel(this);
  net->setWordWrap(true);
  // A net exists only when both sides are in one currency; otherwise a sentence says that they
  // differ, and the label has no "linked.net" name.
  if (sides.sameCurrency) {
    net->setObjectName(QStringLiteral("linked.net"));
    // The signed net goes in to choose the wording, while the amount is formatted from its
    // absolute value. A net of -30 thus reads as a sentence about 30, with the direction told in
    // words instead of a minus sign.
    net->setText(qs(netSentence(
        l10nOf(this), sides.net(),
        isolateLtr(formatMoney(this, sides.net().abs(), party_.currencyCode)).toStdString())));
  } else {
    net->setText(textFor(this, l::differentCurrencies));
  }
  column->addWidget(net);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  // An offset needs one currency, something to set off and the right to write payments. When
  // offsetMaximum() is zero the button is left out, so the dialog does not open with a limit that
  // no positive amount could meet.
  const bool canOffset = sides.sameCurrency && sides.offsetMaximum().sign() > 0 &&
                         BusinessPermissions::can(business_, "payments.write");
  if (canOffset) {
    QPushButton* offsetButton = actionButton(this, "linked.offset", texts::ledgerTypes::offset);
    connect(offsetButton, &QPushButton::clicked, this,
            [this] { startDetached(ledgerLog(), "offset in linked party card", offset()); });
    actions->addWidget(offsetButton);
  }
  QPushButton* open = actionButton(this, "linked.open", l::openOther);
  // Copied into the handler because `sides` ends with the constructor, long before the click.
  const QString other = qs(sides.otherRoute);
  connect(open, &QPushButton::clicked, this, [this, other] { router_.go(other); });
  actions->addWidget(open);
  QPushButton* share = actionButton(this, "linked.share", l::shareBoth);
  // shareBothSides() takes the business and the party by value, so the running task keeps its own
  // copies even if the card is rebuilt meanwhile.
  connect(share, &QPushButton::clicked, this, [this] {
    startDetached(ledgerLog(), "shareBothSides in linked party card",
                  shareBothSides(this, container_, business_, party_));
  });
  actions->addWidget(share);
  // The link joins a customer record and a supplier record, so the button asks for write
  // permission on both.
  if (BusinessPermissions::can(business_, "customers.write") &&
      BusinessPermissions::can(business_, "suppliers.write")) {
    QPushButton* remove = actionButton(this, "linked.remove", l::removeLink);
    connect(remove, &QPushButton::clicked, this, [this] {
      startDetached(ledgerLog(), "removeLink in linked party card", removeLink());
    });
    actions->addWidget(remove);
  }
  actions->addStretch(1);
  column->addLayout(actions);
}

// Opens the dialog and waits for it to close. The dialog does the posting itself in
// OffsetDialog::save(); this coroutine only creates and removes it. Nothing of the card is used
// after the wait, so the card may be replaced while the dialog is open.
QCoro::Task<void> LinkedPartyCard::offset() {
  const LinkedSides sides = LinkedSides::of(party_);
  auto* dialog = new OffsetDialog(container_, business_.id, sides.customerId, qs(party_.name),
                                  party_.currencyCode, sides.offsetMaximum(), window());
  adoptWindowContext(dialog, this);
  // The dialog is a child of the window and may be deleted along with it during the wait; the
  // guard then turns null and the second deletion is skipped.
  QPointer<OffsetDialog> guard(dialog);
  dialog->open();
  co_await dialogResult(dialog);
  if (guard) guard->deleteLater();
}

// Clears the link after a confirmation. The link is addressed through the customer's id, whichever
// side this card shows, and passing no supplier removes it.
QCoro::Task<void> LinkedPartyCard::removeLink() {
  QPointer<QWidget> self(this);
  // The container and the ids are taken out of the card before the first suspension. After the
  // request only these locals are used, so the ledger is invalidated even if the card has been
  // destroyed by then.
  StateContainer* container = &container_;
  const std::string businessId = business_.id;
  const std::string customerId = LinkedSides::of(party_).customerId;
  auto asking =
      confirmAction(this, textFor(this, l::removeLinkQuestion), textFor(this, l::removeLink));
  // Ends on a refusal and also when the card disappeared while the question was open.
  if (!co_await std::move(asking) || !self) co_return;
  std::shared_ptr<LedgerApi> ledger = container->read(ledgerRepositoryProvider);
  try {
    QCoro::Task<Party> unlinking = ledger->linkParty(businessId, customerId, std::nullopt);
    co_await std::move(unlinking);
  } catch (const std::exception& error) {
    showFailure(self, error);
    co_return;
  }
  invalidateLedger(*container, businessId);
}

// ---- the offset dialog -------------------------------------------------------------------------

OffsetDialog::OffsetDialog(StateContainer& container, std::string businessId,
                           std::string customerId, const QString& name, std::string currencyCode,
                           Decimal maximum, QWidget* parent)
    : QDialog(parent),
      container_(container),
      businessId_(std::move(businessId)),
      customerId_(std::move(customerId)),
      currencyCode_(std::move(currencyCode)),
      maximum_(std::move(maximum)),
      clientRequestId_(uuid::v4()) {
  setObjectName(QStringLiteral("offset"));
  const std::string shownName = name.toStdString();
  setWindowTitle(textFor(parent, l::offsetTitle, {{"name", shownName}}));
  setFixedWidth(420 + 48);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(12);
  auto* title = new QLabel(windowTitle(), this);
  setStyleRole(title, "textStyle", QStringLiteral("titleLarge"));
  column->addWidget(title);
  auto* explanation =
      new QLabel(textFor(parent, l::offsetExplanation, {{"name", shownName}}), this);
  explanation->setWordWrap(true);
  column->addWidget(explanation);
  // Starts at today's date from the clock provider, not from the system clock directly, so the
  // date follows whichever clock the container holds.
  date_ = new DateField(container_.read(clockProvider)->today(), texts::ledgerShare::date, this);
  date_->button()->setObjectName(QStringLiteral("offset.date"));
  column->addWidget(date_);
  // Prefilled with the largest amount allowed, since setting off the full common amount needs no
  // typing then.
  auto* amount = new QLineEdit(qs(maximum_.toString()));
  amount->setObjectName(QStringLiteral("offset.amount"));
  amount->setLayoutDirection(Qt::LeftToRight);
  amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  auto* code = new QLabel(qs(currencyCode_), amount);
  amount->setTextMargins(0, 0, code->sizeHint().width() + 8, 0);
  code->move(0, 0);
  amount_ = new LedgerField(l::amount, amount);
  column->addWidget(amount_);
  auto* limit = new QLabel(
      textFor(parent, l::atMost,
              {{"amount", isolateLtr(formatMoney(parent, maximum_, currencyCode_)).toStdString()}}),
      this);
  limit->setWordWrap(true);
  setStyleRole(limit, "textStyle", QStringLiteral("bodySmall"));
  setStyleRole(limit, "tone", QStringLiteral("muted"));
  column->addWidget(limit);
  auto* note = new QLineEdit;
  note->setObjectName(QStringLiteral("offset.note"));
  note_ = new LedgerField(l::descriptionOptional, note);
  column->addWidget(note_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(textFor(parent, texts::common::cancel), this);
  cancel->setObjectName(QStringLiteral("offset.cancel"));
  setStyleRole(cancel, "variant", QStringLiteral("text"));
  cancel->setAutoDefault(false);
  auto* saveButton = new QPushButton(textFor(parent, texts::ledgerTypes::offset), this);
  saveButton->setObjectName(QStringLiteral("offset.save"));
  // Enter saves from the text fields; the cancel button above gives up its auto-default so that it
  // does not compete for the key.
  saveButton->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(saveButton);
  column->addLayout(buttons);
  busy_ = new BusyActionBinding(this);
  busy_->bindButton(saveButton);
  busy_->bindButton(cancel);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(saveButton, &QPushButton::clicked, this,
          [this] { startDetached(ledgerLog(), "save in linked party card", save()); });
  // With the whole amount selected, the first digit typed replaces the prefilled maximum instead
  // of being added to it.
  amount->setFocus();
  amount->selectAll();
}

// Checks the amount, posts the offset and closes the dialog. With a maximum of 500, an input of
// 500 passes and 500.01 is stopped with the "at most" message. When the posting does not succeed
// the dialog stays open with what was typed.
QCoro::Task<void> OffsetDialog::save() {
  const std::string typed = amount_->text();
  std::optional<std::string> error = amountValidator(l10nOf(this))(typed);
  const std::optional<Decimal> value = DecimalFormat::parseInput(typed);
  // The limit is tested only when the validator found nothing, so its own message is not
  // overwritten by this one.
  if (!error && value && *value > maximum_) {
    error = quenvar::tr(l10nOf(this), l::atMost,
               {{"amount", formatMoney(DisplayPrefs::optionsOf(this), maximum_, currencyCode_)}});
  }
  // setError() comes first so that the field shows the new error, or loses an old one, even while
  // a save is running; the busy test then stops a second save from starting.
  if (amount_->setError(error) || busy_->busy()) co_return;
  QPointer<OffsetDialog> self(this);
  OffsetBodyArgs offset{};
  offset.customerId = customerId_;
  offset.date = date_->date();
  // Dereferenced without a test: amountValidator() has to reject any text that parseInput() cannot
  // read.
  offset.amount = *value;
  offset.description = note_->text();
  offset.clientRequestId = clientRequestId_;
  std::shared_ptr<LedgerApi> ledger = container_.read(ledgerRepositoryProvider);
  // These locals are what the action below captures, by value. It must not use a member, because
  // that would tie the running request to the life of the dialog.
  StateContainer* container = &container_;
  const std::string businessId = businessId_;
  // The text is looked up while the dialog still exists, since the language is found through the
  // widget.
  const QString saved = textFor(this, l::savedAndPosted);
  QCoro::Task<bool> running =
      busy_->run([=] { return postOffset(ledger, container, businessId, offset); });
  const bool ok = co_await std::move(running);
  if (!ok || !self) co_return;
  // The dialog closes: the message goes to the window below it.
  QWidget* below = self->parentWidget();
  self->accept();
  if (below != nullptr) showMessage(below, saved);
}

// ---- linking -----------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> askMobile(QWidget* context) {
  auto dialog = std::make_unique<QDialog>(context->window());
  adoptWindowContext(dialog.get(), context);
  dialog->setObjectName(QStringLiteral("link.mobileDialog"));
  auto* column = new QVBoxLayout(dialog.get());
  auto* title = new QLabel(textFor(context, l::needsMobile), dialog.get());
  title->setWordWrap(true);
  setStyleRole(title, "textStyle", QStringLiteral("titleMedium"));
  column->addWidget(title);
  auto* phone = new QLineEdit;
  phone->setObjectName(QStringLiteral("link.mobile"));
  phone->setLayoutDirection(Qt::LeftToRight);
  phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  auto* field = new LedgerField(texts::parties::mobileNumber, phone);
  column->addWidget(field);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(textFor(context, texts::common::cancel), dialog.get());
  setStyleRole(cancel, "variant", QStringLiteral("text"));
  cancel->setAutoDefault(false);
  auto* save = new QPushButton(textFor(context, texts::parties::save), dialog.get());
  save->setObjectName(QStringLiteral("link.mobileSave"));
  save->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(save);
  column->addLayout(buttons);
  QDialog* d = dialog.get();
  QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
  QObject::connect(save, &QPushButton::clicked, d, [d, field, phone] {
    // setError() answers whether there is an error. An invalid number therefore keeps the dialog
    // open with the message under the field, and only a valid one accepts it.
    if (!field->setError(Validators(languageOf(d)).mobile(phone->text().toStdString()))) {
      d->accept();
    }
  });
  phone->setFocus();
  d->open();
  const std::optional<int> result = co_await dialogResult(d);
  // A dialog that ended without a result compares unequal to Accepted as well, so it is treated
  // like a cancel.
  if (result != QDialog::Accepted) co_return std::nullopt;
  co_return phone->text();
}

// Gives a party its counterpart of the other kind, newly made or already existing, and links the
// two. `business` and `party` are taken by value, because the coroutine goes on using them across
// several dialogs and requests. Leaving a dialog at any step ends the whole action before the link
// is made.
QCoro::Task<void> linkOtherRecord(QWidget* context, StateContainer& container, Router& router,
                                  BusinessSummary business, Party party) {
  QPointer<QWidget> self(context);
  StateContainer* state = &container;
  const PartyKind other = otherKind(party.kind);
  // The choice: a new record made from this one, or an existing one.
  std::optional<bool> createNew;
  {
    QDialog sheet(context->window());
    adoptWindowContext(&sheet, context);
    sheet.setObjectName(QStringLiteral("link.sheet"));
    auto* column = new QVBoxLayout(&sheet);
    auto* fresh = actionButton(&sheet, "link.createNew",
                               other == PartyKind::supplier ? l::newSupplierRecord
                                                            : l::newCustomerRecord);
    auto* existing = actionButton(&sheet, "link.chooseExisting", l::chooseExisting);
    column->addWidget(fresh);
    column->addWidget(existing);
    QObject::connect(fresh, &QPushButton::clicked, &sheet, [&] {
      createNew = true;
      sheet.accept();
    });
    QObject::connect(existing, &QPushButton::clicked, &sheet, [&] {
      createNew = false;
      sheet.accept();
    });
    // open() returns at once and the wait happens in the next line, so the event loop keeps
    // running. The block around the sheet ends before the next step, which removes the sheet
    // before another dialog appears.
    sheet.open();
    co_await dialogResult(&sheet);
  }
  if (!createNew || !self) co_return;
  std::shared_ptr<LedgerApi> ledger = state->read(ledgerRepositoryProvider);
  try {
    std::string otherId;
    if (*createNew) {
      std::optional<std::string> phone = party.phone;
      // Only a new customer must have a usable mobile number. A new supplier takes the phone as it
      // stands, even when there is none. The number asked for here goes into the new record; the
      // record the link starts from keeps its own.
      if (other == PartyKind::customer && (!phone || !Validators::normalizeMobile(*phone))) {
        if (!self) co_return;
        auto asking = askMobile(self);
        const std::optional<QString> typed = co_await std::move(asking);
        if (!typed) co_return;
        phone = typed->toStdString();
      }
      PartyInput input;
      // The new record is made from the party's currency, name, phone, email and address; its
      // balance and its entries are not carried over.
      input.clientRequestId = uuid::v7();
      input.currencyCode = party.currencyCode;
      input.name = party.name;
      input.phone = phone;
      input.email = party.email;
      input.address = party.address;
      QCoro::Task<Party> saving = ledger->saveParty(business.id, other, input);
      otherId = (co_await std::move(saving)).id;
    } else {
      if (!self) co_return;
      // The list offers records of the opposite kind only, so a customer can be linked to a
      // supplier but not to another customer.
      auto picking = pickParty(self, *state, router, business, other);
      const std::optional<Party> chosen = co_await std::move(picking);
      if (!chosen) co_return;
      otherId = chosen->id;
    }
    // linkParty() expects the customer's id first and the supplier's second. Started from supplier
    // S1 with the customer C1 chosen, the call gets C1, S1; started from C1 it gets the same pair.
    const bool customer = party.kind == PartyKind::customer;
    QCoro::Task<Party> linking = ledger->linkParty(business.id, customer ? party.id : otherId,
                                                   customer ? otherId : party.id);
    co_await std::move(linking);
  } catch (const std::exception& error) {
    showFailure(self, error);
    co_return;
  }
  // The ledger is invalidated even when the starting widget has gone, because other screens show
  // the same parties; the message needs the widget.
  invalidateLedger(*state, business.id);
  if (self) showMessage(self, textFor(self, texts::parties::changesSaved));
}

// Loads both records' statements, lays them out on one paper and opens the share preview. The
// requests run one after another, and a failure in any of them ends in the one handler below with
// nothing shared.
QCoro::Task<void> shareBothSides(QWidget* context, StateContainer& container,
                                 BusinessSummary business, Party party) {
  QPointer<QWidget> self(context);
  std::shared_ptr<LedgerApi> ledger = container.read(ledgerRepositoryProvider);
  std::shared_ptr<const ChannelRegistry> channels = container.read(channelRegistryProvider);
  // Taken before the first wait, like the ledger and the channels, so the container is not needed
  // afterwards and the paper carries the date of the click even if loading passes midnight.
  const auto today = container.read(clockProvider)->today();
  try {
    QCoro::Task<Party> loading = ledger->party(business.id, otherKind(party.kind),
                                               party.linkedPartyId.value_or(std::string()));
    const Party other = co_await std::move(loading);
    // Sorts the two records by role, so the paper puts the customer's side and the supplier's side
    // in the same places whichever card it was started from. Both references point into the
    // coroutine's frame and stay valid across the waits.
    const Party& customer = party.kind == PartyKind::customer ? party : other;
    const Party& supplier = party.kind == PartyKind::customer ? other : party;
    QCoro::Task<LedgerData> customerLoad =
        ledger->partyLedger(business.id, PartyKind::customer, customer.id);
    const LedgerData customerStatement = co_await std::move(customerLoad);
    QCoro::Task<LedgerData> supplierLoad =
        ledger->partyLedger(business.id, PartyKind::supplier, supplier.id);
    const LedgerData supplierStatement = co_await std::move(supplierLoad);
    if (!self) co_return;
    // The options come from the widget, hence the test just before; language and digits are those
    // in force once the data has arrived, not those at the click.
    const DisplayOptions options = DisplayPrefs::optionsOf(self);
    QCoro::Task<std::shared_ptr<const PaintedPaper>> laying = layOutBothSidesPaper(
        options, PaperFonts::of(options.language), business, customer,
        supplier, customerStatement, supplierStatement, today);
    std::shared_ptr<const PaintedPaper> paper = co_await std::move(laying);
    // Laying out is a wait too, so the widget has to be tested again before a preview is opened
    // over it.
    if (!self) co_return;
    auto* content = new BothSidesContent(std::move(paper));
    // The file is named after the customer's code from either side, so sharing from the supplier's
    // card gives the same name.
    co_await showSharePreview(self, channels, content,
                              qs(pictureFileName(PictureKind::bothSides, customer.code)),
                              texts::ledgerShare::bothSides);
  } catch (const std::exception& error) {
    showFailure(self, error);
  }
}

}  // namespace quenvar
