// The dialogs of the invoice form: the item picker, the typed barcode dialog with its beep, and
// the scanned-line dialog.
//
// ItemPickerDialog ("Add line", 440 x 460): a search field ("itemPicker.search", focused) over the
//   active items (name or code contains the trimmed, lower-cased query), best sellers of the last
//   90 days first (a failed sales query leaves the name order), one row per item
//   ("itemPicker.<name>"), then always "Something not in the list" ("itemPicker.typed"). Enter in
//   the search picks the first row listed (with a query that lists no item, the typed line).
//   Result: the item, or typed (query() gives the search text for its description), or nothing
//   (Cancel / Esc).
// scanBarcode: the dialog "Scan barcode" with the field "Barcode" ("scan.typed", left to right,
//   focused; Enter or "OK" ("scan.ok") closes it with the text); gives the trimmed code after
//   ScanBeep::play, or nothing (cancelled or blank; no sound).
// ScanBeep::play: plays the shipped "sounds/beep.wav" through the audio channel; when that fails
//   the system beep sounds instead and the failure goes no further.
// ScannedLineDialog: the found item's name (or "New product" with the field "Name",
//   "scanLine.name", required), unit chips ("scanLine.unit.<unit>"), "Qty" ("scanLine.quantity")
//   and "Price per <unit>" ("scanLine.price"), both plain decimals above zero, the total
//   ("scanLine.total"), and "Add and scan next" ("scanLine.addAndScan") / "Add" ("scanLine.add").
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "invoicing/barcode_entry.h"
#include "ledger/ledger_records.h"
#include "platform/channels.h"
#include "ui/app_export.h"

#include <QDialog>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QVBoxLayout;
class QLabel;

namespace quenvar {

class LedgerField;
class MoneyText;

// The listed items: active, matching the query, by quantity sold (largest first) then by name.
QUENVAR_APP_EXPORT std::vector<ItemInfo> pickerItems(const std::vector<ItemInfo>& items,
                                                     const std::map<std::string, Decimal>& sold,
                                                     const std::string& query);

class QUENVAR_APP_EXPORT ItemPickerDialog final : public QDialog {
  Q_OBJECT
 public:
  ItemPickerDialog(std::vector<ItemInfo> items, std::string baseCurrency, QWidget* parent = nullptr);
  void setSold(std::map<std::string, Decimal> sold);
  // The picked item; none with a typed line or nothing (see typed()).
  const std::optional<ItemInfo>& picked() const { return picked_; }
  bool typed() const { return typed_; }
  // The search text, trimmed.
  std::string query() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rebuild();
  std::vector<ItemInfo> items_;
  std::string baseCurrency_;
  std::map<std::string, Decimal> sold_;
  QLineEdit* search_;
  QVBoxLayout* rows_;
  std::optional<ItemInfo> picked_;
  bool typed_ = false;
};

class QUENVAR_APP_EXPORT ScanBeep {
 public:
  static void play(const ChannelRegistry* channels);
};

QUENVAR_APP_EXPORT QCoro::Task<std::optional<std::string>> scanBarcode(
    QWidget* context, std::shared_ptr<const ChannelRegistry> channels);

class QUENVAR_APP_EXPORT ScannedLineDialog final : public QDialog {
  Q_OBJECT
 public:
  ScannedLineDialog(std::string code, std::optional<ItemInfo> item, std::string currency,
                    std::optional<Decimal> price, QWidget* parent = nullptr);
  const std::optional<ScannedLine>& result() const { return result_; }

 private:
  void chooseUnit(const QString& unit);
  void refreshTotal();
  void finish(bool scanNext);

  std::optional<ItemInfo> item_;
  std::string currency_;
  QString unit_;
  LedgerField* name_ = nullptr;
  LedgerField* quantity_;
  LedgerField* price_;
  MoneyText* total_;
  QWidget* chips_;
  std::optional<ScannedLine> result_;
};

}  // namespace quenvar
