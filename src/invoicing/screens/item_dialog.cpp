/*
 * Lets the user create or edit one item of a business and saves it through the ledger. The
 * constructor copies the item into members, builds the fields from them, and only then listens to
 * the category and currency providers, whose first call already fills the drop-downs. Choices such
 * as kind, category, currency and supplier are kept in members, while typed texts stay in their
 * fields until input() collects both. Saving goes from validate() through input() to storeItem(),
 * which works on copies so that it does not depend on the dialog still being there. A taken code
 * comes back through a shared flag and is shown at the code field.
 */
#include "invoicing/screens/item_dialog.h"

#include "accounts/account_providers.h"
#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "core/api_exception.h"
#include "core/decimal_format.h"
#include "core/log_categories.h"
#include "core/validators.h"
#include "invoicing/barcode_entry.h"
#include "invoicing/invoice_lines.h"
#include "invoicing/screens/invoice_dialogs.h"
#include "ledger/ledger_api.h"
#include "ledger/screens/book_rows.h"
#include "ledger/screens/entry_forms/ledger_field.h"
#include "ledger/screens/entry_forms/quick_entry.h"
#include "localization/texts/core_texts.h"
#include "localization/texts/invoicing_texts.h"
#include "platform/detached_task.h"
#include "platform/uuid.h"
#include "services/shared_providers.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/forms/show_message.h"
#include "ui/forms/text_binding.h"
#include "ui/lists/card_list.h"
#include "ui/lists/list_rows.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace quenvar {

namespace txt = texts::invoicing;

namespace {

QColor onSurfaceVariant(const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; }

// The input hint only guides on-screen keyboards and does not refuse letters, so the text still
// has to pass amountRule.
QLineEdit* numberEdit(const QString& key, const std::optional<Decimal>& value) {
  auto* edit = new QLineEdit(value ? qs(value->toString()) : QString());
  edit->setObjectName(key);
  edit->setLayoutDirection(Qt::LeftToRight);
  edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  return edit;
}

// With an owner the row becomes that widget's layout at once; without one the caller has to add it
// to another layout, which then takes it over.
QHBoxLayout* bareRow(QWidget* owner = nullptr) {
  auto* row = new QHBoxLayout(owner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  return row;
}

// Only the test trims; the text itself is returned as typed, so " kg " stays " kg " while "  "
// becomes none.
std::optional<std::string> blankToNone(const std::string& text) {
  if (trimmedText(text).empty()) return std::nullopt;
  return text;
}

// None for an empty text or a number above zero that fits the ledger's minor units.
const Text* amountRule(const std::string& text) {
  // A null result means the text is acceptable. Blank passes because price and cost are both
  // optional.
  if (trimmedText(text).empty()) return nullptr;
  const std::optional<Decimal> value = DecimalFormat::parseInput(text);
  // Unreadable text, zero and negative numbers share one message: "abc", "0" and "-5" all end
  // here, before the range is looked at.
  if (!value || value->sign() <= 0) return &txt::amountAboveZero;
  if (!fitsMinorUnits(*value)) return &txt::amountOutOfRange;
  return nullptr;
}

// Also clears the message of an earlier attempt when the text is now acceptable, so it has to run
// for a field at each validation, not only on failure.
bool checkAmount(const QWidget* context, LedgerField* field) {
  const Text* message = amountRule(field->text());
  field->setError(message ? std::optional(textFor(context, *message).toStdString()) : std::nullopt);
  return message == nullptr;
}

// Fills `combo` with (label, id) entries and selects `chosen` when it is one of them, else nothing.
void fillCombo(QComboBox* combo, const std::vector<std::pair<std::string, std::string>>& entries,
               const std::optional<std::string>& chosen) {
  // Clearing and adding entries moves the current index, so signals are held back until the final
  // choice is set.
  combo->blockSignals(true);
  combo->clear();
  for (const auto& [label, id] : entries) combo->addItem(qs(label), qs(id));
  // Set explicitly because Qt selects the first entry added to an empty combo box. findData gives
  // -1 for an id that is not listed, which leaves the box with nothing selected.
  combo->setCurrentIndex(chosen ? combo->findData(qs(*chosen)) : -1);
  combo->blockSignals(false);
}

// Saves the item and refreshes the ledger views. An item in use whose code another item in use has
// (or that the ledger reports as taken) sets `codeTaken` and fails with "code_taken".
QCoro::Task<void> storeItem(StateContainer* container, std::string businessId, ItemInput input,
                            std::string clientRequestId, std::optional<ItemInfo> existing,
                            std::shared_ptr<bool> codeTaken) {
  std::shared_ptr<LedgerApi> ledger = container->read(ledgerRepositoryProvider);
  // An item that is not in use, or has no code, skips the lookup, so its save costs no extra read
  // of the item list.
  if (input.isActive && input.code && !trimmedText(*input.code).empty()) {
    QCoro::Task<std::vector<ItemInfo>> reading = ledger->items(businessId);
    std::vector<ItemInfo> others = co_await std::move(reading);
    // The item itself is no rival: the edited one, or a new one a failed earlier attempt created.
    const std::string self = existing ? existing->id : clientRequestId;
    std::erase_if(others, [&self](const ItemInfo& item) { return item.id == self; });
    if (findItemByCode(others, *input.code)) {
      *codeTaken = true;
      // Thrown before anything is sent to the ledger. The flag is set as well because the caller
      // gets only a bool from the busy binding and could not tell this failure from another.
      throw ApiException("code_taken");
    }
  }
  try {
    QCoro::Task<ItemInfo> saving =
        ledger->saveItem(businessId, std::move(input), clientRequestId, std::move(existing));
    co_await std::move(saving);
  } catch (const ApiException& error) {
    // The ledger may still refuse a code that the lookup found free, for example when it was taken
    // in between. The error is passed on so that the save counts as failed.
    if (error.code() == "code_taken") *codeTaken = true;
    throw;
  }
  // Reached only after a successful save, as each failure above leaves by an exception.
  invalidateLedger(*container, businessId);
}

}  // namespace

// The request id is made once per dialog, not per attempt. A save repeated after a failure
// therefore carries the same id, and storeItem uses it to recognise a new item that the earlier
// attempt already created.
ItemDialog::ItemDialog(StateContainer& container, Router& router, BusinessSummary business,
                       std::optional<ItemInfo> item, QWidget* context)
    : DialogFrame(textFor(context, item ? txt::editItem : txt::newItem), 440, context),
      container_(container),
      router_(router),
      business_(std::move(business)),
      item_(std::move(item)),
      clientRequestId_(uuid::v7()) {
  setObjectName(QStringLiteral("itemDialog"));
  if (item_) {
    service_ = item_->isService;
    categoryId_ = item_->categoryId;
    // An item without its own price currency starts with the business's base currency, as a new
    // item does.
    currency_ = item_->priceCurrencyCode ? item_->priceCurrencyCode
                                         : std::optional(business_.baseCurrencyCode);
    supplierId_ = item_->defaultSupplierId;
    supplierName_ = item_->defaultSupplierName;
  } else {
    currency_ = business_.baseCurrencyCode;
  }
  buildKind();
  buildNameUnitCode();
  buildPrice();

  categoryCombo_ = new QComboBox;
  category_ = new LedgerField(txt::category, categoryCombo_);
  column()->addWidget(category_);
  // The activated signal comes from the user's choice only, so refilling the list from code does
  // not overwrite categoryId_.
  connect(categoryCombo_, &QComboBox::activated, this, [this](int index) {
    categoryId_ = categoryCombo_->itemData(index).toString().toStdString();
    category_->setError(std::nullopt);
  });

  auto* supplier = new TappableFrame;
  supplier->setObjectName(QStringLiteral("itemForm.supplier"));
  auto* supplierRow = bareRow(supplier);
  supplierRow->setContentsMargins(4, 6, 4, 6);
  auto* lorry = new QLabel;
  bindLineIcon(lorry, LineGlyph::shipping, onSurfaceVariant, 24);
  supplierText_ = new QLabel;
  supplierText_->setObjectName(QStringLiteral("itemForm.supplierName"));
  supplierChevron_ = lineIconLabel(LineGlyph::chevronForward, nullptr, 20);
  supplierClear_ = new QToolButton;
  supplierClear_->setObjectName(QStringLiteral("itemForm.supplierClear"));
  supplierClear_->setAutoRaise(true);
  bindLineIcon(
      supplierClear_, LineGlyph::close,
      [](const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; }, 18);
  bindToolTip(supplierClear_, txt::remove);
  supplierRow->addWidget(lorry);
  supplierRow->addWidget(supplierText_, 1);
  supplierRow->addWidget(supplierChevron_);
  supplierRow->addWidget(supplierClear_);
  column()->addWidget(supplier);
  connect(supplier, &TappableFrame::tapped, this,
          [this] { startDetached(invoicingLog(), "pickSupplier in item dialog", pickSupplier()); });
  connect(supplierClear_, &QToolButton::clicked, this,
          [this] { setSupplier(std::nullopt, std::nullopt); });

  cost_ = new LedgerField(txt::costPerUnit, numberEdit(QStringLiteral("itemForm.cost"),
                                                       item_ ? item_->cost : std::nullopt));
  column()->addWidget(cost_);

  active_ = new QCheckBox;
  active_->setObjectName(QStringLiteral("itemForm.active"));
  bindText(active_, txt::inUse);
  active_->setChecked(item_ ? item_->isActive : true);
  column()->addWidget(active_);

  busy_ = addSaveButtons(this, QStringLiteral("itemForm.save"),
                         [this] { startDetached(invoicingLog(), "save in item dialog", save()); });
  setFirstFocus(name_->input());
  // Needs supplierText_, the two supplier icons and cost_, so it stands after all of them are
  // built. The dialog is not visible yet, so the height is left to showEvent.
  setSupplier(supplierId_, supplierName_);

  const std::string id = business_.id;
  // With fireImmediately the handler can run inside this call, so categoryCombo_ must exist by
  // now, and likewise currencyCombo_ for the listener below. The handlers ignore the value passed
  // and read the provider again, which lets setService call fillCategories without one.
  categories_ = container_.listen(
      categoriesProvider(id),
      [this](const AsyncValue<std::vector<CategoryInfo>>&) { fillCategories(); },
      ListenOptions{.fireImmediately = true, .onError = {}});
  currencies_ = container_.listen(
      businessCurrenciesProvider(id),
      [this](const AsyncValue<std::vector<BusinessCurrencyInfo>>&) { fillCurrencies(); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

void ItemDialog::buildKind() {
  auto* kinds = new QWidget;
  auto* row = bareRow(kinds);
  row->setSpacing(0);
  kind_ = new QButtonGroup(this);
  const auto add = [&](const Text& label, LineGlyph glyph, const char* key, bool service) {
    auto* button = new QPushButton;
    button->setObjectName(QString::fromLatin1(key));
    bindText(button, label);
    bindLineIcon(button, glyph, onSurfaceVariant, 18);
    button->setCheckable(true);
    // Push buttons in a dialog are auto-default in Qt, so Enter could otherwise press one of these
    // segments.
    button->setAutoDefault(false);
    setStyleRole(button, "variant", QStringLiteral("outlined"));
    button->setChecked(service == service_);
    // The button ids carry the kind, 1 for service and 0 for goods, and the idClicked handler
    // below depends on them.
    kind_->addButton(button, service ? 1 : 0);
    row->addWidget(button, 1);
  };
  add(txt::goods, LineGlyph::box, "itemForm.kind.goods", false);
  add(txt::service, LineGlyph::handshake, "itemForm.kind.service", true);
  kind_->setExclusive(true);
  markKind();
  // Clicking the segment already chosen also arrives here; setService returns early then, so the
  // chosen category is kept.
  connect(kind_, &QButtonGroup::idClicked, this, [this](int id) {
    setService(id == 1);
    markKind();
  });
  column()->addWidget(kinds);
}

void ItemDialog::buildNameUnitCode() {
  auto* name = new QLineEdit(item_ ? qs(item_->name) : QString());
  name->setObjectName(QStringLiteral("itemForm.name"));
  name_ = new LedgerField(txt::name, name);
  column()->addWidget(name_);

  auto* unit = new QLineEdit(item_ ? qs(item_->unit.value_or("")) : QString());
  unit->setObjectName(QStringLiteral("itemForm.unit"));
  unit_ = new LedgerField(txt::unitField, unit);
  codeEdit_ = new QLineEdit(item_ ? qs(item_->code.value_or("")) : QString());
  codeEdit_->setObjectName(QStringLiteral("itemForm.code"));
  codeEdit_->setLayoutDirection(Qt::LeftToRight);
  auto* codeBox = new QWidget;
  auto* codeRow = bareRow(codeBox);
  codeRow->setSpacing(4);
  codeRow->addWidget(codeEdit_, 1);
  auto* scan = new QToolButton;
  scan->setObjectName(QStringLiteral("itemForm.scan"));
  scan->setAutoRaise(true);
  bindLineIcon(scan, LineGlyph::barcode, onSurfaceVariant, 22);
  bindToolTip(scan, txt::scanBarcode);
  codeRow->addWidget(scan);
  code_ = new LedgerField(txt::codeField, codeBox);
  // Focus given to the box goes on to the edit inside it, since the field knows only the box as
  // its input.
  codeBox->setFocusProxy(codeEdit_);
  // textEdited reports typing only, not setText, which is why scan() clears the error itself.
  connect(codeEdit_, &QLineEdit::textEdited, this, [this] { setCodeError(std::nullopt); });
  connect(scan, &QToolButton::clicked, this,
          [this] { startDetached(invoicingLog(), "scan in item dialog", this->scan()); });
  auto* row = bareRow();
  row->addWidget(unit_, 1, Qt::AlignTop);
  row->addWidget(code_, 1, Qt::AlignTop);
  column()->addLayout(row);

  auto* chips = new QWidget;
  auto* chipRow = bareRow(chips);
  chipRow->setSpacing(8);
  for (const std::string& text : sellingUnits(languageOf(this))) {
    auto* chip = new QToolButton;
    chip->setText(qs(text));
    chip->setObjectName(QStringLiteral("itemForm.unit.") + qs(text));
    setStyleRole(chip, "role", QStringLiteral("chip"));
    const QString value = qs(text);
    // A chip replaces the whole unit text and does not add to it. Using `unit` as the context ends
    // the connection when the edit is destroyed.
    connect(chip, &QToolButton::clicked, unit, [unit, value] { unit->setText(value); });
    chipRow->addWidget(chip);
  }
  chipRow->addStretch(1);
  column()->addWidget(chips);
}

void ItemDialog::buildPrice() {
  price_ = new LedgerField(
      txt::salePriceOptional,
      numberEdit(QStringLiteral("itemForm.price"), item_ ? item_->salePrice : std::nullopt));
  currencyCombo_ = new QComboBox;
  currencyCombo_->setObjectName(QStringLiteral("itemForm.currency"));
  auto* currency = new LedgerField(txt::currency, currencyCombo_);
  // Keeps the code from the entry's data, the value input() sends. The combo box itself is not
  // read at saving.
  connect(currencyCombo_, &QComboBox::activated, this, [this](int index) {
    currency_ = currencyCombo_->itemData(index).toString().toStdString();
  });
  auto* row = bareRow();
  row->addWidget(price_, 2, Qt::AlignTop);
  row->addWidget(currency, 1, Qt::AlignTop);
  column()->addLayout(row);
}

void ItemDialog::markKind() {
  // The chosen segment is tonal, the other outlined.
  for (QAbstractButton* button : kind_->buttons()) {
    setStyleRole(button, "variant",
                 button->isChecked() ? QStringLiteral("tonal") : QStringLiteral("outlined"));
  }
}

void ItemDialog::showEvent(QShowEvent* event) {
  DialogFrame::showEvent(event);
  // Runs after the base class has handled the event, and covers the height changes that
  // setSupplier skipped while the dialog was hidden.
  fitHeight();
}

void ItemDialog::fitHeight() {
  // A scroll area asks for at most about 24 lines; the form is taller, so the dialog takes the
  // form's height while the screen (or the window it opens over) has room, and scrolls below that.
  QWidget* content = column()->parentWidget();
  // A scroll area puts its content inside a viewport widget, so the area is two parents above the
  // content. If the frame is built differently the cast gives null and the height is left alone.
  auto* scroll = content != nullptr && content->parentWidget() != nullptr
                     ? qobject_cast<QScrollArea*>(content->parentWidget()->parentWidget())
                     : nullptr;
  if (scroll == nullptr) return;
  int room = screen() != nullptr ? screen()->availableGeometry().height() : 0;
  if (context() != nullptr) room = std::max(room, context()->window()->height());
  // Takes the form's height plus 8, limited to the room less 200 but with that limit at least 240.
  // A form of 900 in a room of 1040 gives min(908, 840) = 840; a room of 400 gives a limit of 240.
  const int wanted = std::min(content->sizeHint().height() + 8, std::max(240, room - 200));
  // The minimum is only ever raised, so hiding the cost or clearing messages does not make the
  // dialog jump smaller.
  if (scroll->minimumHeight() < wanted) {
    scroll->setMinimumHeight(wanted);
    adjustSize();
  }
}

// A real change of kind drops the chosen category, even one picked by hand, in favour of the
// default for the new kind.
void ItemDialog::setService(bool service) {
  if (service == service_) return;
  service_ = service;
  const auto categories = container_.read(categoriesProvider(business_.id));
  if (categories.hasValue() && !categories.hasError()) {
    categoryId_ = defaultIncomeCategory(*categories.value(), service_);
  } else {
    // Without a usable list the choice is emptied, so fillCategories picks the default for the new
    // kind once the list arrives.
    categoryId_.reset();
  }
  fillCategories();
}

void ItemDialog::fillCategories() {
  // Keyed by the kind, as the drop-down is made again for each kind.
  categoryCombo_->setObjectName(QStringLiteral("itemCategory.") +
                                (service_ ? QStringLiteral("true") : QStringLiteral("false")));
  const auto value = container_.read(categoriesProvider(business_.id));
  std::vector<std::pair<std::string, std::string>> entries;
  if (value.hasValue() && !value.hasError()) {
    const std::vector<CategoryInfo>& all = *value.value();
    // The default is used only when no category is set, so a refreshed list does not replace the
    // item's own category or the user's choice.
    if (!categoryId_) categoryId_ = defaultIncomeCategory(all, service_);
    for (const CategoryInfo& category : incomeCategories(all)) {
      entries.emplace_back(category.name, category.id);
    }
  }
  // A category missing from the entries leaves the box empty, and validate() then asks for one.
  // The same happens while the list is loading or has failed.
  fillCombo(categoryCombo_, entries, categoryId_);
}

// Offers active currencies only. If currency_ is not among them the box shows no selection, but
// the member keeps its code and input() still sends it.
void ItemDialog::fillCurrencies() {
  const auto value = container_.read(businessCurrenciesProvider(business_.id));
  std::vector<std::pair<std::string, std::string>> entries;
  if (value.hasValue() && !value.hasError()) {
    for (const BusinessCurrencyInfo& currency : *value.value()) {
      if (currency.isActive) entries.emplace_back(currency.code, currency.code);
    }
  }
  fillCombo(currencyCombo_, entries, currency_);
}

// The one place that changes the supplier, so the id, name, icons and cost field stay in step. An
// id decides whether a supplier counts as chosen; a missing name only shows as empty text.
void ItemDialog::setSupplier(std::optional<std::string> id, std::optional<std::string> name) {
  supplierId_ = std::move(id);
  supplierName_ = std::move(name);
  const bool chosen = supplierId_.has_value();
  if (chosen) {
    // The bound function ignores the language, because a supplier's name is data and reads the
    // same in each one.
    bindText(supplierText_, [text = qs(supplierName_.value_or(""))](AppLanguage) { return text; });
  } else {
    bindText(supplierText_, txt::usualSupplier);
  }
  setStyleRole(supplierText_, "tone", chosen ? QString() : QStringLiteral("muted"));
  supplierChevron_->setVisible(!chosen);
  supplierClear_->setVisible(chosen);
  // The cost is hidden with the supplier but keeps its text.
  cost_->setVisible(chosen);
  // A message on the hidden field would otherwise still be there when a supplier is chosen again.
  if (!chosen) cost_->setError(std::nullopt);
  if (isVisible()) fitHeight();
}

QCoro::Task<void> ItemDialog::pickSupplier() {
  if (busy_->busy()) co_return;
  QPointer<ItemDialog> self(this);
  QCoro::Task<std::optional<Party>> picking =
      pickParty(this, container_, router_, business_, PartyKind::supplier);
  std::optional<Party> party = co_await std::move(picking);
  // The dialog may have been closed while the picker was open, and a cancelled pick must keep the
  // current supplier, so both cases end here.
  if (!self || !party) co_return;
  setSupplier(party->id, party->name);
}

QCoro::Task<void> ItemDialog::scan() {
  QPointer<ItemDialog> self(this);
  QCoro::Task<std::optional<std::string>> reading =
      scanBarcode(this, container_.read(channelRegistryProvider));
  std::optional<std::string> code = co_await std::move(reading);
  // Checked before codeEdit_ is used, as the dialog can go away during the scan. A scan without a
  // result keeps the code already typed.
  if (!self || !code) co_return;
  codeEdit_->setText(qs(*code));
  setCodeError(std::nullopt);
}

void ItemDialog::setCodeError(const std::optional<std::string>& message) {
  code_->setError(message);
  setFieldError(codeEdit_, message.has_value());  // the field is inside the box with its button
}

bool ItemDialog::validate() {
  const std::string required = textFor(this, txt::required).toStdString();
  // setError returns whether a message was set, hence the negation. Each check below stands to the
  // left of `&& valid`, so it runs even after an earlier failure and all faulty fields show their
  // messages at once.
  bool valid =
      !name_->setError(trimmedText(name_->text()).empty() ? std::optional(required) : std::nullopt);
  // Looks at the visible selection and not at categoryId_, so an id that is no longer offered does
  // not pass.
  valid = !category_->setError(categoryCombo_->currentIndex() < 0 ? std::optional(required)
                                                                  : std::nullopt) &&
          valid;
  valid = checkAmount(this, price_) && valid;
  // isVisibleTo asks whether the field would show if the dialog did, so the answer does not depend
  // on the dialog being on screen. A cost hidden with its supplier cannot block saving with a
  // message nobody sees.
  if (cost_->isVisibleTo(this)) valid = checkAmount(this, cost_) && valid;
  if (!valid) fitHeight();  // the messages make the form taller
  return valid;
}

ItemInput ItemDialog::input() const {
  ItemInput input;
  input.name = name_->text();
  input.kind = service_ ? "Service" : "Goods";
  input.unit = blankToNone(unit_->text());
  input.code = blankToNone(codeEdit_->text().toStdString());
  // A text that does not read would simply give no price here, so validate() has to come first to
  // tell the user.
  input.salePrice = DecimalFormat::parseInput(price_->text());
  input.priceCurrencyCode = currency_;
  input.categoryId = categoryId_;
  input.defaultSupplierId = supplierId_;
  // A hidden cost is kept as typed, but only a valid one is sent.
  if (amountRule(cost_->text()) == nullptr) input.cost = DecimalFormat::parseInput(cost_->text());
  input.isActive = active_->isChecked();
  return input;
}

QCoro::Task<void> ItemDialog::save() {
  // The busy test comes first, so a second call during a save does not touch the field messages
  // either.
  if (busy_->busy() || !validate()) co_return;
  StateContainer* container = &container_;
  const std::string businessId = business_.id;
  const std::string requestId = clientRequestId_;
  const std::optional<ItemInfo> existing = item_;
  const ItemInput request = input();
  // Shared with storeItem, so the flag stays valid for the coroutine even if the dialog is
  // destroyed during the save.
  auto codeTaken = std::make_shared<bool>(false);
  QPointer<ItemDialog> self(this);
  // Captures copies of the locals and not `this`. storeItem takes its arguments by value too, so
  // it needs neither the lambda nor the dialog once started.
  QCoro::Task<bool> running = busy_->run([=]() -> QCoro::Task<void> {
    return storeItem(container, businessId, request, requestId, existing, codeTaken);
  });
  const bool saved = co_await std::move(running);
  if (!self) co_return;
  // Comes before the test of `saved`, since a taken code is a failed save and would otherwise
  // return without marking the field. The dialog then stays open with all input for another
  // attempt.
  if (*codeTaken) setCodeError(textFor(this, texts::errors::codeTaken).toStdString());
  if (!saved) co_return;
  // Said over the page: a message over this dialog would go with it.
  QWidget* page = context() != nullptr ? context() : parentWidget();
  if (page != nullptr) showMessage(page, textFor(this, txt::changesSaved));
  accept();
}

void ItemDialog::reject() {
  if (busy_ != nullptr && busy_->busy()) return;  // Cancel is disabled meanwhile; Escape too
  DialogFrame::reject();
}

}  // namespace quenvar
