/*
 * Provides the dialogs through which lines enter an invoice: a searchable item list, a prompt for
 * a barcode and a form that prices what was scanned. The list is rebuilt whenever the query or the
 * sold amounts change, by one filter and sort function that the Enter key also uses, so the key
 * picks the item shown first. The prompt is a coroutine that gives the code, or nothing when it is
 * cancelled or left blank. The list and the form store their answer before they accept, so it is
 * ready once the dialog closes.
 */
#include "invoicing/screens/invoice_dialogs.h"

#include "core/decimal_format.h"
#include "ledger/ledger_records.h"
#include "ledger/screens/entry_forms/ledger_field.h"
#include "localization/texts/invoicing_texts.h"
#include "ui/lists/list_rows.h"
#include "ui/navigation/dialog_result.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/theme/quenvar_theme.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quenvar {

namespace txt = texts::invoicing;

namespace {

QString lower(const std::string& text) { return QString::fromStdString(text).toLower(); }

// `context` serves only the text lookup and does not become the parent; the layout the button is
// added to gives it one.
QPushButton* textButton(QWidget* context, const Text& text, const char* key, const char* variant) {
  auto* button = new QPushButton(textFor(context, text));
  if (key != nullptr) button->setObjectName(QString::fromLatin1(key));
  setStyleRole(button, "variant", QString::fromLatin1(variant));
  return button;
}

// Codes and amounts are laid out left to right even when the window around them runs right to
// left.
QLineEdit* ltrEdit(const QString& key) {
  auto* edit = new QLineEdit;
  edit->setObjectName(key);
  edit->setLayoutDirection(Qt::LeftToRight);
  return edit;
}

}  // namespace

// Inactive items are dropped first, then the query is looked for anywhere in the name or code,
// ignoring case. A blank query keeps every active item, and an item without a code can match by
// name only.
std::vector<ItemInfo> pickerItems(const std::vector<ItemInfo>& items,
                                  const std::map<std::string, Decimal>& sold,
                                  const std::string& query) {
  const QString q = QString::fromStdString(query).trimmed().toLower();
  std::vector<ItemInfo> kept;
  for (const auto& item : items) {
    if (!item.isActive) continue;
    if (!q.isEmpty() && !lower(item.name).contains(q) && !lower(item.code.value_or("")).contains(q)) {
      continue;
    }
    kept.push_back(item);
  }
  auto soldOf = [&](const ItemInfo& item) {
    auto it = sold.find(item.id);
    return it == sold.end() ? Decimal() : it->second;
  };
  // The best sellers come first and an item absent from `sold` counts as zero. With A and C sold 5
  // times each and B absent, the order is A, C, B. Items equal in both amount and name keep their
  // given order.
  std::stable_sort(kept.begin(), kept.end(), [&](const ItemInfo& a, const ItemInfo& b) {
    Decimal sa = soldOf(a), sb = soldOf(b);
    if (sa != sb) return sa > sb;
    return a.name < b.name;  // by character codes
  });
  return kept;
}

// ---- item picker

ItemPickerDialog::ItemPickerDialog(std::vector<ItemInfo> items, std::string baseCurrency,
                                   QWidget* parent)
    : QDialog(parent), items_(std::move(items)), baseCurrency_(std::move(baseCurrency)) {
  setObjectName(QStringLiteral("itemPicker"));
  setWindowTitle(textFor(parent, txt::addLine));
  resize(440, 460);
  auto* column = new QVBoxLayout(this);
  search_ = new QLineEdit;
  search_->setObjectName(QStringLiteral("itemPicker.search"));
  search_->setPlaceholderText(textFor(parent, txt::searchItems));
  column->addWidget(search_);
  auto* scroll = new QScrollArea;
  // Rows are added and removed after this point, so the scroll area has to resize the inner widget
  // along with its layout.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget;
  rows_ = new QVBoxLayout(list);
  rows_->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
  auto* cancel = textButton(parent, txt::cancel, "itemPicker.cancel", "text");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  column->addWidget(cancel, 0, Qt::AlignRight);
  connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
  // Enter is the dialog's own (keyPressEvent): no button is a default one.
  cancel->setAutoDefault(false);
  // No sold amounts have been set at this point, so the first list is ordered by name alone.
  rebuild();
  search_->setFocus();
}

std::string ItemPickerDialog::query() const { return search_->text().trimmed().toStdString(); }

void ItemPickerDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter) {
    QDialog::keyPressEvent(event);
    return;
  }
  // On a row: that row. In the search: the first item listed, or with a query that lists none,
  // the typed line.
  if (auto* row = qobject_cast<QPushButton*>(focusWidget())) {
    row->click();
    return;
  }
  // These are the same inputs rebuild uses, so the front item is the top row on screen. A blank
  // query leads to the typed line even though items are listed, so Enter in an untouched search
  // never picks a product by chance.
  const std::vector<ItemInfo> listed = pickerItems(items_, sold_, search_->text().toStdString());
  if (!listed.empty() && !query().empty()) {
    picked_ = listed.front();
  } else {
    typed_ = true;
  }
  accept();
}

// The amounts may come after the dialog is on screen. The new map replaces the old one whole, and
// the rows are put in their new order with the typed query still applied.
void ItemPickerDialog::setSold(std::map<std::string, Decimal> sold) {
  sold_ = std::move(sold);
  rebuild();
}

void ItemPickerDialog::rebuild() {
  // Everything below is added anew, including the typed line and the stretch, so the old rows must
  // be gone first or they would pile up with each key typed.
  clearRows(rows_);
  for (const auto& item : pickerItems(items_, sold_, search_->text().toStdString())) {
    QStringList parts;
    if (item.unit) parts << qs(*item.unit);
    if (item.code) parts << qs(*item.code);
    QString label = qs(item.name);
    if (!parts.isEmpty()) label += QStringLiteral("\n") + parts.join(partSeparator(this));
    if (item.salePrice) {
      // The price is shown in the item's own currency, and in the base currency only when the item
      // names none.
      label += QStringLiteral("    ") +
               formatMoney(this, *item.salePrice, item.priceCurrencyCode.value_or(baseCurrency_));
    }
    auto* row = new QPushButton(label);
    row->setAutoDefault(false);
    row->setObjectName(QStringLiteral("itemPicker.") + qs(item.name));
    setStyleRole(row, "variant", QStringLiteral("text"));
    // The item is captured by copy because the list being looped over is a temporary that is gone
    // by the time the row is clicked.
    connect(row, &QPushButton::clicked, this, [this, item] {
      picked_ = item;
      accept();
    });
    rows_->addWidget(row);
  }
  auto* typed = new QPushButton(textFor(this, txt::typedLine));
  typed->setAutoDefault(false);
  typed->setObjectName(QStringLiteral("itemPicker.typed"));
  setStyleRole(typed, "variant", QStringLiteral("text"));
  connect(typed, &QPushButton::clicked, this, [this] {
    typed_ = true;
    accept();
  });
  // The typed line is added outside the filter, so there is a way on even when the query matches
  // nothing.
  rows_->addWidget(typed);
  rows_->addStretch(1);
}

// ---- scanning

void ScanBeep::play(const ChannelRegistry* channels) {
  try {
    // A missing registry is thrown as an error so that it takes the same way out as a failed call:
    // the system beep. A sound that cannot be played therefore does not stop a scan.
    if (channels == nullptr) throw ChannelException("missing_plugin", "no channels");
    channels->invoke(channels::kAudio, "playAsset",
                     nlohmann::ordered_json{{"asset", "sounds/beep.wav"}, {"lowLatency", true}});
  } catch (const std::exception&) {
    QApplication::beep();
  }
}

QCoro::Task<std::optional<std::string>> scanBarcode(QWidget* context,
                                                    std::shared_ptr<const ChannelRegistry> channels) {
  // The dialog belongs to the window and can be destroyed with it during the wait. The guarded
  // pointer then turns null, which is tested before anything in the dialog is touched.
  QPointer<QDialog> dialog = new QDialog(context->window());
  adoptWindowContext(dialog, context);
  dialog->setObjectName(QStringLiteral("scanDialog"));
  dialog->setWindowTitle(textFor(context, txt::scanBarcode));
  auto* column = new QVBoxLayout(dialog);
  auto* edit = ltrEdit(QStringLiteral("scan.typed"));
  column->addWidget(new LedgerField(txt::barcode, edit, &txt::barcodeHint));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = textButton(context, txt::cancel, "scan.cancel", "text");
  auto* ok = textButton(context, txt::ok, "scan.ok", "filled");
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  column->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  // A scanner that types like a keyboard and ends with Enter completes the prompt without a click.
  QObject::connect(edit, &QLineEdit::returnPressed, dialog, &QDialog::accept);
  // The text is read after the dialog has closed, so closing must not delete it; deleteLater
  // further down does that instead, for accepted and cancelled prompts alike.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->open();
  edit->setFocus();
  auto result = co_await dialogResult(dialog);
  if (!dialog) co_return std::nullopt;
  const std::string code = trimmedText(edit->text().toStdString());
  dialog->deleteLater();
  if (result != QDialog::Accepted || code.empty()) co_return std::nullopt;
  ScanBeep::play(channels.get());
  co_return code;
}

ScannedLineDialog::ScannedLineDialog(std::string code, std::optional<ItemInfo> item,
                                     std::string currency, std::optional<Decimal> price,
                                     QWidget* parent)
    : QDialog(parent), item_(std::move(item)), currency_(std::move(currency)) {
  setObjectName(QStringLiteral("scanLine"));
  setWindowTitle(item_ ? qs(item_->name) : textFor(parent, txt::newProduct));
  setMinimumWidth(420);
  auto* column = new QVBoxLayout(this);
  auto* codeLabel = new QLabel(textFor(parent, txt::barcode) + QStringLiteral(": ") + isolateLtr(qs(code)));
  setStyleRole(codeLabel, "textStyle", QStringLiteral("bodySmall"));
  column->addWidget(codeLabel);
  // The name field exists only for an unknown code. With a known item name_ stays null, and finish
  // and the focus step at the end both test for that.
  if (!item_) {
    auto* note = new QLabel(textFor(parent, txt::unknownBarcode));
    note->setWordWrap(true);
    column->addWidget(note);
    auto* nameEdit = new QLineEdit;
    nameEdit->setObjectName(QStringLiteral("scanLine.name"));
    name_ = new LedgerField(txt::name, nameEdit);
    column->addWidget(name_);
  }
  column->addWidget(new QLabel(textFor(parent, txt::soldBy)));
  chips_ = new QWidget;
  auto* chipRow = new QHBoxLayout(chips_);
  chipRow->setContentsMargins(0, 0, 0, 0);
  const auto units = sellingUnits(languageOf(parent),
                                  item_ && item_->unit ? std::optional<std::string_view>(*item_->unit)
                                                       : std::nullopt);
  for (const auto& unit : units) {
    auto* chip = new QPushButton(qs(unit));
    chip->setCheckable(true);
    // chooseUnit finds the chosen chip by this name, so both places must build it the same way.
    chip->setObjectName(QStringLiteral("scanLine.unit.") + qs(unit));
    setStyleRole(chip, "variant", QStringLiteral("outlined"));
    // A click toggles a checkable button by itself. chooseUnit sets the state of all chips again,
    // so clicking the chosen one does not leave the form without a unit.
    connect(chip, &QPushButton::clicked, this, [this, unit] { chooseUnit(qs(unit)); });
    chipRow->addWidget(chip);
  }
  chipRow->addStretch(1);
  column->addWidget(chips_);
  auto* qty = ltrEdit(QStringLiteral("scanLine.quantity"));
  qty->setText(displayDigits(this, QStringLiteral("1")));
  quantity_ = new LedgerField(txt::qty, qty);
  auto* priceEdit = ltrEdit(QStringLiteral("scanLine.price"));
  if (price) priceEdit->setText(displayDigits(this, qs(price->toString())));
  price_ = new LedgerField(txt::price, priceEdit, nullptr, QStringLiteral(" (") + qs(currency_) + ")");
  auto* amounts = new QHBoxLayout;
  amounts->addWidget(quantity_);
  amounts->addWidget(price_, 2);
  column->addLayout(amounts);
  auto* totalRow = new QHBoxLayout;
  totalRow->addWidget(new QLabel(textFor(parent, txt::total)));
  totalRow->addStretch(1);
  total_ = new MoneyText(Decimal(), currency_);
  total_->setObjectName(QStringLiteral("scanLine.total"));
  totalRow->addWidget(total_);
  column->addLayout(totalRow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = textButton(parent, txt::cancel, "scanLine.cancel", "text");
  auto* addNext = textButton(parent, txt::addAndScanNext, "scanLine.addAndScan", "tonal");
  auto* add = textButton(parent, txt::add, "scanLine.add", "filled");
  buttons->addWidget(cancel);
  buttons->addWidget(addNext);
  buttons->addWidget(add);
  column->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(addNext, &QPushButton::clicked, this, [this] { finish(true); });
  connect(add, &QPushButton::clicked, this, [this] { finish(false); });
  connect(qty, &QLineEdit::textChanged, this, [this] { refreshTotal(); });
  connect(priceEdit, &QLineEdit::textChanged, this, [this] { refreshTotal(); });
  // This needs the chips and the price field, so it runs after both are built. The first unit is
  // preselected, which means sellingUnits must return at least one.
  chooseUnit(qs(units.front()));
  // The starting texts were set before textChanged was connected, so the first total has to be
  // worked out by hand.
  refreshTotal();
  if (name_ != nullptr) {
    name_->input()->setFocus();
  } else {
    qty->setFocus();
    // The first key typed replaces selected text, so typing 3 gives 3 and not 13.
    qty->selectAll();
  }
}

void ScannedLineDialog::chooseUnit(const QString& unit) {
  unit_ = unit;
  for (auto* chip : chips_->findChildren<QPushButton*>()) {
    chip->setChecked(chip->objectName() == QStringLiteral("scanLine.unit.") + unit);
  }
  // The hint in the empty price field names the unit, so it has to follow each change of unit.
  price_->findChild<QLineEdit*>()->setPlaceholderText(
      textFor(this, txt::pricePer, {{"unit", unit.toStdString()}}));
}

void ScannedLineDialog::refreshTotal() {
  // The total follows each keystroke: a quantity of 3 at a price of 2.50 shows 7.50.
  total_->setAmount(fieldValue(quantity_->text()) * fieldValue(price_->text()), currency_);
}

void ScannedLineDialog::finish(bool scanNext) {
  // Failures are gathered in `ok` instead of returning at the first one, so all wrong fields show
  // their message together. Passing no error clears the message of an earlier try.
  bool ok = true;
  if (name_ != nullptr) {
    bool blank = trimmedText(name_->text()).empty();
    name_->setError(blank ? std::optional<std::string>(quenvar::tr(l10nOf(this), txt::required)) : std::nullopt);
    ok = !blank;
  }
  for (LedgerField* field : {quantity_, price_}) {
    auto value = DecimalFormat::parseInput(field->text());
    // The test for a missing value comes first because the other two read it. Zero and negative
    // amounts are refused for quantity and price alike.
    bool bad = !value || value->sign() <= 0 || !fitsMinorUnits(*value);
    field->setError(bad ? std::optional<std::string>(quenvar::tr(l10nOf(this), txt::amountAboveZero)) : std::nullopt);
    ok = ok && !bad;
  }
  if (!ok) return;
  ScannedLine line;
  // A known item's name is taken as it stands, and a typed one is trimmed, matching the blank
  // check above.
  line.name = item_ ? item_->name : trimmedText(name_->text());
  line.quantity = fieldValue(quantity_->text());
  line.unit = unit_.toStdString();
  line.price = fieldValue(price_->text());
  line.item = item_;
  line.scanNext = scanNext;
  // The result is stored before accept, since accept signals the end of the dialog and whoever
  // handles that may read it at once.
  result_ = line;
  accept();
}

}  // namespace quenvar
