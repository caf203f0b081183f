// ItemDialog: "New item" or "Edit item" (440 px), one catalogue item of a business.
//
// Fields in order: the kind ("Goods" / "Service", "itemForm.kind.goods|service"); "Name"
// ("itemForm.name", required); "Unit (piece, kg, ticket…)" ("itemForm.unit") beside "Code or
// barcode" ("itemForm.code", left to right, with "itemForm.scan", which runs scanBarcode and puts
// the code it reads into the field); one chip per selling unit ("itemForm.unit.<unit>", puts the
// unit into the unit field); "Sale price (optional)" ("itemForm.price") beside "Currency"
// ("itemForm.currency", the active currencies' codes); "Category" ("itemCategory.true|false", the
// active income categories, required); the usual supplier row ("itemForm.supplier", opens the
// supplier picker; "itemForm.supplierClear" removes the supplier); "Cost per unit owed to the
// supplier (optional)" ("itemForm.cost", shown while a supplier is chosen); "In use"
// ("itemForm.active"). "Cancel" and "Save" ("itemForm.save"); Enter in a field saves, Escape
// cancels (not while a save runs), the name field has the focus when it opens.
//
// Starting values: an edited item's own (price and cost as plain decimals, its price currency or
// the base currency); a new item is goods, in use, in the base currency. While no category is set
// (a new item, or one without a category) the default income category of the kind is taken once
// the categories load; changing the kind takes the new kind's default. A category or currency that
// is not among the entries shows nothing selected; the currency is still sent, the category must
// be chosen again.
//
// Rules: a price or cost is empty or a number above zero ("Enter an amount greater than zero")
// within the range of minor units ("This amount is too large."). The cost is checked while shown;
// a hidden cost is kept and saved when it is valid. An item in use may not share its code (trimmed,
// exact) with another item in use, since a scan finds only one of them: "This code is already in
// use" under the code field, checked against the catalogue read at save time.
//
// Save runs once at a time (BusyActionBinding): saveItem with the dialog's one client request id
// (UUID 7, made when it opens, so a repeated Save after a failure creates the item once), then
// invalidateLedger; the dialog closes and "Changes saved" shows over the page (a message over the
// dialog would go with it). A refusal keeps it open with its values and shows the described error.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "core/business_summary.h"
#include "ledger/ledger_inputs.h"
#include "ledger/ledger_records.h"
#include "platform/state_container.h"
#include "ui/app_export.h"
#include "ui/navigation/dialog_frame.h"

#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace quenvar {

class BusyActionBinding;
class LedgerField;
class Router;

class QUENVAR_APP_EXPORT ItemDialog final : public DialogFrame {
  Q_OBJECT
 public:
  ItemDialog(StateContainer& container, Router& router, BusinessSummary business,
             std::optional<ItemInfo> item, QWidget* context);

  const std::string& clientRequestId() const { return clientRequestId_; }
  // The request the fields make now (no checks).
  ItemInput input() const;
  QCoro::Task<void> save();
  QCoro::Task<void> pickSupplier();
  QCoro::Task<void> scan();

 public Q_SLOTS:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildKind();
  void markKind();
  void fitHeight();
  void buildNameUnitCode();
  void buildPrice();
  void setService(bool service);
  void fillCategories();
  void fillCurrencies();
  void setSupplier(std::optional<std::string> id, std::optional<std::string> name);
  void setCodeError(const std::optional<std::string>& message);
  bool validate();

  StateContainer& container_;
  Router& router_;
  BusinessSummary business_;
  std::optional<ItemInfo> item_;
  std::string clientRequestId_;
  bool service_ = false;
  std::optional<std::string> categoryId_;
  std::optional<std::string> currency_;
  std::optional<std::string> supplierId_;
  std::optional<std::string> supplierName_;

  QButtonGroup* kind_ = nullptr;
  LedgerField* name_ = nullptr;
  LedgerField* unit_ = nullptr;
  LedgerField* code_ = nullptr;
  QLineEdit* codeEdit_ = nullptr;
  LedgerField* price_ = nullptr;
  QComboBox* currencyCombo_ = nullptr;
  LedgerField* category_ = nullptr;
  QComboBox* categoryCombo_ = nullptr;
  QLabel* supplierText_ = nullptr;
  QLabel* supplierChevron_ = nullptr;
  QToolButton* supplierClear_ = nullptr;
  LedgerField* cost_ = nullptr;
  QCheckBox* active_ = nullptr;
  BusyActionBinding* busy_ = nullptr;
  Subscription categories_;
  Subscription currencies_;
};

}  // namespace quenvar
