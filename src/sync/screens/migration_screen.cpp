/*
 * Draws the page from which a device business is moved to the server, and follows the move while
 * it runs. The constructor makes the frame and an empty column once; after that rebuild() empties
 * the column and fills it again from the providers and the members. start() and a reopened screen
 * both go through follow(), which attaches to a run shared with MigrationRuns. takeFrom() copies
 * what the run says into the members, and it has to come before rebuild(), which draws from those
 * copies only.
 */
#include "sync/screens/migration_screen.h"

#include "accounts/account_providers.h"
#include "core/describe_error.h"
#include "localization/app_localizations.h"
#include "localization/texts/sync_texts.h"
#include "services/shared_providers.h"
#include "ui/forms/text_binding.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/paragraph.h"
#include "ui/theme/quenvar_theme.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenvar {

namespace {

namespace t = texts::sync;

// The key becomes the object name. The "variant" property is set only when one is given, so a
// plain button does not carry it.
QPushButton* button(const Text& text, const QString& key, const QString& variant = {}) {
  auto* b = new QPushButton;
  b->setObjectName(key);
  if (!variant.isEmpty()) b->setProperty("variant", variant);
  bindText(b, text);
  return b;
}

}  // namespace

MigrationScreen::MigrationScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  setObjectName(QStringLiteral("MigrationScreen"));
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget;
  auto* centre = new QHBoxLayout(holder);
  centre->setContentsMargins(16, 16, 16, 16);
  auto* columnWidget = new QWidget;
  columnWidget->setMaximumWidth(kMaxWidth);
  column_ = new QVBoxLayout(columnWidget);
  column_->setContentsMargins(0, 0, 0, 0);
  centre->addWidget(columnWidget);
  // The holder has its layout by now; QScrollArea needs that before it takes the widget, or the
  // content may not show.
  scroll->setWidget(holder);

  auto* page = new PageFrame(t::migrationTitle, scroll, PageFrame::Options{});
  Router* r = &router_;
  page->setBackAction([r] { r->go(QStringLiteral("/settings")); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);

  // The generic parameter lets one function serve three providers with different value types. The
  // values are ignored because rebuild() reads the providers itself.
  const auto redraw = [this](const auto&...) { rebuild(); };
  subscriptions_.push_back(container_.listen(selectedBusinessProvider, redraw));
  subscriptions_.push_back(container_.listen(sessionProvider, redraw));
  subscriptions_.push_back(container_.listen(serverUrlProvider, redraw));

  // A move of this business still going (the screen was left and opened again): follow it.
  if (const std::optional<BusinessSummary> business = container_.read(selectedBusinessProvider)) {
    if (auto running = container_.read(migrationRunsProvider.notifier())->running(business->id)) {
      // start() refuses an unconfirmed move, so a run found going counts as confirmed. Should it
      // end without completing, the box is still ticked and the button can be pressed at once.
      confirmed_ = true;
      follow(std::move(running));
    }
  }
  // follow() only sets members, so this first drawing comes after it and already shows a joined
  // run.
  rebuild();
}

// Each state that has no more to show returns early: no business, a server business, signed out.
// Whatever must appear in the signed-in card therefore belongs below those returns.
void MigrationScreen::rebuild() {
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      // Deletion waits for the event loop because rebuild() can run inside a click of the start
      // button being removed here; deleting the sender during its own signal would crash. Hiding
      // and unparenting take it off the screen meanwhile.
      w->deleteLater();
    }
    // takeAt() hands the item to the caller, and deleting a layout item does not delete its
    // widget, so both are disposed of separately.
    delete item;
  }
  const std::optional<BusinessSummary> business = container_.read(selectedBusinessProvider);
  if (!business) {
    column_->addWidget(new BusySpinner, 0, Qt::AlignCenter);
    column_->addStretch();
    return;
  }
  // After a verified move the business may turn into a server business while the screen is open.
  // completedHere_ keeps the card, with its completion text and "Done", instead of the general
  // note.
  if (!business->isLocal && !completedHere_) {
    column_->addWidget(paragraph(t::migrationAlreadyCloud, QStringLiteral("migration.alreadyCloud")));
    column_->addStretch();
    return;
  }
  const QuenvarTheme theme = themeOf(this);
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("migration.card"));
  card->setFrameShape(QFrame::StyledPanel);
  auto* inside = new QVBoxLayout(card);
  inside->setContentsMargins(20, 20, 20, 20);
  inside->setSpacing(12);
  column_->addWidget(card);
  column_->addStretch();

  if (!isSignedIn(container_)) {
    inside->addWidget(paragraph(t::migrationSignInPrompt));
    auto* row = new QHBoxLayout;
    row->addStretch();
    Router* r = &router_;
    if (!container_.read(serverUrlProvider)) {
      QPushButton* connectButton = button(t::migrationConnectServer, "migration.server");
      connect(connectButton, &QPushButton::clicked, this, [r] { r->push("/server"); });
      row->addWidget(connectButton);
    } else {
      QPushButton* registerButton =
          button(t::migrationRegister, "migration.register", QStringLiteral("outlined"));
      connect(registerButton, &QPushButton::clicked, this, [r] { r->go("/register"); });
      QPushButton* signInButton = button(t::migrationSignIn, "migration.signIn");
      connect(signInButton, &QPushButton::clicked, this, [r] { r->go("/login"); });
      row->addWidget(registerButton);
      row->addWidget(signInButton);
    }
    inside->addLayout(row);
    return;
  }

  const bool completed = outcome_ && outcome_->stage == MigrationStage::completed;
  // The previous button is deleted later, so the QPointer could still reach it. Cleared here, the
  // box's handler cannot act on a discarded button.
  startButton_ = nullptr;
  auto* heading = new QLabel;
  heading->setObjectName(QStringLiteral("migration.heading"));
  heading->setWordWrap(true);
  QFont headingFont = heading->font();
  headingFont.setBold(true);
  // A QFont is sized either in points or in pixels, and the getter for the other unit gives -1.
  // Both branches enlarge by a quarter: 12 pt becomes 15 pt, 16 px becomes 20 px.
  if (headingFont.pointSizeF() > 0) {
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.25);
  } else if (headingFont.pixelSize() > 0) {
    headingFont.setPixelSize(headingFont.pixelSize() * 5 / 4);
  }
  heading->setFont(headingFont);
  const std::string name = business->name;
  bindText(heading, [name](AppLanguage language) {
    return textFor(language, t::migrationHeading, {{"name", name}});
  });
  inside->addWidget(heading);
  inside->addWidget(paragraph(t::migrationExplanation, QStringLiteral("migration.explanation")));

  if (!completed) {
    auto* confirm = new QCheckBox;
    confirm->setObjectName(QStringLiteral("migration.confirm"));
    bindText(confirm, t::migrationConfirm);
    // Set before the signal is connected, so restoring the tick does not run the handler.
    confirm->setChecked(confirmed_);
    confirm->setEnabled(!running_);
    connect(confirm, &QCheckBox::toggled, this, [this](bool on) {
      confirmed_ = on;
      // Only the button is changed, not the whole column: a rebuild here would replace the box the
      // user has just clicked.
      if (startButton_) startButton_->setEnabled(confirmed_ && !running_);
    });
    // As wide as its text: a click beside the text is not a click on the box.
    inside->addWidget(confirm, 0, Qt::AlignLeading);
  }

  if (running_ && progress_) {
    auto* status = new QLabel;
    status->setObjectName(QStringLiteral("migration.status"));
    // Copied so that the text function keeps its own values; progress_ is overwritten at the next
    // change.
    const MigrationProgress progress = *progress_;
    bindText(status, [progress](AppLanguage language) {
      switch (progress.stage) {
        case MigrationStage::uploading:
          return textFor(language, t::migrationUploading,
                         {{"done", std::to_string(progress.done)},
                          {"total", std::to_string(progress.total)}});
        case MigrationStage::verifying:
          return textFor(language, t::migrationVerifying);
        default:
          return textFor(language, t::migrationPreparing);
      }
    });
    inside->addWidget(status);
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("migration.progress"));
    bar->setTextVisible(false);
    // With done 5 of total 20 the range is 0 to 20 and the bar stands at a quarter.
    if (progress.total > 0) {
      bar->setRange(0, progress.total);
      bar->setValue(progress.done);
    } else {
      bar->setRange(0, 0);  // no value: the bar runs
    }
    inside->addWidget(bar);
  }

  // A failed stage is a verdict the run delivered as its outcome. A run that broke off with an
  // exception is shown through error_ further down.
  if (outcome_ && outcome_->stage == MigrationStage::failed) {
    QLabel* mismatch = paragraph(t::migrationMismatch, QStringLiteral("migration.mismatch"));
    setTextColour(mismatch, theme.scheme.error);
    inside->addWidget(mismatch);
    // Eight differences show five lines, two show two, none shows only the mismatch text. The size
    // is cast because std::min needs both arguments of one type.
    const int shown =
        std::min<int>(kShownDifferences, static_cast<int>(outcome_->differences.size()));
    for (int i = 0; i < shown; ++i) {
      auto* line = new QLabel(QString::fromStdString(outcome_->differences[static_cast<std::size_t>(i)]));
      line->setObjectName(QStringLiteral("migration.difference.%1").arg(i));
      line->setTextFormat(Qt::PlainText);  // the server's text
      // Qt mirrors AlignLeft in a right-to-left widget, so the direction is fixed too; otherwise
      // the line would move to the right in such a language.
      line->setLayoutDirection(Qt::LeftToRight);
      line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      line->setWordWrap(true);
      setTextColour(line, theme.scheme.error);
      inside->addWidget(line);
    }
  }
  if (completed) {
    inside->addWidget(paragraph(t::migrationCompleted, QStringLiteral("migration.completed")));
  }
  if (error_ && *error_) {
    auto* error = new QLabel;
    error->setObjectName(QStringLiteral("migration.error"));
    error->setWordWrap(true);
    error->setTextFormat(Qt::PlainText);
    // The copied exception_ptr shares ownership, so the exception outlives a reset of error_ for
    // as long as the label's text function needs it.
    const std::exception_ptr failure = *error_;
    bindText(error, [failure](AppLanguage language) {
      return QString::fromStdString(describeError(lookupAppLocalizations(language), failure));
    });
    setTextColour(error, theme.scheme.error);
    inside->addWidget(error);
  }

  auto* row = new QHBoxLayout;
  row->addStretch();
  if (completed) {
    QPushButton* done = button(t::migrationDone, "migration.done");
    Router* r = &router_;
    connect(done, &QPushButton::clicked, this, [r] { r->go("/dashboard"); });
    row->addWidget(done);
  } else {
    QPushButton* startButton =
        button(outcome_ ? t::migrationContinue : t::migrationStart, "migration.start");
    startButton->setEnabled(confirmed_ && !running_);
    startButton_ = startButton;
    connect(startButton, &QPushButton::clicked, this, [this] { start(); });
    row->addWidget(startButton);
  }
  inside->addLayout(row);
}

void MigrationScreen::start() {
  const std::optional<BusinessSummary> business = container_.read(selectedBusinessProvider);
  // Checked again here although the button is disabled in these cases, since this is the last
  // point before a run is started.
  if (!business || running_ || !confirmed_) return;
  std::shared_ptr<MigrationRuns> runs = container_.read(migrationRunsProvider.notifier());
  follow(runs->start(container_.read(migrationUploaderProvider), business->id));
  rebuild();
}

void MigrationScreen::follow(std::shared_ptr<MigrationRun> run) {
  // Detaches from the earlier run, so that a late signal of it cannot trigger a redraw for the new
  // one.
  if (run_) disconnect(run_.get(), nullptr, this, nullptr);
  run_ = std::move(run);
  running_ = true;
  outcome_.reset();
  error_.reset();
  progress_ = run_->progress();
  // With the screen as context the connection ends when the screen is destroyed, while the run
  // itself may go on.
  connect(run_.get(), &MigrationRun::changed, this, [this] {
    takeFrom(*run_);
    rebuild();
  });
  // A run that has already ended may send no further signal, so its result is taken at once.
  // Drawing is left to the caller.
  if (run_->finished()) takeFrom(*run_);
}

void MigrationScreen::takeFrom(const MigrationRun& run) {
  progress_ = run.progress();
  // Until the run ends only the progress is taken; outcome and error are read once it has
  // finished.
  if (!run.finished()) return;
  running_ = false;
  outcome_ = run.outcome();
  if (outcome_ && outcome_->stage == MigrationStage::completed) completedHere_ = true;
  error_.reset();
  // Every failure is said: a server's or the network's in its own words, any other (the book
  // could not be read or written, the disk is full) in the general sentence.
  if (std::exception_ptr failure = run.error()) error_ = failure;
}

}  // namespace quenvar
