/*
 * Shows the backup screen and runs making, saving, sharing and restoring backups as coroutines. A
 * click starts one while busy_ is false; setBusy then locks the body and shows the bar, which
 * follow and showProgress feed from the running stream. A new backup goes from backupFile through
 * deliver to the platform's save or share function. A restore goes through restore and
 * restoreThrough, which stage a plain copy, inspect it, ask for confirmation and then replace the
 * database. The screen may be destroyed during an await, so a coroutine checks a QPointer before
 * touching it again.
 */
#include "backup/screens/backup_screen.h"

#include "accounts/account_providers.h"
#include "accounts/session_controller.h"
#include "backup/backup_errors.h"
#include "backup/backup_service.h"
#include "backup/screens/backup_page.h"
#include "books/ledger_providers.h"
#include "core/date_display.h"
#include "core/log_categories.h"
#include "localization/texts/backup_texts.h"
#include "localization/texts/localization_texts.h"
#include "localization/texts/onboarding_texts.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "services/shared_providers.h"
#include "sync/sync_queue_repository.h"
#include "ui/forms/confirm_action.h"
#include "ui/forms/show_message.h"
#include "ui/navigation/dialog_result.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quenvar {

namespace t = texts::backup;

namespace {

// Applies to a password that was typed: "abcde" with five characters is refused, while an empty
// field passes and means a backup without encryption.
constexpr int kMinPasswordLength = 6;

// The field stays left to right in a right-to-left language too, so the cursor moves the same way
// in either.
QLineEdit* passwordField(QWidget* parent, const char* key) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(key));
  field->setEchoMode(QLineEdit::Password);
  field->setLayoutDirection(Qt::LeftToRight);
  return field;
}

QLabel* errorLabel(QWidget* parent, const QString& key) {
  QLabel* label = backupLabel(parent, "bodySmall", "error");
  label->setObjectName(key);
  label->hide();
  return label;
}

// An empty text clears the error. A style sheet does not look at a changed dynamic property by
// itself, so the field is unpolished and polished again to take on or lose its error look.
void setError(QLineEdit* field, QLabel* label, const QString& text) {
  label->setText(text);
  label->setVisible(!text.isEmpty());
  field->setProperty("error", !text.isEmpty());
  field->style()->unpolish(field);
  field->style()->polish(field);
}

// Rounds up, so a small file does not show as 0: 1 byte gives 1024 / 1024 = 1, 1024 bytes give
// 2047 / 1024 = 1, and 1025 bytes give 2048 / 1024 = 2.
QString kilobytes(const QWidget* widget, std::int64_t size) {
  const std::int64_t kb = (size + 1023) / 1024;
  return QString::fromStdString(
      displayDigits(DisplayPrefs::optionsOf(widget), std::to_string(kb)));
}

}  // namespace

// Gives the typed text, which may be empty, when the dialog is accepted, and none when it is
// cancelled or ends without a result. The caller passes the last failure as error, so a second try
// opens a fresh dialog that already shows it.
QCoro::Task<std::optional<QString>> askBackupPassword(QWidget* context, QString error) {
  auto* dialog = new QDialog(context);
  dialog->setObjectName(QStringLiteral("restore.passwordDialog"));
  adoptWindowContext(dialog, context);
  dialog->setWindowTitle(textFor(context, t::passwordLabel));
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(24, 24, 24, 16);
  layout->setSpacing(16);
  QLabel* title = backupLabel(dialog, "titleMedium");
  title->setText(textFor(context, t::passwordLabel));
  layout->addWidget(title);
  auto* field = passwordField(dialog, "restore.password");
  field->setPlaceholderText(textFor(context, t::passwordLabel));
  layout->addWidget(field);
  if (!error.isEmpty()) {
    // The last try's password was wrong: said here, where the person types it again.
    QLabel* wrong = errorLabel(dialog, QStringLiteral("restore.password.error"));
    wrong->setText(error);
    wrong->show();
    layout->addWidget(wrong);
    setFieldError(field, true);
  }
  auto* actions = new QHBoxLayout();
  actions->addStretch(1);
  auto* cancel = new QPushButton(textFor(context, texts::common::cancel), dialog);
  cancel->setObjectName(QStringLiteral("restore.cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  // A QDialog lets Enter press an auto-default button, and this one comes first and would cancel.
  // With the flag off on both buttons, Enter in the field accepts through returnPressed alone.
  cancel->setAutoDefault(false);
  auto* ok = new QPushButton(textFor(context, texts::onboarding::continueAction), dialog);
  ok->setObjectName(QStringLiteral("restore.continue"));
  ok->setAutoDefault(false);
  actions->addWidget(cancel);
  actions->addWidget(ok);
  layout->addLayout(actions);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
  dialog->setMinimumWidth(320);
  // open() returns at once and leaves the event loop running; the coroutine waits for the result
  // below instead of blocking in exec().
  dialog->open();
  field->setFocus();
  DialogResultAwaiter finished = dialogResult(dialog);
  const std::optional<int> result = co_await finished;
  // Without a result the dialog is not touched again: it is neither deleted here nor asked for its
  // field.
  if (!result) co_return std::nullopt;
  // Deletion waits for the event loop, so field can still be read in the return below.
  dialog->deleteLater();
  if (*result != QDialog::Accepted) co_return std::nullopt;
  co_return field->text();
}

BackupScreen::BackupScreen(StateContainer& container, Router& router, BackupPlatform platform,
                           QWidget* parent)
    : QWidget(parent), container_(container), router_(router), platform_(std::move(platform)) {
  setObjectName(QStringLiteral("backup"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* page = new BackupPage(router, t::title, this);
  layout->addWidget(page);

  body_ = page->body();
  QVBoxLayout* list = page->bodyLayout();
  progress_ = new QProgressBar(body_);
  progress_->setObjectName(QStringLiteral("backup.progress"));
  // A range of 0 to 0 makes the bar run without a percentage, for steps whose length is unknown.
  progress_->setRange(0, 0);
  progress_->setMaximumHeight(4);
  progress_->setTextVisible(false);
  progress_->hide();
  list->addWidget(progress_);
  progressTimer_ = new QTimer(this);
  // The bar polls the shared StreamProgress ten times a second; the running stream does not have
  // to signal the screen.
  progressTimer_->setInterval(100);
  connect(progressTimer_, &QTimer::timeout, this, &BackupScreen::showProgress);
  list->addWidget(buildMakeCard());
  list->addWidget(buildDevicesCard());

  auto* restoreFile = new CardRow(LineGlyph::folderOpen, false, body_);
  restoreFile->setObjectName(QStringLiteral("backup.restoreFile"));
  // The label texts are set through translations_ alone. The entry runs first in the constructor's
  // retranslate() and again after a change of language, so a new text belongs in such a lambda and
  // not beside the widget.
  translations_.emplace_back(restoreFile, [this, restoreFile] {
    restoreFile->titleLabel()->setText(textFor(this, t::restoreFileTitle));
    // Each suffix a left-to-right run: right to left, ".sqlite" would show its dot at the end.
    restoreFile->textLabel()->setText(
        textFor(this, t::restoreFileText,
                {{"encrypted", isolateLtr(QStringLiteral(".quenvarbackup")).toStdString()},
                 {"plain", isolateLtr(QStringLiteral(".sqlite")).toStdString()}}));
  });
  connect(restoreFile, &CardRow::clicked, this, [this] {
    if (!busy_) startDetached(backupLog(), "restoreFromFile in backup screen", restoreFromFile());
  });
  list->addWidget(restoreFile);

  auto* kelvo = new CardRow(LineGlyph::download, true, body_);
  kelvo->setObjectName(QStringLiteral("backup.kelvo"));
  translations_.emplace_back(kelvo, [this, kelvo] {
    kelvo->titleLabel()->setText(textFor(this, t::kelvoTitle));
    kelvo->textLabel()->setText(textFor(
        this, t::kelvoText, {{"extension", isolateLtr(QStringLiteral(".db")).toStdString()}}));
  });
  connect(kelvo, &CardRow::clicked, this, [this] {
    if (!busy_) router_.push(QStringLiteral("/settings/kelvo-import"));
  });
  list->addWidget(kelvo);
  list->addStretch(1);

  setTabOrder(password_, repeat_);
  // Comes after the cards and rows have registered their entries, as it fills in their first
  // texts; it also reads both error labels, which buildMakeCard creates.
  retranslate();
  // The listener fills deviceRows_, so it may be connected only once buildDevicesCard has run.
  devicesSubscription_ = container_.listen(
      deviceBackupsProvider,
      [this](const AsyncValue<std::vector<DeviceBackup>>& value) { showDevices(value); },
      ListenOptions{true, {}});
  password_->setFocus();
}

// Dropped before the members and child widgets go, so the listener cannot reach deviceRows_ in a
// half-destroyed screen.
BackupScreen::~BackupScreen() { devicesSubscription_ = Subscription(); }

// Sets password_, passwordError_, repeat_ and repeatError_, which validate, retranslate and the
// constructor use afterwards without a null check.
QWidget* BackupScreen::buildMakeCard() {
  QVBoxLayout* layout = nullptr;
  QFrame* card = backupCard(body_, &layout);
  QLabel* heading = backupLabel(card, "titleMedium");
  heading->setProperty("weight", QStringLiteral("600"));
  QLabel* text = backupLabel(card, "bodyMedium", "muted");
  layout->addWidget(heading);
  layout->addWidget(text);

  QLabel* passwordLabel = backupLabel(card, "labelLarge");
  password_ = passwordField(card, "backup.password");
  QLabel* hint = backupLabel(card, "bodySmall", "muted");
  // Leaves room for three lines of the hint and 4 units more: with a line spacing of 16 that is 16
  // * 3 + 4 = 52.
  hint->setMaximumHeight(hint->fontMetrics().lineSpacing() * 3 + 4);
  passwordError_ = errorLabel(card, QStringLiteral("backup.password.error"));
  QLabel* repeatLabel = backupLabel(card, "labelLarge");
  repeat_ = passwordField(card, "backup.passwordRepeat");
  repeatError_ = errorLabel(card, QStringLiteral("backup.passwordRepeat.error"));
  // The order here is the order on the card, with an error directly below its field. The casts
  // give the braced list one element type, without which the loop would not compile.
  for (QWidget* w : {static_cast<QWidget*>(passwordLabel), static_cast<QWidget*>(password_),
                     static_cast<QWidget*>(passwordError_), static_cast<QWidget*>(hint),
                     static_cast<QWidget*>(repeatLabel), static_cast<QWidget*>(repeat_),
                     static_cast<QWidget*>(repeatError_)}) {
    layout->addWidget(w);
  }

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  auto* save = new QPushButton(card);
  save->setObjectName(QStringLiteral("backup.save"));
  bindLineIcon(save, LineGlyph::save,
               [](const QuenvarTheme& theme) { return theme.scheme.onPrimary; });
  auto* share = new QPushButton(card);
  share->setObjectName(QStringLiteral("backup.share"));
  share->setProperty("variant", QStringLiteral("outlined"));
  bindLineIcon(share, LineGlyph::share,
               [](const QuenvarTheme& theme) { return theme.scheme.primary; });
  buttons->addWidget(save);
  buttons->addWidget(share);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  QLabel* note = backupLabel(card, "bodySmall", "muted");
  layout->addWidget(note);

  connect(save, &QPushButton::clicked, this, [this] {
    // The local buttons save and share hide the methods of the same names, hence this-> in both
    // handlers.
    if (!busy_) startDetached(backupLog(), "save in backup screen", this->save());
  });
  connect(share, &QPushButton::clicked, this, [this] {
    if (!busy_) startDetached(backupLog(), "share in backup screen", this->share());
  });
  // Enter goes through the button's click, so the busy check in its handler holds for the keyboard
  // too.
  connect(repeat_, &QLineEdit::returnPressed, save, &QPushButton::click);
  connect(password_, &QLineEdit::returnPressed, repeat_, [this] { repeat_->setFocus(); });

  // Captures the label and button pointers by value. They outlive this function because the
  // widgets are children of the card.
  translations_.emplace_back(card, [=, this] {
    heading->setText(textFor(this, t::makeHeading));
    text->setText(textFor(this, t::makeText));
    passwordLabel->setText(textFor(this, t::passwordLabel));
    hint->setText(textFor(this, t::passwordHint));
    repeatLabel->setText(textFor(this, t::repeatLabel));
    save->setText(textFor(this, t::save));
    share->setText(textFor(this, t::share));
    note->setText(textFor(this, t::shareNote));
  });
  return card;
}

QWidget* BackupScreen::buildDevicesCard() {
  QVBoxLayout* layout = nullptr;
  QFrame* card = backupCard(body_, &layout);
  card->setObjectName(QStringLiteral("backup.devices"));
  QLabel* title = backupLabel(card, "titleMedium");
  title->setProperty("weight", QStringLiteral("600"));
  QLabel* text = backupLabel(card, "bodyMedium", "muted");
  layout->addWidget(title);
  layout->addWidget(text);
  // The rows get a widget and layout of their own, so showDevices can empty that layout without
  // removing the heading and text above it.
  auto* rows = new QWidget(card);
  deviceRows_ = new QVBoxLayout(rows);
  deviceRows_->setContentsMargins(0, 0, 0, 0);
  deviceRows_->setSpacing(4);
  layout->addWidget(rows);
  translations_.emplace_back(card, [=, this] {
    title->setText(textFor(this, t::autoTitle));
    text->setText(displayDigits(this, textFor(this, t::autoText)));
  });
  return card;
}

// Rebuilds the rows for the new state. The loading bar and the error appear just while there is no
// value; a reload or a failure that still carries an earlier value goes on showing that list.
void BackupScreen::showDevices(const AsyncValue<std::vector<DeviceBackup>>& value) {
  // takeAt hands the item over, so it is deleted here. Its widget goes later through the event
  // loop, since an event of that row may still be under way.
  while (QLayoutItem* item = deviceRows_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  QWidget* parent = deviceRows_->parentWidget();
  if (value.isLoading() && !value.hasValue()) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("backup.devices.loading"));
    bar->setRange(0, 0);
    bar->setMaximumHeight(4);
    bar->setTextVisible(false);
    deviceRows_->addWidget(bar);
    return;
  }
  if (value.hasError() && !value.hasValue()) {
    QLabel* error = backupLabel(parent, "bodyMedium", "error");
    error->setObjectName(QStringLiteral("backup.devices.error"));
    error->setText(QString::fromStdString(backupErrorText(l10nOf(this), value.error())));
    deviceRows_->addWidget(error);
    return;
  }
  devices_ = value.value().value_or(std::vector<DeviceBackup>());
  if (devices_.empty()) {
    QLabel* empty = backupLabel(parent, "bodyMedium", "muted");
    empty->setObjectName(QStringLiteral("backup.devices.empty"));
    empty->setText(textFor(this, t::noBackups));
    deviceRows_->addWidget(empty);
    return;
  }
  const SystemClock& clock = SystemClock::instance();
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    const DeviceBackup& backup = devices_[i];
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("backup.device.%1").arg(i));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 4, 0, 4);
    rowLayout->setSpacing(12);
    auto* icon = new QLabel(row);
    // The whole path is searched, not just the file name. The result chooses the icon and its kind
    // property; restoring works the same for both kinds.
    const bool safety = backup.path.find("before-restore") != std::string::npos;
    icon->setObjectName(QStringLiteral("backup.device.%1.icon").arg(i));
    icon->setProperty("kind", safety ? QStringLiteral("history") : QStringLiteral("backup"));
    icon->setFixedSize(24, 24);
    bindLineIcon(
        icon, safety ? LineGlyph::history : LineGlyph::save,
        [](const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; }, 24);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    QLabel* when = backupLabel(row, "bodyLarge");
    when->setObjectName(QStringLiteral("backup.device.%1.time").arg(i));
    when->setText(QString::fromStdString(
        formatDateTime(DisplayPrefs::optionsOf(this), backup.time, clock)));
    QLabel* size = backupLabel(row, "bodySmall", "muted");
    size->setObjectName(QStringLiteral("backup.device.%1.size").arg(i));
    size->setText(textFor(this, t::sizeKb, {{"size", kilobytes(this, backup.size).toStdString()}}));
    texts->addWidget(when);
    texts->addWidget(size);
    auto* restore = new QPushButton(textFor(this, t::restore), row);
    restore->setObjectName(QStringLiteral("backup.device.%1.restore").arg(i));
    restore->setProperty("variant", QStringLiteral("text"));
    // The backup is captured by value: the reference points into devices_, which the next call of
    // showDevices replaces.
    connect(restore, &QPushButton::clicked, this, [this, backup] {
      if (!busy_) startDetached(backupLog(), "restoreFrom in backup screen", restoreFrom(backup));
    });
    rowLayout->addWidget(icon, 0, Qt::AlignVCenter);
    rowLayout->addLayout(texts, 1);
    rowLayout->addWidget(restore, 0, Qt::AlignVCenter);
    deviceRows_->addWidget(row);
  }
}

void BackupScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange) {
    retranslate();
  }
  QWidget::changeEvent(event);
}

void BackupScreen::retranslate() {
  for (auto& [widget, apply] : translations_) apply();
  // Error texts are not in translations_, so validate writes them anew in the current language.
  // When neither label is visible it is skipped, so a change of language does not mark fields that
  // were not checked yet.
  if (passwordError_->isVisible() || repeatError_->isVisible()) validate();
}

// Checks both fields and updates both errors, so an old error disappears once its cause is gone.
// "abcde" typed twice is too short but matches; an empty password with "x" repeated is a mismatch;
// two empty fields pass.
bool BackupScreen::validate() {
  const QString password = password_->text();
  const QString repeat = repeat_->text();
  QString passwordText;
  if (!password.isEmpty() && password.size() < kMinPasswordLength) {
    passwordText = textFor(this, t::passwordTooShort);
  }
  const QString repeatText = repeat == password ? QString() : textFor(this, t::repeatMismatch);
  setError(password_, passwordError_, passwordText);
  setError(repeat_, repeatError_, repeatText);
  return passwordText.isEmpty() && repeatText.isEmpty();
}

// Disabling body_ locks the cards and rows inside it, and busy_ guards the handlers as well.
// Ending the busy state also lets go of the stream and stops the timer.
void BackupScreen::setBusy(bool busy) {
  busy_ = busy;
  progress_->setVisible(busy);
  body_->setEnabled(!busy);
  if (!busy) follow(nullptr);
}

// Replaces the stream being shown; null stops the polling. The range goes back to running without
// a percentage until showProgress sees a total, so the last stream's position does not linger.
void BackupScreen::follow(std::shared_ptr<StreamProgress> progress) {
  stream_ = std::move(progress);
  progress_->setRange(0, 0);
  if (stream_) {
    progressTimer_->start();
  } else {
    progressTimer_->stop();
  }
}

void BackupScreen::showProgress() {
  if (!stream_) return;
  // Read once into a local, so the check against zero and the division below use the same value.
  const std::int64_t total = stream_->total;
  if (total <= 0) return;
  constexpr int kSteps = 1000;
  // Progress is scaled to 1000 steps because the bar counts in int while sizes are 64-bit. With
  // 300 of 1200 done it shows 300 * 1000 / 1200 = 250; a done count above the total is cut to
  // 1000.
  progress_->setRange(0, kSteps);
  progress_->setValue(
      static_cast<int>(std::min<std::int64_t>(stream_->done, total) * kSteps / total));
}

void BackupScreen::showFailure(std::exception_ptr failure) {
  showMessage(this, QString::fromStdString(backupErrorText(l10nOf(this), failure)), true);
}

// Gives null when the fields are not valid, otherwise a scratch backup that is encrypted if a
// password was typed. Failures of the snapshot or the encryption pass through to deliver.
QCoro::Task<std::shared_ptr<BackupScratch>> BackupScreen::backupFile() {
  QPointer<BackupScreen> self(this);
  if (!validate()) co_return std::shared_ptr<BackupScratch>();
  // Copied before the first await, as the field may be gone by the time the snapshot is done.
  const std::string password = password_->text().toStdString();
  auto made = std::make_shared<BackupScratch>();
  QCoro::Task<void> copying = BackupService::snapshot(container_.read(databaseProvider), made);
  co_await std::move(copying);
  // An empty password leaves the snapshot plain. If the screen is gone the encryption is skipped
  // too, and deliver hands nothing out in that case.
  if (password.empty() || !self) co_return made;
  auto progress = std::make_shared<StreamProgress>();
  follow(progress);
  QCoro::Task<void> encrypting = BackupService::encrypt(made, password, progress);
  co_await std::move(encrypting);
  co_return made;
}

QCoro::Task<void> BackupScreen::save() { return deliver(Delivery::save); }

QCoro::Task<void> BackupScreen::share() { return deliver(Delivery::share); }

// Runs one save or share from start to end. Invalid fields give no file: their errors are already
// on the page, so the run ends without a message.
QCoro::Task<void> BackupScreen::deliver(Delivery how) {
  QPointer<BackupScreen> self(this);
  setBusy(true);
  try {
    QCoro::Task<std::shared_ptr<BackupScratch>> making = backupFile();
    std::shared_ptr<BackupScratch> made = co_await std::move(making);
    if (made && self) {
      // The encryption is over, so its finished percentage gives way to the running bar while the
      // file is handed out.
      follow(nullptr);
      const QString name = backupFileName(QDateTime::currentDateTime(), made->isEncrypted());
      if (how == Delivery::save) {
        QCoro::Task<std::optional<QString>> saving =
            platform_.saveFile(this, textFor(this, t::makeHeading), name, made->path());
        std::optional<QString> path = co_await std::move(saving);
        // No path means the dialog was cancelled: nothing is reported, and the scratch files are
        // discarded below all the same.
        if (path && self) {
          showMessage(this, textFor(this, t::saved, {{"path", path->toStdString()}}));
        }
      } else {
        QCoro::Task<void> sharing = platform_.shareFile(
            this, made->path(), name, QStringLiteral("application/octet-stream"));
        co_await std::move(sharing);
      }
      // Must wait until the platform function has finished, because that function copies from
      // made->path(). It uses nothing of the screen and so runs even if the screen has gone
      // meanwhile.
      QCoro::Task<void> removing = BackupService::discard(std::move(made));
      co_await std::move(removing);
    }
  } catch (...) {
    if (self) showFailure(std::current_exception());
  }
  if (self) setBusy(false);
}

QCoro::Task<void> BackupScreen::restoreFromFile() {
  QPointer<BackupScreen> self(this);
  QCoro::Task<std::optional<QString>> picking =
      platform_.pickFile(this, textFor(this, t::restoreFileTitle), FileKind::backup);
  std::optional<QString> path = co_await std::move(picking);
  // A cancelled picker ends here, before any scratch file has been named.
  if (!path || !self) co_return;
  QCoro::Task<void> restoring = restore(*path);
  co_await std::move(restoring);
}

// The backup is taken by value, so the coroutine does not depend on a row or list entry that may
// be replaced while it runs.
QCoro::Task<void> BackupScreen::restoreFrom(DeviceBackup backup) {
  QCoro::Task<void> restoring = restore(QString::fromStdString(backup.path));
  co_await std::move(restoring);
}

QCoro::Task<void> BackupScreen::restore(QString source) {
  // The private plain copy that is inspected and then restored; gone when this ends.
  auto staged = std::make_shared<BackupScratch>();
  // restoreThrough returns from many places; with the discard kept here, each of those returns is
  // followed by it. Nothing after this await touches the screen, so no QPointer is needed.
  QCoro::Task<void> restoring = restoreThrough(std::move(source), staged);
  co_await std::move(restoring);
  QCoro::Task<void> removing = BackupService::discard(std::move(staged));
  co_await std::move(removing);
}

// Works in three parts: stage and check the copy while busy, ask the person, then replace the
// database while busy again. The current database is not replaced before the last part, so a
// cancel or a failed check leaves it in place.
QCoro::Task<void> BackupScreen::restoreThrough(QString source,
                                               std::shared_ptr<BackupScratch> copy) {
  QPointer<BackupScreen> self(this);
  BackupInspection inspection;
  // A reference into copy, which this coroutine's own parameter keeps alive across the awaits.
  ScratchFile& staged = copy->snapshot;
  setBusy(true);
  try {
    staged = ScratchFile::named("quenvar-restore-", ".sqlite");
    QCoro::Task<std::string> locating = databasePathOf(container_.read(databaseProvider));
    const std::string databasePath = co_await std::move(locating);
    if (!self) co_return;
    QCoro::Task<bool> probing = BackupService::probeRestore(source, databasePath);
    const bool encrypted = co_await std::move(probing);
    if (!self) co_return;
    // An encrypted file: the password is asked until it opens the file or the person cancels.
    QString wrong;
    // A plain file needs one pass, with an empty password. An encrypted one comes round again
    // after a wrong password, and the next dialog shows the text kept in wrong.
    for (;;) {
      std::string password;
      if (encrypted) {
        QCoro::Task<std::optional<QString>> asking = askBackupPassword(this, wrong);
        std::optional<QString> typed = co_await std::move(asking);
        if (!self) co_return;
        if (!typed) {
          setBusy(false);
          co_return;
        }
        password = typed->toStdString();
      }
      // Made anew for each try, so the bar does not start from the position that a failed try had
      // reached.
      auto progress = std::make_shared<StreamProgress>();
      follow(progress);
      bool opened = true;
      // Just the wrong password is caught here and leads to another try; other failures go on to
      // the outer handler, which reports them and ends the restore.
      try {
        QCoro::Task<void> staging =
            BackupService::stageRestore(source, staged.path(), encrypted, password, progress);
        co_await std::move(staging);
      } catch (const BackupPasswordException&) {
        opened = false;
      }
      if (!self) co_return;
      if (opened) break;
      // Stops the polling before the password is asked again, so the bar no longer follows the
      // failed try.
      follow(nullptr);
      wrong = textFor(this, t::wrongPassword);
    }
    // The inspection reads every page; its length is not known ahead: the bar runs on.
    follow(nullptr);
    QCoro::Task<BackupInspection> inspecting =
        BackupService::inspectRestore(staged.path(), databasePath);
    inspection = co_await std::move(inspecting);
    if (!self) co_return;
    // A refusal arrives as an exception and ends in the handler below, so it is reported before
    // the person is asked to confirm anything.
    QCoro::Task<void> refusing =
        BackupService::refuseUnsentChanges(container_.read(syncQueueRepositoryProvider));
    co_await std::move(refusing);
    if (!self) co_return;
  } catch (...) {
    if (self) {
      showFailure(std::current_exception());
      setBusy(false);
    }
    co_return;
  }
  // The staged copy is complete and checked from here on. The busy state ends while the person
  // decides and is set again for the replacement.
  setBusy(false);

  // A backup that names another server than this device's: both addresses are shown, and
  // keeping this device's server is the default (a stranger's backup must not redirect the next
  // sign-in). With the backup's server, the session of this one ends first.
  const std::optional<std::string> current = container_.read(serverUrlProvider);
  const std::optional<std::string> builtIn = container_.read(configProvider).serverUrl;
  const bool namesOtherServer = restoreChangesServer(current, inspection.storedServerUrl, builtIn);
  QStringList names;
  for (const auto& name : inspection.businessNames) names << QString::fromStdString(name);
  // The lines are joined with line breaks, so the empty strings become blank lines between the
  // paragraphs. A backup without business names shows a dash in their place.
  QStringList lines{
      textFor(this, t::confirmQuestion),
      QString(),
      textFor(this, t::confirmBusinesses,
              {{"names", names.isEmpty() ? std::string("\u2014")
                                         : names.join(QStringLiteral("\u060C ")).toStdString()}}),
      textFor(this, t::confirmCounts,
              {{"customers",
                displayDigits(this, QString::number(inspection.customerCount)).toStdString()},
               {"transactions",
                displayDigits(this, QString::number(inspection.transactionCount)).toStdString()}}),
      QString(),
      textFor(this, t::confirmSafety),
  };
  bool changesServer = false;
  if (!namesOtherServer) {
    QCoro::Task<bool> confirming =
        confirmAction(this, lines.join(QLatin1Char('\n')), textFor(this, t::restore));
    const bool confirmed = co_await std::move(confirming);
    if (!self || !confirmed) co_return;
  } else {
    // The two characters are Unicode's left-to-right isolate and the mark that closes it. Without
    // an address the text for no server is shown instead.
    const auto address = [this](const std::optional<std::string>& url) {
      // An address is a left-to-right run inside a right-to-left sentence.
      return url ? QStringLiteral("\u2066") + QString::fromStdString(*url) +
                       QStringLiteral("\u2069")
                 : textFor(this, t::noServer);
    };
    const std::optional<std::string> inBackup = BackupService::serverOfBackup(inspection, builtIn);
    lines << QString()
          << textFor(this, t::confirmServers,
                     {{"backup", address(inBackup).toStdString()},
                      {"current", address(current).toStdString()}})
          << textFor(this, t::confirmSignOut);
    // The confirming button keeps this device's server, so ConfirmChoice::other stands for the
    // backup's server; both choices go on with the restore.
    QCoro::Task<ConfirmChoice> choosing = confirmChoice(
        this,
        ConfirmRequest{.title = QString(),
                       .message = lines.join(QLatin1Char('\n')),
                       .confirmLabel = textFor(this, t::keepServer),
                       .confirmKey = QStringLiteral("backup.restore.keepServer")},
        textFor(this, t::useBackupServer), QStringLiteral("backup.restore.useBackupServer"));
    const ConfirmChoice choice = co_await std::move(choosing);
    if (!self || choice == ConfirmChoice::cancelled) co_return;
    changesServer = choice == ConfirmChoice::other;
  }

  setBusy(true);
  try {
    // The sign-out has to finish while the old database is still in place. If it fails, the
    // handler below reports it and nothing is replaced.
    if (changesServer) {
      QCoro::Task<void> signingOut = container_.read(sessionProvider.notifier())->signOut();
      co_await std::move(signingOut);
      if (!self) co_return;
    }
    RestoreDatabase restoreDatabase = container_.read(restoreDatabaseProvider);
    // Unless the backup's server was chosen, the restored book keeps this device's server
    // setting, whatever the file holds (written into the file before it is put in place).
    std::optional<KeepServer> keep;
    // An empty keep leaves the server setting in the backup as it is. Otherwise the setting is
    // read now, before the replacement, and handed over with the staged file.
    if (!changesServer) keep = KeepServer{container_.read(settingsProvider).serverUrl()};
    QCoro::Task<void> restoring =
        BackupService::replace(std::move(restoreDatabase), staged.path(), std::move(keep));
    co_await std::move(restoring);
  } catch (...) {
    if (self) showFailure(std::current_exception());
  }
  // A restore can end with a new application and this screen gone, so the busy state is cleared
  // only if the screen still exists.
  if (self) setBusy(false);
}

}  // namespace quenvar
