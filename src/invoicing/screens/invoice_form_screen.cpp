/*
 * Shows the form for a new invoice and records it. Typed text and choices go into one draft; the
 * totals, labels and visible parts are worked out again from that draft by refresh(), while
 * rebuildLines() makes the line cards anew whenever lines or what the cards show has changed. The
 * constructor builds the widgets before it listens to settings, categories and cash accounts,
 * since those callbacks write into them. Picking, scanning and saving are coroutines that may
 * outlive the form, so they check a guarded pointer after each wait. Saving checks the draft,
 * records it through the ledger, and then opens the recorded transaction.
 */
#include "invoicing/screens/invoice_form_screen.h"

#include "accounts/account_providers.h"
#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "core/describe_error.h"
#include "core/log_categories.h"
#include "invoicing/item_sales.h"
#include "invoicing/screens/invoice_dialogs.h"
#include "ledger/ledger_api.h"
#include "ledger/screens/entry_forms/entry_form_parts.h"
#include "ledger/screens/entry_forms/ledger_field.h"
#include "ledger/screens/entry_forms/quick_entry.h"
#include "ledger/ledger_display.h"
#include "localization/texts/invoicing_texts.h"
#include "localization/texts/ledger_texts.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "platform/uuid.h"
#include "services/shared_providers.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/forms/date_field.h"
#include "ui/forms/form_field.h"
#include "ui/forms/keyboard_order.h"
#include "ui/forms/show_message.h"
#include "ui/lists/card_list.h"
#include "ui/lists/list_rows.h"
#include "ui/navigation/dialog_result.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenvar {

namespace txt = texts::invoicing;

namespace {

// The label is forced left to right, so an amount keeps its reading order when the form is laid
// out right to left.
QLabel* figure(const QString& key) {
  auto* label = new QLabel;
  label->setObjectName(key);
  label->setLayoutDirection(Qt::LeftToRight);
  setStyleRole(label, "weight", QStringLiteral("600"));
  return label;
}

// The stretch goes directly after `stretchAfter`, which pushes the later widgets to the far edge
// (label left, figure right). When it is the last widget, the whole group is packed at the start
// instead. With none given, the widgets share the full width.
QWidget* row(std::initializer_list<QWidget*> widgets, QWidget* stretchAfter = nullptr) {
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : widgets) {
    layout->addWidget(w);
    if (w == stretchAfter) layout->addStretch(1);
  }
  return holder;
}

QPushButton* button(const QString& text, const QString& key, const char* variant) {
  auto* b = new QPushButton(text);
  b->setObjectName(key);
  setStyleRole(b, "variant", QString::fromLatin1(variant));
  return b;
}

// Records the invoice and refreshes the ledger views; keeps the transaction id in `savedId`.
QCoro::Task<void> recordAndRefresh(std::shared_ptr<LedgerApi> ledger, StateContainer* container,
                                   std::string businessId, InvoiceInput input,
                                   std::shared_ptr<std::string> savedId) {
  // The arguments are taken by value, so the coroutine owns them while it waits; `container` is a
  // bare pointer and must outlive the call. If recording throws, `savedId` stays empty, no view is
  // refreshed, and the exception goes on to the caller.
  QCoro::Task<TransactionDetails> recording = ledger->recordInvoice(businessId, std::move(input));
  TransactionDetails details = co_await std::move(recording);
  *savedId = details.summary.id;
  invalidateLedger(*container, businessId);
}

// Gives the picker the quantities sold per item over the last 90 days; a failure is ignored.
QCoro::Task<void> loadSold(QPointer<ItemPickerDialog> picker, std::shared_ptr<LedgerApi> ledger,
                           std::string businessId, std::chrono::year_month_day today) {
  try {
    // Counting goes through sys_days because a year_month_day has no day arithmetic. For
    // 2024-03-31 the range starts at 2024-01-01. The range ends at the date passed in, which
    // pickLine() takes from the invoice's date field.
    auto from = std::chrono::year_month_day(std::chrono::sys_days(today) - std::chrono::days(90));
    QCoro::Task<std::vector<ItemSales>> asking = ledger->itemSales(businessId, from, today);
    std::vector<ItemSales> rows = co_await std::move(asking);
    std::map<std::string, Decimal> sold;
    for (const auto& r : rows) {
      // Sales without an item id have no row in the picker to rank, so they are passed over.
      if (r.itemId) sold[*r.itemId] = r.quantity;
    }
    // The person may have closed the picker while the query ran; the guarded pointer is then null
    // and the result is dropped.
    if (picker) picker->setSold(std::move(sold));
  } catch (const std::exception&) {
  }
}

}  // namespace

InvoiceFormScreen::InvoiceFormScreen(StateContainer& container, Router& router,
                                     std::optional<std::string> customerId, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  setObjectName(QStringLiteral("InvoiceFormScreen"));
  // Both ids are made once per form, not once per save, so pressing Save again after a failure
  // sends the same pair.
  clientRequestId_ = uuid::v7();
  paymentRequestId_ = uuid::v7();
  date_ = container.read(clockProvider)->today();
  business_ = container.read(selectedBusinessProvider);
  // Must be set before build(), which reads it to hide the customer chips and to choose the first
  // focus.
  namedCustomer_ = customerId.has_value();
  build();
  // Without a selected business build() has made only the waiting page, so there is no field for
  // the subscriptions below to fill.
  if (!business_) return;
  const std::string id = business_->id;
  QPointer<InvoiceFormScreen> self(this);
  subscriptions_.push_back(container_.listen(
      invoiceSettingsProvider(id),
      [this](const AsyncValue<InvoiceSettings>& value) {
        // While the settings are loading or have failed, the last known ones stay in use.
        if (!value.hasValue()) return;
        settings_ = *value.value();
        // The rate from the settings is filled in once only. A later change of settings therefore
        // does not overwrite a rate the person has typed since. Setting the text also runs the
        // field's textChanged handler, which is how the rate reaches the draft.
        if (!taxPrefilled_ && settings_.taxEnabled && settings_.taxRate) {
          taxPrefilled_ = true;
          qobject_cast<QLineEdit*>(tax_->input())
              ->setText(displayDigits(this, qs(settings_.taxRate->toString())));
        }
        // The cards depend on the settings: the business type decides whether a line has the
        // passenger, ticket and travel date fields.
        rebuildLines();
      },
      ListenOptions{.fireImmediately = true, .onError = {}}));
  subscriptions_.push_back(container_.listen(
      categoriesProvider(id),
      [this](const AsyncValue<std::vector<CategoryInfo>>& value) {
        // Without a value the list is emptied rather than kept. The cards are rebuilt because
        // their category boxes are filled only when a card is made.
        categories_ = value.hasValue() ? incomeCategories(*value.value()) : std::vector<CategoryInfo>{};
        rebuildLines();
      },
      ListenOptions{.fireImmediately = true, .onError = {}}));
  subscriptions_.push_back(container_.listen(
      cashAccountsProvider(id),
      [this](const AsyncValue<std::vector<CashAccountInfo>>& value) {
        // refresh() settles the draft's cash account against the new list and then refills the
        // account box from it.
        accounts_ = value.hasValue() ? *value.value() : std::vector<CashAccountInfo>{};
        refresh();
      },
      ListenOptions{.fireImmediately = true, .onError = {}}));
  if (customerId) {
    startDetached(invoicingLog(), "loadCustomer in invoice form screen",
                  loadCustomer(id, *customerId));
  }
}

InvoiceFormScreen::~InvoiceFormScreen() = default;

QCoro::Task<void> InvoiceFormScreen::loadCustomer(std::string businessId, std::string customerId) {
  QPointer<InvoiceFormScreen> self(this);
  // The ledger is fetched before the wait; after it, the form is touched only through `self`, as
  // it may have been closed meanwhile.
  std::shared_ptr<LedgerApi> ledger = container_.read(ledgerRepositoryProvider);
  try {
    QCoro::Task<Party> asking = ledger->party(businessId, PartyKind::customer, customerId);
    Party party = co_await std::move(asking);
    if (self) self->setCustomer(party);
  } catch (const std::exception&) {
    // The form stays without a customer; Save then asks for one.
  }
}

// Runs once, from the constructor. With no business it returns before `lines_` is made, which is
// why rebuildLines() and refresh() begin by testing that pointer.
void InvoiceFormScreen::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  if (!business_) {
    outer->addWidget(waitingPage());
    return;
  }
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);

  customerChip_ = button(textFor(this, txt::chooseCustomer), QStringLiteral("invoice.customer"), "outlined");
  // A click on a checkable button flips its mark by itself, whatever the person then decides.
  // refresh() sets the marks of both chips again from the draft, so each click handler has to end
  // there.
  customerChip_->setCheckable(true);
  walkInChip_ = button(textFor(this, txt::walkIn), QStringLiteral("invoice.walkIn"), "outlined");
  walkInChip_->setCheckable(true);
  chips_ = row({customerChip_, walkInChip_}, walkInChip_);
  column->addWidget(chips_);
  // Hidden once placed: shown before it has a parent, it would open as a window of its own (and
  // take the activation from the application's window).
  chips_->setVisible(!namedCustomer_);
  connect(customerChip_, &QPushButton::clicked, this, [this] {
    startDetached(invoicingLog(), "pickCustomer in invoice form screen", pickCustomer());
  });
  connect(walkInChip_, &QPushButton::clicked, this, [this] {
    // Walk-in and a named customer exclude each other: this drops the customer, and setCustomer()
    // clears the walk-in flag.
    draft_.walkIn = true;
    draft_.customer.reset();
    settle();
    refresh();
  });
  auto* walkInEdit = new QLineEdit;
  walkInEdit->setObjectName(QStringLiteral("invoice.walkInName"));
  walkInName_ = new LedgerField(txt::walkInName, walkInEdit);
  column->addWidget(walkInName_);
  // No refresh() here: the name typed for a walk-in customer appears nowhere else on the form.
  connect(walkInEdit, &QLineEdit::textChanged, this,
          [this](const QString& text) { draft_.walkInName = text.toStdString(); });

  date_field_ = new DateField(date_, txt::date);
  date_field_->setObjectName(QStringLiteral("invoice.date"));
  connect(date_field_, &DateField::dateChanged, this, [this](auto date) { date_ = date; });
  column->addWidget(date_field_);

  // The cards get a layout of their own, so that position i in it is the card of draft line i.
  // refresh() finds the cards by that position; adding another widget to this layout would shift
  // them.
  auto* linesHolder = new QWidget;
  lines_ = new QVBoxLayout(linesHolder);
  lines_->setContentsMargins(0, 0, 0, 0);
  lines_->setSpacing(8);
  column->addWidget(linesHolder);

  auto* addLine = button(textFor(this, txt::addLine), QStringLiteral("invoice.addLine"), "tonal");
  auto* scanButton = button(textFor(this, txt::scanBarcode), QStringLiteral("invoice.scan"), "outlined");
  column->addWidget(row({addLine, scanButton}, scanButton));
  connect(addLine, &QPushButton::clicked, this,
          [this] { startDetached(invoicingLog(), "pickLine in invoice form screen", pickLine()); });
  connect(scanButton, &QPushButton::clicked, this,
          [this] { startDetached(invoicingLog(), "scan in invoice form screen", scan()); });
  noLines_ = new QLabel(textFor(this, txt::noLinesHint));
  setStyleRole(noLines_, "tone", QStringLiteral("muted"));
  column->addWidget(noLines_);

  // Totals.
  auto* totals = new QFrame;
  setStyleRole(totals, "role", QStringLiteral("card"));
  auto* totalsColumn = new QVBoxLayout(totals);
  subtotal_ = figure(QStringLiteral("invoice.subtotal"));
  auto* subtotalLabel = new QLabel(textFor(this, txt::subtotal));
  totalsColumn->addWidget(row({subtotalLabel, subtotal_}, subtotalLabel));
  auto* discountEdit = amountEdit(QStringLiteral("invoice.discount"));
  discount_ = new LedgerField(txt::invoiceDiscount, discountEdit);
  auto* taxEdit = amountEdit(QStringLiteral("invoice.tax"));
  tax_ = new LedgerField(txt::taxPercent, taxEdit);
  tax_->setFixedWidth(110);
  totalsColumn->addWidget(row({discount_, tax_}));
  taxAmount_ = figure(QStringLiteral("invoice.taxAmount"));
  auto* taxLabel = new QLabel(textFor(this, txt::tax));
  taxRow_ = row({taxLabel, taxAmount_}, taxLabel);
  totalsColumn->addWidget(taxRow_);
  // Tax has no field until the invoice settings turn it on: the form says where.
  taxOff_ = new QLabel(textFor(this, txt::taxOff));
  taxOff_->setObjectName(QStringLiteral("invoice.taxOff"));
  taxOff_->setWordWrap(true);
  setStyleRole(taxOff_, "tone", QStringLiteral("muted"));
  setStyleRole(taxOff_, "textStyle", QStringLiteral("bodySmall"));
  totalsColumn->addWidget(taxOff_);
  auto* divider = new QFrame;
  setStyleRole(divider, "role", QStringLiteral("divider"));
  divider->setFixedHeight(1);
  totalsColumn->addWidget(divider);
  total_ = figure(QStringLiteral("invoice.total"));
  setStyleRole(total_, "textStyle", QStringLiteral("titleMedium"));
  auto* totalLabel = new QLabel(textFor(this, txt::total));
  setStyleRole(totalLabel, "textStyle", QStringLiteral("titleMedium"));
  totalsColumn->addWidget(row({totalLabel, total_}, totalLabel));
  column->addWidget(totals);
  // The draft keeps the text as typed, not a number, so half-typed input is not lost; refresh()
  // works the figures out of it on each change.
  connect(discountEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    draft_.discount = text.toStdString();
    refresh();
  });
  connect(taxEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    draft_.taxRate = text.toStdString();
    refresh();
  });

  // Payment.
  payment_ = new QWidget;
  auto* paymentColumn = new QVBoxLayout(payment_);
  paymentColumn->setContentsMargins(0, 0, 0, 0);
  auto* paidEdit = amountEdit(QStringLiteral("invoice.paid"));
  paid_ = new LedgerField(txt::paidNow, paidEdit);
  auto* nothing = button(textFor(this, txt::nothing), QStringLiteral("invoice.paidNothing"), "text");
  auto* all = button(textFor(this, txt::all), QStringLiteral("invoice.paidAll"), "text");
  // The paid field sits in this row together with its two buttons, so hiding the row for a walk-in
  // customer hides the field as well.
  paidButtons_ = row({paid_, nothing, all});
  paymentColumn->addWidget(paidButtons_);
  remaining_ = new QLabel;
  remaining_->setObjectName(QStringLiteral("invoice.remaining"));
  paymentColumn->addWidget(remaining_);
  cash_ = new QComboBox;
  cash_->setObjectName(QStringLiteral("invoice.cash"));
  paymentColumn->addWidget(new LedgerField(txt::cashAccount, cash_));
  noCash_ = new QLabel;
  noCash_->setWordWrap(true);
  setStyleRole(noCash_, "tone", QStringLiteral("error"));
  paymentColumn->addWidget(noCash_);
  column->addWidget(payment_);
  connect(paidEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    draft_.paidNow = text.toStdString();
    refresh();
  });
  // Clearing the field fires its textChanged handler, which empties the draft's paid amount and
  // refreshes the form.
  connect(nothing, &QPushButton::clicked, paidEdit, &QLineEdit::clear);
  // Writes the total as it stands at the click, and does not follow it later. With a total of 120
  // the field gets 120; if another line then raises the total to 150, the field still says 120
  // until "All" is pressed again.
  connect(all, &QPushButton::clicked, this, [this, paidEdit] {
    paidEdit->setText(displayDigits(this, qs(invoiceFigures(draft_).total.toString())));
  });
  // `activated` fires only when the person chooses an entry, not when refresh() refills the box,
  // so a refill cannot overwrite the account in the draft.
  connect(cash_, &QComboBox::activated, this, [this](int index) {
    draft_.cashAccountId = cash_->itemData(index).toString().toStdString();
    settle();
    refresh();
  });

  description_ = new QLineEdit;
  description_->setObjectName(QStringLiteral("invoice.description"));
  column->addWidget(new LedgerField(txt::descriptionOptional, description_));
  connect(description_, &QLineEdit::textChanged, this,
          [this](const QString& text) { draft_.description = text.toStdString(); });

  save_ = button(textFor(this, txt::save), QStringLiteral("invoice.save"), "filled");
  column->addWidget(save_, 0, Qt::AlignRight);
  column->addStretch(1);
  busy_ = new BusyActionBinding(this);
  busy_->bindButton(save_);
  // Enter in a field comes here without passing through the Save button, so the button being bound
  // to the busy state is not enough; save() tests that state itself.
  auto submit = [this] { startDetached(invoicingLog(), "save in invoice form screen", save()); };
  connect(save_, &QPushButton::clicked, this, submit);
  // Enter in the last fields saves, as in the other entry forms.
  for (QLineEdit* edit : {discountEdit, taxEdit, paidEdit, description_}) {
    connect(edit, &QLineEdit::returnPressed, this, submit);
  }
  // Needed before the rebuildLines() call at the end, which sets the Tab order within this widget.
  form_ = form;
  // The first field: the customer, or the date once the route named the customer.
  focusWhenShown(namedCustomer_ ? static_cast<QWidget*>(date_field_) : customerChip_);

  page_ = new PageFrame(txt::newInvoice, scrollingForm(form),
                        {.floatingActionButton = nullptr, .actions = {}, .router = &router_});
  outer->addWidget(page_);
  // Has to come last: it ends in refresh(), which writes to nearly all the widgets made above
  // without testing them for null.
  rebuildLines();
}

// Worked out at each call from the draft and the accounts, not stored, so a caller that has just
// changed either should settle() first. Without a business the fallback currency is an empty
// string.
std::string InvoiceFormScreen::currency() const {
  return invoiceCurrency(draft_, accounts_, business_ ? business_->baseCurrencyCode : std::string());
}

// Brings the draft's cash account into line with the accounts now known. It runs before the
// currency is read in rebuildLines() and refresh(), because the currency is derived from the same
// draft.
void InvoiceFormScreen::settle() {
  if (business_) settleCashAccount(draft_, accounts_, business_->baseCurrencyCode);
}

// An empty `customer` removes the present one but leaves the walk-in flag alone. The cards are
// rebuilt, not just refreshed, because the currency stands in their field labels and those are
// written only when a card is made.
void InvoiceFormScreen::setCustomer(std::optional<Party> customer) {
  draft_.customer = std::move(customer);
  if (draft_.customer) draft_.walkIn = false;
  settle();
  rebuildLines();
}

QCoro::Task<void> InvoiceFormScreen::pickCustomer() {
  QPointer<InvoiceFormScreen> self(this);
  QCoro::Task<std::optional<Party>> picking =
      pickParty(this, container_, router_, *business_, PartyKind::customer);
  std::optional<Party> party = co_await std::move(picking);
  if (!self) co_return;
  if (party) setCustomer(party);
  // Needed on Cancel too: the click that opened the picker has already flipped the chip's mark,
  // and this puts it back to what the draft says.
  refresh();
}

QCoro::Task<void> InvoiceFormScreen::pickSupplier(std::size_t index) {
  QPointer<InvoiceFormScreen> self(this);
  QCoro::Task<std::optional<Party>> picking =
      pickParty(this, container_, router_, *business_, PartyKind::supplier);
  std::optional<Party> party = co_await std::move(picking);
  // The index was taken before the wait, so it is checked against the lines there are now.
  if (!self || !party || index >= draft_.lines.size()) co_return;
  draft_.lines[index].supplierId = party->id;
  draft_.lines[index].supplierName = party->name;
  // A refresh would not do: the cost field exists only on a card built for a line with a supplier.
  rebuildLines();
}

QCoro::Task<void> InvoiceFormScreen::pickLine() {
  QPointer<InvoiceFormScreen> self(this);
  const std::string businessId = business_->id;
  std::vector<ItemInfo> items;
  try {
    QCoro::Task<std::vector<ItemInfo>> reading = container_.read(itemsProvider(businessId).future());
    items = co_await std::move(reading);
  } catch (const std::exception&) {
    // Only the typed line is offered.
  }
  if (!self) co_return;
  QPointer<ItemPickerDialog> dialog = new ItemPickerDialog(items, business_->baseCurrencyCode, window());
  adoptWindowContext(dialog, this);
  // The dialog must survive its closing, because the choice is read from it afterwards; it is
  // released by hand with deleteLater() below.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  // open() returns at once, so the picker can be used while the sales query is still running.
  dialog->open();
  // Best sellers of the last 90 days first; a failure keeps the name order.
  startDetached(invoicingLog(), "loadSold in invoice form screen",
                loadSold(dialog, container_.read(ledgerRepositoryProvider), businessId, date_));
  auto result = co_await dialogResult(dialog);
  // The dialog belongs to the window, not to this form, so either can be gone without the other
  // and both are tested.
  if (!self || !dialog) co_return;
  std::optional<ItemInfo> item = dialog->picked();
  bool typed = dialog->typed();
  const std::string searched = dialog->query();
  dialog->deleteLater();
  if (result != QDialog::Accepted) co_return;
  if (item || typed) addLine(item, searched);
}

// An item takes precedence; without one, `typed` becomes the description. Searching for "delivery"
// and taking the typed line gives a new line described as "delivery".
void InvoiceFormScreen::addLine(const std::optional<ItemInfo>& item, const std::string& typed) {
  if (item) {
    draft_.lines.push_back(lineFromItem(*item, currency(), categories_));
  } else {
    // A line of one's own starts with what was typed in the search.
    InvoiceLineDraft line = typedLine(categories_);
    line.description = typed;
    draft_.lines.push_back(std::move(line));
  }
  rebuildLines();
}

void InvoiceFormScreen::applyScan(const ScannedLine& line) {
  applyScannedLine(draft_.lines, line, categories_);
  rebuildLines();
}

QCoro::Task<void> InvoiceFormScreen::scan() {
  QPointer<InvoiceFormScreen> self(this);
  // The container outlives the form; a product saved after the form was left still refreshes the
  // catalogue, so it is held here rather than read through `this`.
  StateContainer* container = &container_;
  auto channels = container->read(channelRegistryProvider);
  const std::string businessId = business_->id;
  // Each pass handles one code: read it, look it up, confirm the line, save the product if it is
  // new, add the line. Only "Add and scan next" starts another pass; a cancelled dialog or an
  // error ends the loop, and lines added by earlier passes stay.
  while (true) {
    QCoro::Task<std::optional<std::string>> reading = scanBarcode(this, channels);
    std::optional<std::string> code = co_await std::move(reading);
    if (!self || !code) co_return;
    std::vector<ItemInfo> items;
    try {
      // The catalogue is asked for again in each pass. A product saved in the first pass has
      // invalidated it, so scanning the same code in the second pass can find that product instead
      // of treating it as new.
      QCoro::Task<std::vector<ItemInfo>> catalogue =
          container->read(itemsProvider(businessId).future());
      items = co_await std::move(catalogue);
    } catch (const std::exception&) {
      // Without the catalogue a known code would look new and be saved a second time.
      if (self) showMessage(self, textFor(self, txt::catalogueUnreadable), true);
      co_return;
    }
    if (!self) co_return;
    // Held for the whole pass, so that the suggested price, the dialog and a newly saved product
    // all use one currency.
    const std::string invoiceCurrency = currency();
    std::optional<ItemInfo> item = findItemByCode(items, *code);
    QPointer<ScannedLineDialog> dialog = new ScannedLineDialog(
        *code, item, invoiceCurrency, scanPrefillPrice(item, invoiceCurrency), window());
    adoptWindowContext(dialog, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    co_await dialogResult(dialog);
    if (!self || !dialog) co_return;
    // Copied out before the dialog is released. An empty result means the dialog was left without
    // adding, whichever way it was closed.
    std::optional<ScannedLine> line = dialog->result();
    dialog->deleteLater();
    if (!line) co_return;
    // A product not in the catalogue is saved first, so that the line can carry the stored item.
    // If saving fails, the message is shown, the line is not added and scanning stops.
    if (!line->item) {
      try {
        std::shared_ptr<LedgerApi> ledger = container->read(ledgerRepositoryProvider);
        QCoro::Task<ItemInfo> saving = ledger->saveItem(
            businessId, newProductInput(*line, *code, invoiceCurrency, categories_), uuid::v7(),
            std::nullopt);
        line->item = co_await std::move(saving);
        // Goes through the held container, so it also runs when the form was closed during the
        // save.
        container->invalidate(itemsProvider(businessId));
      } catch (const std::exception& error) {
        if (self) showMessage(self, qs(describeError(l10nOf(self), error)), true);
        co_return;
      }
    }
    if (!self) co_return;
    applyScan(*line);
    if (!line->scanNext) co_return;
  }
}

// The handlers capture the index, not `line`: adding or removing a line can move the vector's
// elements and leave a reference dangling. The index stays right only because each change to the
// number of lines rebuilds all cards. Removing the second of three lines moves the third from
// index 2 to 1, and its new card gets keys and handlers for 1.
QWidget* InvoiceFormScreen::lineCard(std::size_t index) {
  InvoiceLineDraft& line = draft_.lines[index];
  auto key = [index](const char* field) { return qs(lineKey(index, field)); };
  auto* card = new QFrame;
  card->setObjectName(qs("invoice.line." + std::to_string(index)));
  setStyleRole(card, "role", QStringLiteral("card"));
  auto* column = new QVBoxLayout(card);
  const std::string cur = currency();

  auto* remove = button(QString(), key("remove"), "text");
  bindLineIcon(
      remove, LineGlyph::close,
      [](const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; }, 18);
  remove->setToolTip(textFor(this, txt::removeLine));
  connect(remove, &QPushButton::clicked, this, [this, index] {
    if (index < draft_.lines.size()) draft_.lines.erase(draft_.lines.begin() + static_cast<long>(index));
    // This removes the card that holds the clicked button while its click is still being handled,
    // so old cards must be deleted later, not at once.
    rebuildLines();
  });
  if (line.isTyped()) {
    auto* edit = new QLineEdit(qs(line.description));
    edit->setObjectName(key("description"));
    connect(edit, &QLineEdit::textChanged, this,
            [this, index](const QString& t) { draft_.lines[index].description = t.toStdString(); });
    auto* field = new LedgerField(txt::description, edit);
    column->addWidget(row({field, remove}));
  } else {
    auto* name = new QLabel(qs(line.item->name));
    setStyleRole(name, "weight", QStringLiteral("600"));
    column->addWidget(row({name, remove}, name));
  }

  // What the program fills in shows the display digits; any digits typed read alike.
  auto* qty = amountEdit(key("qty"), displayDigits(this, qs(line.quantity)));
  auto* price = amountEdit(key("price"), displayDigits(this, qs(line.price)));
  auto* discount = amountEdit(key("discount"), displayDigits(this, qs(line.discount)));
  auto* amounts = new QWidget;
  auto* amountsRow = new QHBoxLayout(amounts);
  amountsRow->setContentsMargins(0, 0, 0, 0);
  amountsRow->addWidget(new LedgerField(txt::qty, qty, nullptr, line.unit ? " (" + qs(*line.unit) + ")" : QString()), 1);
  amountsRow->addWidget(new LedgerField(txt::price, price, nullptr, " (" + qs(cur) + ")"), 2);
  amountsRow->addWidget(new LedgerField(txt::discount, discount), 1);
  column->addWidget(amounts);

  // Shown when the list price is in another currency than the invoice: an item listed at 10 USD on
  // a EUR invoice shows the 10 USD as a hint. A priced item with no currency code counts as
  // different too.
  if (line.item && line.item->salePrice && line.item->priceCurrencyCode != cur) {
    auto* hint = new QLabel(textFor(this, txt::priceList,
                                    {{"price", formatMoney(this, *line.item->salePrice,
                                                           line.item->priceCurrencyCode.value_or(""))
                                                   .toStdString()}}));
    setStyleRole(hint, "tone", QStringLiteral("muted"));
    column->addWidget(hint);
  }
  if (line.isTyped()) {
    auto* combo = new QComboBox;
    combo->setObjectName(key("category"));
    for (const auto& c : categories_) combo->addItem(qs(c.name), qs(c.id));
    // findData() also gives -1 for a category no longer in the list, so the box then shows no
    // choice. Setting the index does not fire `activated`, and the draft keeps its value.
    int at = line.categoryId ? combo->findData(qs(*line.categoryId)) : -1;
    combo->setCurrentIndex(at);
    connect(combo, &QComboBox::activated, this, [this, index, combo](int i) {
      draft_.lines[index].categoryId = combo->itemData(i).toString().toStdString();
    });
    column->addWidget(new LedgerField(txt::category, combo));
  }
  if (settings_.businessType == BusinessType::travel) {
    auto* passenger = new QLineEdit(qs(line.passenger));
    passenger->setObjectName(key("passenger"));
    // Unlike the amounts, the ticket number is put back exactly as the draft holds it, without
    // conversion to display digits.
    auto* ticket = amountEdit(key("ticket"), qs(line.ticketNumber));
    connect(passenger, &QLineEdit::textChanged, this,
            [this, index](const QString& t) { draft_.lines[index].passenger = t.toStdString(); });
    connect(ticket, &QLineEdit::textChanged, this,
            [this, index](const QString& t) { draft_.lines[index].ticketNumber = t.toStdString(); });
    // No travel date until one is picked; the picker opens at the invoice's date.
    auto* travel = new DateField(line.travelDate, [this] { return date_; }, txt::travelDate);
    travel->setObjectName(key("travelDate"));
    connect(travel, &DateField::dateChanged, this,
            [this, index](auto d) { draft_.lines[index].travelDate = d; });
    column->addWidget(row({new LedgerField(txt::passenger, passenger),
                           new LedgerField(txt::ticket, ticket), travel}));
  }
  auto* supplier = button(line.supplierName ? qs(*line.supplierName) : textFor(this, txt::supplierOptional),
                          key("supplier"), "text");
  connect(supplier, &QPushButton::clicked, this, [this, index] {
    startDetached(invoicingLog(), "pickSupplier in invoice form screen", pickSupplier(index));
  });
  auto* amount = figure(key("amount"));
  auto* last = new QWidget;
  auto* lastRow = new QHBoxLayout(last);
  lastRow->setContentsMargins(0, 0, 0, 0);
  lastRow->addWidget(supplier);
  QLineEdit* cost = nullptr;
  if (line.supplierId) {
    cost = amountEdit(key("cost"), displayDigits(this, qs(line.cost)));
    lastRow->addWidget(new LedgerField(txt::costToSupplier, cost, nullptr, " (" + qs(cur) + ")"));
    // `textEdited` fires for typing but not for setText(). With `textChanged`, the cost filled in
    // by the quantity handler below would be taken for one entered by hand and would stop
    // following the quantity.
    connect(cost, &QLineEdit::textEdited, this, [this, index](const QString& t) {
      draft_.lines[index].setCostByHand(t.toStdString());
      refresh();
    });
  }
  lastRow->addStretch(1);
  lastRow->addWidget(amount);
  column->addWidget(last);

  // Null when the line has no supplier, and so no cost field.
  QPointer<QLineEdit> costGuard(cost);
  connect(qty, &QLineEdit::textChanged, this, [this, index, costGuard](const QString& t) {
    // Comes first because the cost read just below is the one the draft holds after the new
    // quantity. A cost the person typed is left as it is.
    draft_.lines[index].setQuantity(t.toStdString());
    if (costGuard && !draft_.lines[index].costEdited) {
      costGuard->setText(displayDigits(this, qs(draft_.lines[index].cost)));
    }
    refresh();
  });
  connect(price, &QLineEdit::textChanged, this, [this, index](const QString& t) {
    draft_.lines[index].price = t.toStdString();
    refresh();
  });
  connect(discount, &QLineEdit::textChanged, this, [this, index](const QString& t) {
    draft_.lines[index].discount = t.toStdString();
    refresh();
  });
  return card;
}

// Replaces each card, so a field being typed in would lose its focus and cursor. That is why the
// text handlers call refresh() instead. settle() runs before the cards are made because they show
// the currency, and refresh() runs last because their amount labels start empty.
void InvoiceFormScreen::rebuildLines() {
  if (lines_ == nullptr) return;
  settle();
  clearRows(lines_);
  for (std::size_t i = 0; i < draft_.lines.size(); ++i) lines_->addWidget(lineCard(i));
  // The lines come where they stand: Tab past a line's last field goes to the next line, then to
  // "Add line", the totals and Save.
  followLayoutOrder(form_);
  refresh();
}

// Carries the draft to the screen without writing to any edit field, so the text handlers can call
// it on each keystroke without disturbing the cursor or calling themselves again.
void InvoiceFormScreen::refresh() {
  if (lines_ == nullptr) return;
  settle();
  const std::string cur = currency();
  const InvoiceFigures f = invoiceFigures(draft_);
  auto money = [&](const Decimal& amount) { return isolateLtr(formatMoney(this, amount, cur)); };
  // The cards shown now: those of an earlier build wait for their deletion with the same keys.
  for (std::size_t i = 0; i < draft_.lines.size(); ++i) {
    QLayoutItem* item = lines_->itemAt(static_cast<int>(i));
    QWidget* card = item != nullptr ? item->widget() : nullptr;
    if (card == nullptr) continue;
    if (auto* label = card->findChild<QLabel*>(qs(lineKey(i, "amount")))) {
      label->setText(money(draft_.lines[i].amount()));
    }
  }
  if (page_ != nullptr) {
    QString title = textFor(this, txt::newInvoice);
    if (draft_.customer && !draft_.walkIn) title += partSeparator(this) + qs(draft_.customer->name);
    page_->setTitle(title);
  }
  customerChip_->setText(draft_.customer ? qs(draft_.customer->name) : textFor(this, txt::chooseCustomer));
  // setChecked() does not fire `clicked`, so setting the marks does not start the chips' handlers.
  customerChip_->setChecked(draft_.customer.has_value() && !draft_.walkIn);
  walkInChip_->setChecked(draft_.walkIn);
  walkInName_->setVisible(draft_.walkIn);
  noLines_->setVisible(draft_.lines.empty());
  subtotal_->setText(money(f.subtotal));
  tax_->setVisible(settings_.taxEnabled);
  taxOff_->setVisible(!settings_.taxEnabled);
  // The amount is optional, and a tax of zero also hides the row.
  taxRow_->setVisible(f.tax && f.tax->sign() > 0);
  taxAmount_->setText(f.tax ? money(*f.tax) : QString());
  total_->setText(money(f.total));

  // Nothing about payment shows until a customer or walk-in is chosen. A walk-in gets the cash
  // account but no paid field. A named customer gets the paid field, and the account only once
  // something is paid: with 0 paid it is hidden, with 50 paid it appears. If no account can be
  // offered, the message takes the place of the box.
  const bool customerInvoice = draft_.customer.has_value() && !draft_.walkIn;
  payment_->setVisible(draft_.walkIn || customerInvoice);
  paidButtons_->setVisible(customerInvoice);
  remaining_->setVisible(customerInvoice && f.remaining.has_value());
  if (f.remaining) {
    remaining_->setText(textFor(this, txt::staysOnAccount, {{"amount", money(*f.remaining).toStdString()}}));
  }
  const bool accountShown = draft_.walkIn || (customerInvoice && f.paid.sign() > 0);
  const auto offered = offeredCashAccounts(draft_, accounts_, cur);
  cash_->parentWidget()->setVisible(accountShown && !offered.empty());
  noCash_->setVisible(accountShown && offered.empty());
  noCash_->setText(textFor(this, txt::noCashAccount, {{"currency", cur}}));
  {
    // The refill sends no signals. The selection comes from the draft, not from what the box
    // showed before; an account that is not offered leaves nothing selected.
    QSignalBlocker block(cash_);
    cash_->clear();
    for (const auto& a : offered) cash_->addItem(qs(a.name + " (" + a.currencyCode + ")"), qs(a.id));
    cash_->setCurrentIndex(draft_.cashAccountId ? cash_->findData(qs(*draft_.cashAccountId)) : -1);
  }
}

// Errors find their field by the input's object name, so the keys used in the validation must
// equal the names given in build() and lineCard(). A key without a field would stop the save with
// nothing marked on the form.
void InvoiceFormScreen::showErrors(const InvoiceFieldErrors& errors) {
  for (auto* field : findChildren<LedgerField*>()) {
    const QString key = field->input()->objectName();
    auto it = errors.find(key.toStdString());
    if (it == errors.end()) {
      // Fields without an error are cleared, which removes the marks of an earlier attempt.
      field->setError(std::nullopt);
    } else if (it->second == &texts::ledger::amountTooLarge) {
      // Names the largest amount, in the digits the person reads.
      field->setError(amountTooLargeText(l10nOf(this), DisplayPrefs::latinDigitsOf(this)));
    } else {
      field->setError(quenvar::tr(l10nOf(this), *it->second));
    }
  }
}

// Checks run from the coarse to the fine and stop at the first failure: customer, then lines, then
// the single fields. After a failure the form keeps what was entered, so Save can be pressed
// again.
QCoro::Task<void> InvoiceFormScreen::save() {
  if (!business_ || busy_->busy()) co_return;
  if (!draft_.walkIn && !draft_.customer) {
    showMessage(this, textFor(this, txt::chooseCustomer), true);
    co_return;
  }
  if (draft_.lines.empty()) {
    showMessage(this, textFor(this, txt::noLinesHint), true);
    co_return;
  }
  const InvoiceFieldErrors errors = validateInvoice(draft_, {.taxShown = settings_.taxEnabled});
  showErrors(errors);
  if (!errors.empty()) co_return;
  QPointer<InvoiceFormScreen> self(this);
  // The input is fixed before the wait, so edits made while the save runs do not change what is
  // recorded.
  InvoiceInput input = invoiceInput(draft_, date_, clientRequestId_, paymentRequestId_);
  // The busy binding reports only success or failure, so the transaction id comes back through
  // this shared string.
  auto savedId = std::make_shared<std::string>();
  std::shared_ptr<LedgerApi> ledger = container_.read(ledgerRepositoryProvider);
  StateContainer* container = &container_;
  const std::string businessId = business_->id;
  QCoro::Task<bool> running = busy_->run(
      [=] { return recordAndRefresh(ledger, container, businessId, input, savedId); },
      textFor(this, txt::savedAndPosted));
  const bool ok = co_await std::move(running);
  if (!ok || !self || savedId->empty()) co_return;
  // Navigating may take this form away, so nothing of it is used afterwards.
  self->router_.go(transactionRoute(*savedId));
}

}  // namespace quenvar
