// KelvoImportScreen: the page "Import from Kelvo" (route "/settings/kelvo-import").
//
// The user picks a Kelvo backup (read by readKelvoFile on a worker thread, the busy bar showing;
// nothing is saved yet) and sees a preview: the
// file name, the customers, the debit and credit entries, income and expenses with their totals
// in the target currency, the currency names of the file (a warning when there are several: they
// are not converted), the first 10 rows that cannot be imported with their reason, and the note on
// the «Kelvo» cash account. Customers whose phone is not a valid mobile number get a field each;
// Import stays disabled until every one of them holds a valid number. The target is the open
// business, or a new device-mode business (name and currency). Import asks for confirmation,
// creates and selects the new business when asked, runs KelvoImporter with progress ("12 of 240")
// and shows the counts; a server-mode business then starts a sync run. Picking or importing again
// is safe: a failed pick keeps the earlier preview, a second import adds only what is missing.
// Every failure shows on the page in the error colour.
//
// Keys: "kelvo.pick", "kelvo.progress", "kelvo.error", "kelvo.done" (with "kelvo.doneLine" and
// "kelvo.customers"), "kelvo.preview", "kelvo.skipped.<n>", "kelvo.chip.<n>", "kelvo.mobile.<id>"
// (its error "kelvo.mobile.<id>.error"), "kelvo.intoOpen", "kelvo.intoNew", "kelvo.newName",
// "kelvo.currency", "kelvo.import".
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "backup/kelvo_import.h"
#include "backup/screens/backup_platform.h"
#include "core/business_summary.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <QWidget>

#include <map>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace quenvar {

class AppLocalizations;
class Router;

// The page's text for a failure of a pick or an import.
QUENVAR_APP_EXPORT std::string kelvoErrorText(const AppLocalizations& l10n,
                                              const std::exception_ptr& failure);

class QUENVAR_APP_EXPORT KelvoImportScreen final : public QWidget {
  Q_OBJECT
 public:
  KelvoImportScreen(StateContainer& container, Router& router, BackupPlatform platform,
                    QWidget* parent = nullptr);
  ~KelvoImportScreen() override;

  bool busy() const { return busy_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<void> pick();
  QCoro::Task<void> runImport();
  void rebuildPreview();
  void rebuildMobiles();
  void refresh();
  bool mobilesValid() const;
  bool targetIsOpen() const;
  QString money(const Decimal& amount) const;

  StateContainer& container_;
  Router& router_;
  BackupPlatform platform_;
  std::optional<KelvoFile> file_;
  QString fileName_;
  std::map<std::int64_t, QLineEdit*> mobiles_;  // in the file's order of customers
  std::optional<BusinessSummary> open_;
  bool intoOpen_ = true;
  bool busy_ = false;
  std::optional<std::pair<std::int64_t, std::int64_t>> progress_;
  std::optional<KelvoImportResult> result_;
  QString error_;

  QLabel* intro_ = nullptr;
  QPushButton* pick_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* progressText_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* done_ = nullptr;
  QLabel* doneTitle_ = nullptr;
  QLabel* doneLine_ = nullptr;
  QPushButton* customers_ = nullptr;
  QWidget* fileSection_ = nullptr;
  QWidget* preview_ = nullptr;
  QVBoxLayout* previewLayout_ = nullptr;
  QWidget* mobilesBox_ = nullptr;
  QVBoxLayout* mobilesLayout_ = nullptr;
  QLabel* intoHeading_ = nullptr;
  QRadioButton* intoOpenButton_ = nullptr;
  QRadioButton* intoNewButton_ = nullptr;
  QWidget* newRow_ = nullptr;
  QLabel* nameLabel_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLabel* currencyLabel_ = nullptr;
  QComboBox* currency_ = nullptr;
  QPushButton* import_ = nullptr;
  QLabel* againNote_ = nullptr;
  Subscription selectionSubscription_;
};

}  // namespace quenvar
