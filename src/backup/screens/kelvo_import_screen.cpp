/*
 * Lets the user pick a Kelvo file, previews its contents, and imports them into the open business
 * or a new one. pick() reads the file on a worker into file_, rebuildMobiles() makes fields for
 * customers whose phone needs correcting, and rebuildPreview() draws the totals. refresh() turns
 * members such as busy_, error_, result_ and intoOpen_ into texts, visibility and enabled buttons,
 * so a handler changes the member first and calls refresh() afterwards. runImport() confirms,
 * creates a business when needed and runs KelvoImporter. Both coroutines can outlast the screen
 * and therefore watch it through a QPointer.
 */
#include "backup/screens/kelvo_import_screen.h"

#include "accounts/account_providers.h"
#include "backup/backup_errors.h"
#include "backup/kelvo_reader_io.h"
#include "backup/screens/backup_page.h"
#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "core/describe_error.h"
#include "core/log_categories.h"
#include "core/validators.h"
#include "localization/app_localizations.h"
#include "localization/texts/backup_texts.h"
#include "platform/async.h"
#include "platform/detached_task.h"
#include "services/settings_controller.h"
#include "sync/sync_engine.h"
#include "ui/forms/confirm_action.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace quenvar {

namespace t = texts::backup;

namespace {

// Limits the listed lines, not the count above them: with 14 skipped rows the preview says 14 and
// lists the first 10.
constexpr int kListedSkippedRows = 10;
// The order matters: the combo box is filled from this list and selects its first entry, so AFN is
// the currency until the user picks another.
const char* const kCurrencies[] = {"AFN", "USD", "EUR", "SAR"};

// Amounts and codes run left to right; names and file names keep their own direction.
QString isolated(const QString& text) { return QChar(0x2066) + text + QChar(0x2069); }
// U+2068 takes the direction from the first strong letter of the text, while U+2066 in isolated()
// forces left to right. Both need the closing U+2069, or the isolate would run on into the rest of
// the sentence.
QString ownDirection(const QString& text) { return QChar(0x2068) + text + QChar(0x2069); }

// Removes every item, the widgets of nested layouts included.
void clearLayout(QLayout* layout) {
  // takeAt() hands over ownership of the item, so the loop must delete it. Taking index 0 each
  // time is right because the remaining items move up.
  while (QLayoutItem* item = layout->takeAt(0)) {
    // Deferred, because a widget may still be inside one of its own event handlers; it stays a
    // child of its parent until the event loop deletes it.
    if (item->widget()) item->widget()->deleteLater();
    // A nested layout is itself the item, so it is emptied first and then freed by the delete
    // below.
    if (item->layout()) clearLayout(item->layout());
    delete item;
  }
}

// Maps the reason code of a skipped row to its text. A code that matches none of the three tests
// gets the unknown customer text, so a new reason needs its own line here.
const Text& reasonText(const std::string& reason) {
  if (reason == "unknown_type") return t::kelvoUnknownType;
  if (reason == "bad_date") return t::kelvoBadDate;
  if (reason == "zero_amount") return t::kelvoZeroAmount;
  return t::kelvoUnknownCustomer;
}

// Takes a list of any record type with an amount member, so the four kinds of entries share it.
// The copied amounts are what KelvoFile::total() adds up.
std::vector<Decimal> amountsOf(const auto& records) {
  std::vector<Decimal> amounts;
  for (const auto& r : records) amounts.push_back(r.amount);
  return amounts;
}

// The parameters are taken by value so that the coroutine frame owns them: the shared pointer
// keeps the engine alive across the wait, whatever happens to the caller.
QCoro::Task<void> syncInBackground(std::shared_ptr<SyncEngine> engine, std::string businessId) {
  try {
    QCoro::Task<SyncReport> running = engine->syncNow(businessId);
    co_await std::move(running);
  } catch (...) {
    // The run keeps its own report; the import it follows has succeeded.
  }
}

}  // namespace

// Rethrows the stored exception to learn its type. A KelvoException with another code, a different
// exception and a null pointer all fall through to describeError().
std::string kelvoErrorText(const AppLocalizations& l10n, const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const KelvoException& e) {
    if (e.code() == "not_kelvo") return tr(l10n, t::kelvoNotKelvo);
    if (e.code() == "damaged") return tr(l10n, t::damaged);
    if (e.code() == "too_large") return tr(l10n, t::tooLarge);
  } catch (...) {
  }
  return describeError(l10n, failure);
}

// Creates the lasting widgets once, mostly without text; the first rebuildPreview() at the end
// fills them in. Only the preview lines and the mobile fields are made again later.
KelvoImportScreen::KelvoImportScreen(StateContainer& container, Router& router,
                                     BackupPlatform platform, QWidget* parent)
    : QWidget(parent), container_(container), router_(router), platform_(std::move(platform)) {
  setObjectName(QStringLiteral("kelvo"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* page = new BackupPage(router, t::kelvoTitle, this);
  outer->addWidget(page);
  QWidget* body = page->body();
  QVBoxLayout* list = page->bodyLayout();

  intro_ = backupLabel(body, "bodyMedium", "muted");
  pick_ = new QPushButton(body);
  pick_->setObjectName(QStringLiteral("kelvo.pick"));
  bindLineIcon(pick_, LineGlyph::folderOpen,
               [](const QuenvarTheme& theme) { return theme.scheme.onPrimary; });
  connect(pick_, &QPushButton::clicked, this, [this] {
    // The slot cannot wait for a coroutine, so the task is started detached. The busy_ test keeps
    // a click from starting a second run while one is working.
    if (!busy_) startDetached(backupLog(), "pick in kelvo import screen", pick());
  });
  bar_ = new QProgressBar(body);
  bar_->setObjectName(QStringLiteral("kelvo.bar"));
  // A range of 0 to 0 makes Qt show a moving, indeterminate bar; the row counts appear in the text
  // below it instead.
  bar_->setRange(0, 0);
  bar_->setMaximumHeight(4);
  bar_->setTextVisible(false);
  progressText_ = backupLabel(body, "bodyMedium");
  progressText_->setObjectName(QStringLiteral("kelvo.progress"));
  errorText_ = backupLabel(body, "bodyMedium", "error");
  errorText_->setObjectName(QStringLiteral("kelvo.error"));
  auto* pickRow = new QHBoxLayout();
  pickRow->addWidget(pick_);
  pickRow->addStretch(1);
  list->addWidget(intro_);
  list->addLayout(pickRow);
  list->addWidget(bar_);
  list->addWidget(progressText_);
  list->addWidget(errorText_);

  QVBoxLayout* doneLayout = nullptr;
  auto* done = backupCard(body, &doneLayout);
  done_ = done;
  done_->setObjectName(QStringLiteral("kelvo.done"));
  auto* doneHead = new QHBoxLayout();
  auto* check = new QLabel(done_);
  check->setFixedSize(24, 24);
  bindLineIcon(
      check, LineGlyph::check, [](const QuenvarTheme& theme) { return theme.scheme.secondary; },
      24);
  doneTitle_ = backupLabel(done_, "titleMedium", "secondary");
  doneHead->addWidget(check);
  doneHead->addWidget(doneTitle_, 1);
  doneLine_ = backupLabel(done_, "bodyMedium");
  doneLine_->setObjectName(QStringLiteral("kelvo.doneLine"));
  customers_ = new QPushButton(done_);
  customers_->setObjectName(QStringLiteral("kelvo.customers"));
  customers_->setProperty("variant", QStringLiteral("text"));
  connect(customers_, &QPushButton::clicked, this,
          [this] { router_.go(QStringLiteral("/customers")); });
  doneLayout->addLayout(doneHead);
  doneLayout->addWidget(doneLine_);
  doneLayout->addWidget(customers_, 0, Qt::AlignLeading);
  list->addWidget(done_);

  fileSection_ = new QWidget(body);
  auto* section = new QVBoxLayout(fileSection_);
  section->setContentsMargins(0, 0, 0, 0);
  section->setSpacing(12);
  auto* preview = backupCard(fileSection_, &previewLayout_);
  preview_ = preview;
  preview_->setObjectName(QStringLiteral("kelvo.preview"));
  section->addWidget(preview_);
  mobilesBox_ = new QWidget(fileSection_);
  mobilesLayout_ = new QVBoxLayout(mobilesBox_);
  mobilesLayout_->setContentsMargins(0, 0, 0, 0);
  section->addWidget(mobilesBox_);

  intoHeading_ = backupLabel(fileSection_, "titleSmall");
  intoOpenButton_ = new QRadioButton(fileSection_);
  intoOpenButton_->setObjectName(QStringLiteral("kelvo.intoOpen"));
  intoNewButton_ = new QRadioButton(fileSection_);
  intoNewButton_->setObjectName(QStringLiteral("kelvo.intoNew"));
  // The group makes the two choices exclusive: checking one unchecks the other.
  auto* group = new QButtonGroup(this);
  group->addButton(intoOpenButton_);
  group->addButton(intoNewButton_);
  // One click makes both buttons emit toggled, one with true and one with false. Only the button
  // that goes on writes intoOpen_, so the order of the two signals does not matter.
  connect(intoOpenButton_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) intoOpen_ = true;
    refresh();
  });
  connect(intoNewButton_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) intoOpen_ = false;
    refresh();
  });
  section->addWidget(intoHeading_);
  section->addWidget(intoOpenButton_);
  section->addWidget(intoNewButton_);

  newRow_ = new QWidget(fileSection_);
  auto* newLayout = new QHBoxLayout(newRow_);
  newLayout->setContentsMargins(0, 0, 0, 0);
  auto* nameColumn = new QVBoxLayout();
  nameLabel_ = backupLabel(newRow_, "labelLarge");
  // Starts with a name filled in, so a new business does not hold back the import button until
  // something is typed.
  name_ = new QLineEdit(QStringLiteral("Kelvo"), newRow_);
  name_->setObjectName(QStringLiteral("kelvo.newName"));
  connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
  nameColumn->addWidget(nameLabel_);
  nameColumn->addWidget(name_);
  auto* currencyColumn = new QVBoxLayout();
  currencyLabel_ = backupLabel(newRow_, "labelLarge");
  currency_ = new QComboBox(newRow_);
  currency_->setObjectName(QStringLiteral("kelvo.currency"));
  for (const char* code : kCurrencies) currency_->addItem(QString::fromLatin1(code));
  // Connected after the items are added: the first addItem() changes the index, and
  // rebuildPreview() would then reach import_ and other widgets that do not exist yet.
  connect(currency_, &QComboBox::currentIndexChanged, this, [this] { rebuildPreview(); });
  currencyColumn->addWidget(currencyLabel_);
  currencyColumn->addWidget(currency_);
  newLayout->addLayout(nameColumn, 2);
  newLayout->addLayout(currencyColumn, 1);
  section->addWidget(newRow_);

  import_ = new QPushButton(fileSection_);
  import_->setObjectName(QStringLiteral("kelvo.import"));
  bindLineIcon(import_, LineGlyph::download,
               [](const QuenvarTheme& theme) { return theme.scheme.onPrimary; });
  connect(import_, &QPushButton::clicked, this, [this] {
    if (!busy_) startDetached(backupLog(), "runImport in kelvo import screen", runImport());
  });
  auto* importRow = new QHBoxLayout();
  importRow->addWidget(import_);
  importRow->addStretch(1);
  section->addLayout(importRow);
  againNote_ = backupLabel(fileSection_, "bodySmall", "muted");
  section->addWidget(againNote_);
  list->addWidget(fileSection_);
  list->addStretch(1);

  // The selection is read and watched only now because the listener calls rebuildPreview(), which
  // needs every widget built above.
  open_ = container_.read(selectedBusinessProvider);
  selectionSubscription_ = container_.listen(
      selectedBusinessProvider, [this](const std::optional<BusinessSummary>& selected) {
        open_ = selected;
        rebuildPreview();
      });
  rebuildPreview();
  pick_->setFocus();
}

// Lets go of the subscription before the members are destroyed, since its callback captures this,
// writes open_ and touches the widgets.
KelvoImportScreen::~KelvoImportScreen() { selectionSubscription_ = Subscription(); }

// rebuildPreview() ends in refresh(), so this one call renews the texts in the new language. The
// mobile fields are not rebuilt, which keeps the numbers already typed.
void KelvoImportScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange) {
    rebuildPreview();
  }
  QWidget::changeEvent(event);
}

// intoOpen_ is only the user's choice. With no business selected the target is a new one even
// while intoOpen_ is true, and open_ may be dereferenced only after this returns true.
bool KelvoImportScreen::targetIsOpen() const { return intoOpen_ && open_.has_value(); }

// True when there are no fields, which is the case when every customer's phone in the file could
// be normalized.
bool KelvoImportScreen::mobilesValid() const {
  for (const auto& [id, field] : mobiles_) {
    if (!Validators::normalizeMobile(field->text().toStdString())) return false;
  }
  return true;
}

// Appends the target's currency code to the amount as it stands in the file; no rate is applied. A
// total of 500 is shown as 500 in USD or 500 in AFN, depending on the target. Amount and code
// share one isolate so they keep their order in right-to-left text.
QString KelvoImportScreen::money(const Decimal& amount) const {
  const QString code = targetIsOpen() ? QString::fromStdString(open_->baseCurrencyCode)
                                      : currency_->currentText();
  return isolated(QString::fromStdString(amount.toStringMinPlaces(2)) + " " + code);
}

// Leaves the heading and the error labels without text; the caller follows with rebuildPreview(),
// whose refresh() fills them.
void KelvoImportScreen::rebuildMobiles() {
  clearLayout(mobilesLayout_);
  // The map holds plain pointers to the fields just scheduled for deletion, so it must be emptied
  // together with the layout.
  mobiles_.clear();
  if (!file_) return;
  QLabel* heading = nullptr;
  for (const KelvoCustomer& customer : file_->customers) {
    // A number that can be normalized needs no question, so that customer gets no field and no
    // entry in mobiles_. A missing phone or one that is refused does.
    if (customer.phone && Validators::normalizeMobile(*customer.phone)) continue;
    // The heading is made with the first field, so a file without such customers shows none.
    if (!heading) {
      heading = backupLabel(mobilesBox_, "titleSmall");
      heading->setObjectName(QStringLiteral("kelvo.mobilesHeading"));
      mobilesLayout_->addWidget(heading);
    }
    const QString key = QStringLiteral("kelvo.mobile.%1").arg(customer.customerId);
    QLabel* label = backupLabel(mobilesBox_, "labelLarge");
    label->setText(ownDirection(QString::fromStdString(customer.name)));
    // Starts with the refused number from the file, so the user can correct it rather than type it
    // anew; a missing phone starts empty.
    auto* field = new QLineEdit(QString::fromStdString(customer.phone.value_or("")), mobilesBox_);
    field->setObjectName(key);
    field->setLayoutDirection(Qt::LeftToRight);
    field->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    QLabel* error = backupLabel(mobilesBox_, "bodySmall", "error");
    // refresh() looks the label up by the field's name plus this suffix, so the two must change
    // together.
    error->setObjectName(key + ".error");
    connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });
    mobilesLayout_->addWidget(label);
    mobilesLayout_->addWidget(field);
    mobilesLayout_->addWidget(error);
    mobiles_.emplace(customer.customerId, field);
  }
}

// Throws the preview lines away and draws them again from file_, because their texts depend on
// language and currency. Without a file it only clears the card and updates the rest through
// refresh().
void KelvoImportScreen::rebuildPreview() {
  intro_->setText(textFor(this, t::kelvoIntro));
  clearLayout(previewLayout_);
  if (file_) {
    const KelvoFile& f = *file_;
    const auto add = [this](const QString& text, const char* style = "bodyMedium",
                            const char* tone = nullptr) {
      QLabel* label = backupLabel(preview_, style, tone);
      label->setText(text);
      previewLayout_->addWidget(label);
      return label;
    };
    const auto count = [this](std::size_t n) {
      return displayCountUtf8(this, static_cast<std::int64_t>(n));
    };
    add(ownDirection(fileName_), "titleSmall")->setObjectName(QStringLiteral("kelvo.fileName"));
    add(textFor(this, t::kelvoPreviewCustomers, {{"count", count(f.customers.size())}}));
    const auto owes = f.owesEntries();
    const auto paid = f.paidEntries();
    const auto incomes = f.incomes();
    const auto expenses = f.expenses();
    add(textFor(this, t::kelvoPreviewDebit,
                {{"count", count(owes.size())},
                 {"total", money(KelvoFile::total(amountsOf(owes))).toStdString()}}));
    add(textFor(this, t::kelvoPreviewCredit,
                {{"count", count(paid.size())},
                 {"total", money(KelvoFile::total(amountsOf(paid))).toStdString()}}));
    add(textFor(this, t::kelvoPreviewIncome,
                {{"count", count(incomes.size())},
                 {"total", money(KelvoFile::total(amountsOf(incomes))).toStdString()}}));
    add(textFor(this, t::kelvoPreviewExpenses,
                {{"count", count(expenses.size())},
                 {"total", money(KelvoFile::total(amountsOf(expenses))).toStdString()}}));
    auto* divider = new QFrame(preview_);
    divider->setProperty("role", QStringLiteral("divider"));
    previewLayout_->addWidget(divider);
    // The same choice as in money(), so this line names the currency that the totals above carry.
    const QString code = targetIsOpen() ? QString::fromStdString(open_->baseCurrencyCode)
                                        : currency_->currentText();
    add(textFor(this, t::kelvoCopiedInto, {{"currency", code.toStdString()}}));
    auto* chips = new QHBoxLayout();
    int n = 0;
    for (const auto& [name, number] : f.currencyNames()) {
      auto* chip = new StatusChip(QString::fromStdString(name) + ": " + QString::number(number),
                                  std::nullopt, preview_);
      chip->setObjectName(QStringLiteral("kelvo.chip.%1").arg(n++));
      chips->addWidget(chip);
    }
    chips->addStretch(1);
    previewLayout_->addLayout(chips);
    // The amounts go into one currency without conversion, so a file that names two or more gets a
    // warning in the error tone.
    if (f.currencyNames().size() > 1) {
      add(textFor(this, t::kelvoSeveralCurrencies), "bodyMedium", "error")
          ->setObjectName(QStringLiteral("kelvo.severalCurrencies"));
    }
    if (!f.skipped.empty()) {
      auto* line = new QFrame(preview_);
      line->setProperty("role", QStringLiteral("divider"));
      previewLayout_->addWidget(line);
      add(textFor(this, t::kelvoSkippedCount, {{"count", count(f.skipped.size())}}), "bodyMedium",
          "error")
          ->setObjectName(QStringLiteral("kelvo.skippedCount"));
      // Stops at the shorter of the two limits: 3 skipped rows give 3 lines, 25 give 10.
      for (std::size_t i = 0; i < f.skipped.size() && i < kListedSkippedRows; ++i) {
        const KelvoSkipped& s = f.skipped[i];
        add(textFor(this, t::kelvoSkippedLine,
                    {{"table", ownDirection(QString::fromStdString(s.table)).toStdString()},
                     {"id", std::to_string(s.id)},
                     {"reason", textFor(this, reasonText(s.reason)).toStdString()}}),
            "bodySmall")
            ->setObjectName(QStringLiteral("kelvo.skipped.%1").arg(i));
      }
    }
    add(textFor(this, t::kelvoCashNote), "bodySmall", "muted");
  }
  refresh();
}

// Sets texts and states on existing widgets and creates none, so it can run on every keystroke
// without disturbing the field being typed in.
void KelvoImportScreen::refresh() {
  pick_->setText(textFor(this, file_ ? t::kelvoPickAnother : t::kelvoPick));
  pick_->setEnabled(!busy_);
  bar_->setVisible(busy_);
  progressText_->setVisible(busy_ && progress_.has_value());
  if (progress_) {
    progressText_->setText(textFor(this, t::kelvoProgress,
                                   {{"done", std::to_string(progress_->first)},
                                    {"total", std::to_string(progress_->second)}}));
  }
  errorText_->setText(error_);
  errorText_->setVisible(!error_.isEmpty());

  done_->setVisible(result_.has_value());
  doneTitle_->setText(textFor(this, t::kelvoDoneTitle));
  customers_->setText(textFor(this, t::kelvoCustomers));
  if (result_) {
    doneLine_->setText(textFor(this, t::kelvoDoneLine,
                               {{"customers", std::to_string(result_->customers)},
                                {"debts", std::to_string(result_->debts)},
                                {"payments", std::to_string(result_->payments)},
                                {"incomes", std::to_string(result_->incomes)},
                                {"expenses", std::to_string(result_->expenses)}}));
  }

  // A finished import hides the file section, import button included, until pick() clears result_.
  // The same file must therefore be picked again to be imported again.
  fileSection_->setVisible(file_.has_value() && !result_.has_value());
  for (const auto& [id, field] : mobiles_) {
    auto* error = findChild<QLabel*>(field->objectName() + ".error");
    // The same test as mobilesValid(), so the import button is held back exactly while some field
    // is invalid.
    const bool valid = Validators::normalizeMobile(field->text().toStdString()).has_value();
    if (error) {
      error->setText(valid ? QString() : textFor(this, t::kelvoMobileInvalid));
      error->setVisible(!valid);
    }
  }
  if (auto* heading = findChild<QLabel*>(QStringLiteral("kelvo.mobilesHeading"))) {
    heading->setText(textFor(this, t::kelvoMobilesHeading));
  }
  intoHeading_->setText(textFor(this, t::kelvoImportInto));
  intoOpenButton_->setVisible(open_.has_value());
  if (open_) {
    intoOpenButton_->setText(textFor(this, t::kelvoIntoOpen, {{"name", open_->name}}));
  }
  intoNewButton_->setText(textFor(this, t::kelvoIntoNew));
  {
    const bool open = targetIsOpen();
    // Without the blockers, setChecked() would emit toggled, which calls refresh() again and
    // overwrites intoOpen_. With intoOpen_ true and no business selected, for example, checking
    // the new-business button would turn the user's choice to false.
    QSignalBlocker a(intoOpenButton_);
    QSignalBlocker b(intoNewButton_);
    intoOpenButton_->setChecked(open);
    intoNewButton_->setChecked(!open);
  }
  newRow_->setVisible(!targetIsOpen());
  nameLabel_->setText(textFor(this, t::kelvoBusinessName));
  currencyLabel_->setText(textFor(this, t::kelvoCurrency));
  import_->setText(textFor(this, t::kelvoImport));
  // The name counts only for a new business, and it is trimmed first: three spaces leave the
  // button disabled.
  import_->setEnabled(!busy_ && mobilesValid() &&
                      (targetIsOpen() || !name_->text().trimmed().isEmpty()));
  againNote_->setText(textFor(this, t::kelvoAgainNote));
}

// Reads the chosen file and shows it. After each wait self is tested before a member is touched,
// because the screen may have been closed meanwhile.
QCoro::Task<void> KelvoImportScreen::pick() {
  QPointer<KelvoImportScreen> self(this);
  QCoro::Task<std::optional<QString>> picking =
      platform_.pickFile(this, textFor(this, t::kelvoPick), FileKind::any);
  const std::optional<QString> path = co_await std::move(picking);
  // A cancelled dialog returns before anything is changed, so an earlier preview, error or result
  // stays as it was.
  if (!path || !self) co_return;
  busy_ = true;
  error_.clear();
  result_.reset();
  refresh();
  try {
    // The copy, its check and the reading of every table run on a worker.
    QCoro::Task<KelvoFile> reading =
        runInBackground([source = *path] { return readKelvoFile(source); });
    KelvoFile file = co_await std::move(reading);
    if (!self) co_return;
    // Replaced only once the reading has succeeded; a failed read leaves the earlier file and its
    // mobile fields in place beside the error.
    file_ = std::move(file);
    fileName_ = QFileInfo(*path).fileName();
    // Must come before rebuildPreview(), whose refresh() sets the texts of the new fields' labels.
    rebuildMobiles();
    rebuildPreview();
  } catch (...) {
    if (!self) co_return;
    error_ = QString::fromStdString(kelvoErrorText(l10nOf(this), std::current_exception()));
  }
  // Reached after success and after failure alike, so the buttons are enabled again in both cases.
  busy_ = false;
  refresh();
}

// Copies the target's name, id and currency before asking, so the business named in the
// confirmation is the one written to, even if the selection changes while the dialog is open.
QCoro::Task<void> KelvoImportScreen::runImport() {
  QPointer<KelvoImportScreen> self(this);
  const bool intoOpen = targetIsOpen();
  const QString name = intoOpen ? QString::fromStdString(open_->name) : name_->text().trimmed();
  const std::string openId = intoOpen ? open_->id : std::string();
  const std::string openCurrency = intoOpen ? open_->baseCurrencyCode : std::string();
  QCoro::Task<bool> confirming = confirmAction(
      this, textFor(this, t::kelvoConfirm, {{"name", name.toStdString()}}),
      textFor(this, t::kelvoImport));
  if (!co_await std::move(confirming) || !self) co_return;
  busy_ = true;
  error_.clear();
  progress_.reset();
  refresh();
  // Taken as a local reference so that the later steps reach the container without going through
  // the screen.
  StateContainer& container = container_;
  // Declared outside the try so the handler can tell how far the run came: still empty means that
  // no business was created and there are no books to reload.
  std::string businessId;
  try {
    std::string baseCurrency;
    if (intoOpen) {
      businessId = openId;
      baseCurrency = openCurrency;
    } else {
      baseCurrency = currency_->currentText().toStdString();
      QCoro::Task<std::string> creating =
          createLocalBusiness(container, baseCurrency, 1, name.toStdString());
      businessId = co_await std::move(creating);
      // Set as soon as the business exists: once it is the selected one, a second attempt after a
      // failure goes into it instead of creating another.
      if (self) intoOpen_ = true;
      QCoro::Task<void> selecting =
          container.read(settingsProvider.notifier())->selectBusiness(businessId);
      co_await std::move(selecting);
    }
    std::map<std::int64_t, std::string> mobiles;
    if (self) {
      for (const auto& [id, field] : mobiles_) {
        // Hands over the normalized form, not the typed text. The button is enabled only while
        // each field is valid, so the empty fallback is not expected. Customers without a field
        // are absent from the map.
        mobiles[id] =
            Validators::normalizeMobile(field->text().toStdString()).value_or(std::string());
      }
    }
    KelvoImporter importer(container.read(ledgerRepositoryProvider));
    QCoro::Task<KelvoImportResult> running = importer.run(
        businessId, baseCurrency, *file_, mobiles, [self](std::int64_t done, std::int64_t total) {
          // Progress that arrives after the screen has closed is dropped; the captured QPointer is
          // null by then.
          if (!self) return;
          self->progress_ = std::make_pair(done, total);
          self->refresh();
        });
    const KelvoImportResult result = co_await std::move(running);
    // Every open list of this business reads the imported books, even when this screen is gone.
    invalidateLedger(container, businessId);
    if (!self) co_return;
    const std::optional<BusinessSummary> selected = container.read(selectedBusinessProvider);
    // A local business starts no sync. For another one it runs detached, so the result appears
    // without waiting for the server and a failed sync does not turn a finished import into an
    // error.
    if (selected && !selected->isLocal) {
      startDetached(backupLog(), "syncInBackground in kelvo import screen",
                    syncInBackground(container.read(syncEngineProvider), selected->id));
    }
    // Set only after the whole run has returned, so the done card never shows counts of a partial
    // import.
    result_ = result;
  } catch (...) {
    // A failed run may have stored part of the books before it stopped.
    if (!businessId.empty()) invalidateLedger(container, businessId);
    // file_ and the fields are left alone, so the import can be tried again without picking the
    // file anew.
    if (self) error_ = QString::fromStdString(kelvoErrorText(l10nOf(this), std::current_exception()));
  }
  if (!self) co_return;
  busy_ = false;
  refresh();
}

}  // namespace quenvar
