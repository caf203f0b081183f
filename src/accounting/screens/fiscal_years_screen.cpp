/*
 * Lists the fiscal years of one business and runs two server writes: closing a year, and revaluing
 * a currency chosen in a dialog. buildList gives each open year a button that starts closeYear, if
 * the user may close years; a listener on the currencies fills revaluable_, which decides whether
 * the revalue button shows and what the dialog offers. Both writes are coroutines that ask first,
 * copy what they need from the screen, await the server and then invalidate the providers. The
 * screen may be destroyed during a wait, so they hold it in a QPointer and test that before using
 * it again.
 */
#include "accounting/screens/fiscal_years_screen.h"

#include "accounting/accounting_providers.h"
#include "accounting/screens/accounting_widgets.h"
#include "accounts/account_providers.h"
#include "books/ledger_families.h"
#include "core/log_categories.h"
#include "ledger/screens/ledger_widgets.h"
#include "localization/texts/accounting_texts.h"
#include "localization/texts/localization_texts.h"
#include "platform/clock.h"
#include "ui/forms/confirm_action.h"
#include "ui/forms/date_field.h"
#include "ui/forms/form_field.h"
#include "ui/forms/show_message.h"
#include "ui/forms/started_action.h"
#include "ui/lists/card_list.h"
#include "ui/navigation/dialog_result.h"
#include "ui/navigation/page_frame.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/theme/quenvar_theme.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenvar {

namespace t = texts::accounting;

// ---- RevaluationDialog -------------------------------------------------------------------------

RevaluationDialog::RevaluationDialog(const std::vector<std::string>& currencies,
                                     std::chrono::year_month_day today,
                                     std::shared_ptr<std::optional<RevaluationChoice>> choice,
                                     QWidget* context)
    : DialogFrame(textFor(context, t::revaluationTitle), 360, context), choice_(std::move(choice)) {
  setObjectName(QStringLiteral("revaluationDialog"));
  currency_ = new QComboBox;
  // Currency codes are Latin text, so the box keeps left to right in a right-to-left page too.
  currency_->setLayoutDirection(Qt::LeftToRight);
  for (const std::string& code : currencies) currency_->addItem(QString::fromStdString(code));
  // Index -1 means no selection: with an empty list of currencies the submit button below starts
  // disabled.
  currency_->setCurrentIndex(currencies.empty() ? -1 : 0);
  addField(column(), textFor(context, t::currency), currency_, QStringLiteral("revalue.currency"));
  date_ = new DateField(today, t::date);
  date_->setObjectName(QStringLiteral("revalue.date"));
  column()->addWidget(date_);
  column()->addStretch(1);

  addCancel(QStringLiteral("revalue.cancel"));
  QPushButton* submit = addSubmit(textFor(context, t::revalue), QStringLiteral("revalue.submit"));
  // The signal connected next reports only later changes, so the state for the first selection is
  // set by hand.
  submit->setEnabled(currency_->currentIndex() >= 0);
  connect(currency_, &QComboBox::currentIndexChanged, submit,
          [submit](int index) { submit->setEnabled(index >= 0); });
  // The choice is written before accept(), because revalue() reads it once the dialog has
  // finished. Closing the dialog in another way leaves it empty, which revalue() takes as a
  // cancel.
  connect(submit, &QPushButton::clicked, this, [this] {
    if (currency_->currentIndex() < 0) return;
    *choice_ = RevaluationChoice{currency_->currentText().toStdString(), date_->date()};
    accept();
  });
  setFirstFocus(currency_);
}

// ---- FiscalYearsScreen -------------------------------------------------------------------------

FiscalYearsScreen::FiscalYearsScreen(StateContainer& container, Router* router, QWidget* parent)
    : QWidget(parent), container_(container), business_(container.read(selectedBusinessProvider)) {
  // This early return leaves no view behind, which is why follow() tests view_ and both coroutines
  // test business_ before they use it.
  if (!business_) {
    fillWithPage(this, t::fiscalYearsTitle, waitingBody(), router);
    return;
  }
  view_ = new AsyncView<std::vector<FiscalYearInfo2>>(
      [this](const std::vector<FiscalYearInfo2>& years) { return buildList(years); },
      [this] { container_.invalidate(fiscalYearsProvider(business_->id)); });
  PageFrame::Options options{.floatingActionButton = nullptr, .actions = {}, .router = router};
  if (mayDo(business_, "currencies.manage")) {
    revalue_ = new QPushButton(lineIcon(LineGlyph::swap, themeOf(this).scheme.primary, 20),
                               textFor(this, t::revalue));
    revalue_->setObjectName(QStringLiteral("fy.revalue"));
    setStyleRole(revalue_, "variant", QStringLiteral("text"));
    revalue_->setVisible(false);  // until a revaluable currency is known
    connect(revalue_, &QPushButton::clicked, this,
            [this] { startAction(this, booksLog(), "the revaluation", revalue()); });
    options.actions = {revalue_};
    // The listener is asked to fire at once and its callback uses revalue_, so the button has to
    // be made before this call.
    currencies_ = container.listen(
        businessCurrenciesProvider(business_->id),
        [this](const AsyncValue<std::vector<BusinessCurrencyInfo>>& currencies) {
          // Starting from empty means that a state without a value leaves no currency, and the
          // button is hidden.
          revaluable_.clear();
          if (currencies.hasValue()) {
            for (const BusinessCurrencyInfo& currency : *currencies.value()) {
              // With USD as the base currency, an active EUR is kept, while an inactive GBP is
              // dropped. USD is dropped by its flag or, should the flag be unset, by comparison
              // with the business's own code.
              if (currency.isActive && !currency.isBase &&
                  currency.code != business_->baseCurrencyCode) {
                revaluable_.push_back(currency.code);
              }
            }
          }
          revalue_->setVisible(!revaluable_.empty());
        },
        ListenOptions{.fireImmediately = true, .onError = {}});
  }
  fillWithPage(this, t::fiscalYearsTitle, view_, std::move(options));
  follow();
}

void FiscalYearsScreen::follow() {
  if (view_ != nullptr) view_->follow(container_, fiscalYearsProvider(business_->id));
}

void FiscalYearsScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Dates, digits and labels go into the tiles as finished strings, so a change of language needs
  // the list built again.
  if (changesTexts(event)) follow();
}

QWidget* FiscalYearsScreen::buildList(const std::vector<FiscalYearInfo2>& years) {
  auto* list = new CardList;
  const bool mayClose = mayDo(business_, "business.manage");
  const QColor iconColor = themeOf(this).scheme.onSurfaceVariant;
  const DisplayOptions display = DisplayPrefs::optionsOf(this);
  for (const FiscalYearInfo2& year : years) {
    auto* tile = new ListTile;
    tile->setObjectName(QStringLiteral("fy.year.") + QString::fromStdString(year.id));
    auto* lock = new QLabel;
    lock->setPixmap(
        lineIcon(year.isClosed ? LineGlyph::lock : LineGlyph::lockOpen, iconColor, 24, false,
                 year.isClosed ? GlyphFill::solid : GlyphFill::outline)
            .pixmap(24, 24));
    tile->setLeading(lock);
    tile->title()->setText(qs(year.name));
    QString subtitle = formatDate(this, year.startDate) + QStringLiteral(" – ") +
                       formatDate(this, year.endDate) + partSeparator(this) +
                       textFor(this, year.isClosed ? t::closed : t::open);
    // Without drafts the subtitle ends at the open or closed state. One draft takes the singular
    // text; three take the plural, with "3" written in the display's digits.
    if (year.draftCount > 0) {
      const std::string count = displayDigits(display, std::to_string(year.draftCount));
      subtitle += partSeparator(this) +
                  textFor(this, year.draftCount == 1 ? t::oneDraft : t::drafts, {{"count", count}});
    }
    tile->setSubtitle(subtitle, 2);
    if (!year.isClosed && mayClose) {
      auto* close = new QPushButton(textFor(this, t::closeYear));
      // closeYear finds the button by this exact name, so the two places must change together.
      close->setObjectName(QStringLiteral("fy.close.") + QString::fromStdString(year.id));
      setStyleRole(close, "variant", QStringLiteral("tonal"));
      // The handler runs long after this call, so it keeps its own copy of the id instead of a
      // reference into the borrowed list.
      const std::string id = year.id;
      connect(close, &QPushButton::clicked, this, [this, id] {
        startAction(this, booksLog(), "a fiscal year's close", closeYear(id));
      });
      tile->addTrailing(close);
    }
    list->add(tile);
  }
  return list;
}

namespace {

// After a closing or a revaluation: the business's books changed on the server.
void invalidateBooks(StateContainer& container, const std::string& businessId) {
  invalidateLedger(container, businessId);
  // The chart of accounts shows balances, which a closing or a revaluation can move, so its
  // provider is invalidated beside the ledger's.
  container.invalidate(accountsProvider(businessId));
}

}  // namespace

// The id is taken by value because the coroutine goes on after its caller has returned; a
// reference could dangle after the first wait.
QCoro::Task<void> FiscalYearsScreen::closeYear(std::string yearId) {
  if (!business_) co_return;
  QPointer<FiscalYearsScreen> self(this);
  // The pointer becomes null if the button is destroyed during a wait, for example because the
  // list was built again, so each use tests it separately from self.
  QPointer<QPushButton> button =
      findChild<QPushButton*>(QStringLiteral("fy.close.") + QString::fromStdString(yearId));
  auto asking = confirmAction(this, ConfirmRequest{.title = QString(),
                                                   .message = textFor(this, t::closeYearQuestion),
                                                   .confirmLabel = textFor(this, t::closeYear),
                                                   .confirmKey = QString()});
  // The answer is awaited first and self tested second, so the test sees the screen as it is after
  // the question. In the opposite order it would say nothing about what happened during the wait.
  if (!co_await std::move(asking) || !self) co_return;
  // Disabled while the request runs, so a second click cannot send a second close; only a failure
  // enables it again.
  if (button) button->setEnabled(false);
  // What is needed after the request is copied into locals here, since this may be gone by then.
  // The shared pointer keeps the repository alive through the wait; the container is a plain
  // pointer and must outlive the call.
  std::shared_ptr<AccountingRepository> books = container_.read(accountingRepositoryProvider);
  StateContainer* container = &container_;
  const std::string businessId = business_->id;
  std::exception_ptr failure;
  try {
    auto closing = books->closeYear(businessId, yearId);
    co_await std::move(closing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (button) button->setEnabled(true);
    if (self) showMessage(self, failureText(self, failure), true);
    co_return;
  }
  // This runs even if the screen is gone, and so uses only locals: the year is closed on the
  // server, and whoever still shows the old data has to read it again.
  container->invalidate(fiscalYearsProvider(businessId));
  invalidateBooks(*container, businessId);
}

QCoro::Task<void> FiscalYearsScreen::revalue() {
  if (!business_ || revaluable_.empty()) co_return;
  QPointer<FiscalYearsScreen> self(this);
  // Shared with the dialog, which writes it on submit; it stays readable after the wait, whatever
  // has become of the dialog by then.
  auto choice = std::make_shared<std::optional<RevaluationChoice>>();
  auto* dialog =
      new RevaluationDialog(revaluable_, container_.read(clockProvider)->today(), choice, this);
  dialog->open();
  co_await dialogResult(dialog);
  if (!*choice || !self) co_return;

  std::shared_ptr<AccountingRepository> books = container_.read(accountingRepositoryProvider);
  StateContainer* container = &container_;
  const std::string businessId = business_->id;
  const std::string baseCurrency = business_->baseCurrencyCode;
  std::exception_ptr failure;
  Decimal net;
  try {
    auto posting = books->revalue(businessId, (*choice)->currencyCode, (*choice)->date);
    net = co_await std::move(posting);
  } catch (...) {
    failure = std::current_exception();
  }
  // Comes before the test of self because the books have changed on the server whether or not the
  // screen still exists. After a failure nothing is invalidated.
  if (!failure) invalidateBooks(*container, businessId);
  if (!self) co_return;
  if (failure) {
    showMessage(self, failureText(self, failure), true);
    co_return;
  }
  // A net of zero gets its own text; 12.5 and -12.5 both take the posted text, with the amount in
  // the base currency. The isolate keeps the parts of the amount in order inside a right-to-left
  // sentence.
  const QString message =
      net.sign() == 0
          ? textFor(self, t::noAdjustment)
          : textFor(
                self, t::revaluationPosted,
                {{"amount", isolateLtr(formatMoney(self, net, baseCurrency, true)).toStdString()}});
  showMessage(self, message);
}

}  // namespace quenvar
