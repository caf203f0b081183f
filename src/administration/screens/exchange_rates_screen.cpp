/*
 * Shows the rate history of one currency and lets permitted users add a rate. The screen starts in
 * its loading state, waits for the selected business and then calls loadMore; refresh redraws the
 * view from rates_, error_ and loading_, so code that changes these calls it afterwards. Adding a
 * rate opens AddRateDialog, whose accepted result makes the screen invalidate the business's
 * currency list and reload the history.
 */
#include "administration/screens/exchange_rates_screen.h"

#include "accounts/account_providers.h"
#include "administration/screens/currencies_screen.h"
#include "businesses/screens/selected_business_view.h"
#include "core/decimal_format.h"
#include "core/log_categories.h"
#include "localization/texts/administration_texts.h"
#include "platform/clock.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/forms/date_picker.h"
#include "ui/forms/started_action.h"
#include "ui/lists/card_list.h"
#include "ui/navigation/dialog_result.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/quenvar_theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace quenvar {

namespace {

namespace t = texts::administration;

// Holds its own copies of the arguments, so a save under way does not depend on the dialog that
// started it.
QCoro::Task<void> saveRate(std::shared_ptr<CurrencyAccess> access, BusinessSummary business,
                           std::string code, Decimal rate, std::chrono::year_month_day date,
                           std::string source) {
  auto saving = access->saveRate(business, code, rate, date, source);
  co_await std::move(saving);
}

// The date on the date button, which is laid out left to right to keep its icon at the field's
// end: in Dari and Pashto the date is a right-to-left run inside it ("۲۵ لیندۍ ۱۴۰۵", day first).
QString dateOnButton(const QWidget* context, std::chrono::year_month_day date) {
  const QString text = formatDate(context, date);
  // English needs no marks. Otherwise U+2067 opens a right-to-left isolate and U+2069 closes it,
  // which orders the date's parts by themselves, whatever the direction of the button.
  if (languageOf(context) == AppLanguage::english) return text;
  return QChar(0x2067) + text + QChar(0x2069);
}

}  // namespace

// ---- AddRateDialog -----------------------------------------------------------------------------

AddRateDialog::AddRateDialog(StateContainer& container, BusinessSummary business, std::string code,
                             QWidget* context)
    : DialogFrame(textFor(context, t::addRateTitle, {{"code", code}}), 380, context),
      container_(container),
      business_(std::move(business)),
      code_(std::move(code)),
      date_(container.read(clockProvider)->today()) {
  setObjectName(QStringLiteral("addRateDialog"));
  auto* rate = new QLineEdit;
  rate->setLayoutDirection(Qt::LeftToRight);
  // This is a hint for on-screen keyboards and does not stop other characters from being typed;
  // the check in submit does the refusing.
  rate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  rate_ = addField(column(), textFor(context, t::rate), rate, QStringLiteral("rate.value"));

  dateButton_ = new QPushButton;
  dateButton_->setProperty("variant", QStringLiteral("outlined"));
  // Push buttons in a dialog are auto-default, so without this Enter could open the date picker
  // instead of submitting.
  dateButton_->setAutoDefault(false);
  // The icon is drawn at the leading side of the button's own direction. In an English window the
  // button is thus set right to left, which puts the icon on the right.
  dateButton_->setLayoutDirection(context->layoutDirection() == Qt::RightToLeft
                                      ? Qt::LeftToRight
                                      : Qt::RightToLeft);  // the icon at the field's end
  dateButton_->setIcon(lineIcon(LineGlyph::calendar, themeOf(context).scheme.onSurfaceVariant, 20));
  dateButton_->setText(dateOnButton(context, date_));
  addField(column(), textFor(context, t::effectiveDate), dateButton_, QStringLiteral("rate.date"));
  connect(dateButton_, &QPushButton::clicked, this,
          [this] { startAction(this, settingsLog(), "pick in exchange rates screen", pick()); });

  source_ = addField(column(), textFor(context, t::sourceOptional), new QLineEdit,
                     QStringLiteral("rate.source"));
  column()->addStretch(1);

  QPushButton* cancel = addCancel(QStringLiteral("rate.cancel"));
  QPushButton* save = addSubmit(textFor(context, t::save), QStringLiteral("rate.submit"));
  busy_ = new BusyActionBinding(this);
  busy_->bindButton(cancel);
  busy_->bindButton(save);
  connect(save, &QPushButton::clicked, this, [this] {
    startAction(this, settingsLog(), "submit in exchange rates screen", submit());
  });
  setFirstFocus(rate);
}

QCoro::Task<void> AddRateDialog::pick() {
  QPointer<AddRateDialog> self(this);
  std::shared_ptr<const Clock> clock = container_.read(clockProvider);
  auto picking = pickDate(this, date_, std::nullopt, std::nullopt, *clock);
  const std::optional<std::chrono::year_month_day> picked = co_await std::move(picking);
  // A cancelled picker leaves the earlier date in place, and a dialog closed meanwhile is not
  // touched.
  if (!picked || !self) co_return;
  date_ = *picked;
  dateButton_->setText(dateOnButton(this, date_));
}

QCoro::Task<void> AddRateDialog::submit() {
  if (busy_->busy()) co_return;
  const std::optional<Decimal> rate = DecimalFormat::parseInput(fieldText(rate_).toStdString());
  // The rate must parse and be above zero: "70.5" passes, while "0" parses but has sign 0 and is
  // refused like unreadable text. setError also clears an earlier message when the value is good.
  if (!rate_.setError(rate && rate->sign() > 0
                          ? std::nullopt
                          : std::optional(textFor(this, t::rateRule).toStdString()))) {
    rate_.input->setFocus();
    co_return;
  }
  // Everything the request needs is copied before it starts, so a later change of date_ or the
  // fields does not alter what is sent.
  std::shared_ptr<CurrencyAccess> access = container_.read(currencyAccessProvider);
  const BusinessSummary business = business_;
  const std::string code = code_;
  const Decimal value = *rate;
  const std::chrono::year_month_day date = date_;
  const std::string source = fieldText(source_).toStdString();
  QPointer<AddRateDialog> self(this);
  auto running = busy_->run(
      [=]() -> QCoro::Task<void> { return saveRate(access, business, code, value, date, source); });
  const bool ok = co_await std::move(running);
  // Accepting is what tells addRate to reload; after a failure the dialog stays open with its
  // values.
  if (ok && self) self->accept();
}

// ---- ExchangeRatesScreen -----------------------------------------------------------------------

ExchangeRatesScreen::ExchangeRatesScreen(StateContainer& container, Router& router,
                                         std::string code, QWidget* parent)
    : QWidget(parent), container_(container), code_(std::move(code)) {
  setObjectName(QStringLiteral("ExchangeRatesScreen"));
  auto* body = new QWidget;
  stack_ = new QStackedLayout(body);
  list_ = new CardList(body);
  stack_->addWidget(list_);

  // Shown once the business is known and grants "currencies.manage".
  auto* fab = new QPushButton(lineIcon(LineGlyph::add, themeOf(this).scheme.onPrimary, 20),
                              textFor(this, t::addRate));
  fab->setObjectName(QStringLiteral("rates.add"));
  connect(fab, &QPushButton::clicked, this, [this] {
    startAction(this, settingsLog(), "addRate in exchange rates screen", addRate());
  });
  fab_ = fab;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new PageFrame(
      textFor(this, t::exchangeRatesTitle, {{"code", code_}}), body,
      PageFrame::Options{.floatingActionButton = fab, .actions = {}, .router = &router}));
  fab_->setVisible(false);
  loading_ = true;  // until the business is known
  refresh();
  // Registered last because the callback uses fab_ and, through loadMore, the list. Inside it,
  // business_ is set before mayManage reads it, and loading_ is cleared before loadMore, which
  // would otherwise return at its first check.
  waiting_ = whenBusinessSelected(container, [this](const BusinessSummary& business) {
    business_ = business;
    loading_ = false;
    fab_->setVisible(mayManage());
    startDetached(settingsLog(), "loadMore in exchange rates screen", loadMore());
  });
}

bool ExchangeRatesScreen::mayManage() const {
  return business_ && BusinessPermissions::can(*business_, "currencies.manage");
}

// Draws the whole view from the current state. The error page appears just when there are no rates
// to show; with rates present the list stays in view.
void ExchangeRatesScreen::refresh() {
  const bool showError = error_ && rates_.empty();
  // One error view serves as long as the error lasts. A retry clears error_ in loadMore, whose
  // refresh removes the view, so a second failure gets a new one with its own error.
  if (showError && !errorView_) {
    errorView_ = new ErrorRetry(error_, [this] {
      startAction(this, settingsLog(), "reload in exchange rates screen", reload());
    });
    stack_->addWidget(errorView_);
  }
  if (showError) {
    stack_->setCurrentWidget(errorView_);
    return;
  }
  if (errorView_) {
    stack_->removeWidget(errorView_);
    // Deleted later and not at once, because this can run from the view's own retry callback,
    // while its code is still on the call stack.
    errorView_->deleteLater();
  }
  stack_->setCurrentWidget(list_);
  list_->clear();
  // The "no rate" line waits until loading is over; before that an empty list just means that
  // nothing has arrived yet.
  if (rates_.empty() && !loading_) {
    auto* none = new QLabel(textFor(this, t::noRate));
    none->setObjectName(QStringLiteral("rates.empty"));
    none->setTextFormat(Qt::PlainText);
    none->setProperty("tone", QStringLiteral("muted"));
    list_->addCentred(none, 32);
  }
  for (const ExchangeRateInfo& rate : rates_) {
    auto* tile = new ListTile;
    tile->setObjectName(QStringLiteral("rate.entry"));
    tile->setLeading(lineIconLabel(LineGlyph::swap, this));
    tile->title()->setText(formatRate(this, rate));
    QString subtitle = formatDate(this, rate.effectiveDate);
    if (rate.source) subtitle += partSeparator(this) + QString::fromStdString(*rate.source);
    tile->setSubtitle(subtitle);
    list_->add(tile);
  }
  if (loading_) {
    auto* spinner = new BusySpinner(32);
    spinner->setObjectName(QStringLiteral("rates.loading"));
    list_->addCentred(spinner, 16);
  }
}

// One read brings the whole history, so a success clears more_ and further calls return at once
// until reload sets it again. After a failure more_ stays true.
QCoro::Task<void> ExchangeRatesScreen::loadMore() {
  if (loading_ || !more_ || !business_) co_return;
  loading_ = true;
  error_ = nullptr;
  refresh();
  QPointer<ExchangeRatesScreen> self(this);
  std::shared_ptr<CurrencyAccess> access = container_.read(currencyAccessProvider);
  std::optional<std::vector<ExchangeRateInfo>> rates;
  std::exception_ptr failure;
  try {
    auto reading = access->rates(*business_, code_);
    rates = co_await std::move(reading);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  // The members below belong to the screen, so a result that arrives after it was closed is
  // dropped.
  if (!self) co_return;
  if (rates) {
    for (auto& rate : *rates) rates_.push_back(std::move(rate));
    more_ = false;
  }
  // Null after a success, which clears the error state. Both flags are set before refresh, as it
  // decides by them between error page, list and spinner.
  error_ = failure;
  loading_ = false;
  refresh();
}

// Empties the list first, since loadMore appends and would show the old rates twice. more_ must be
// true again or loadMore would return without reading.
QCoro::Task<void> ExchangeRatesScreen::reload() {
  rates_.clear();
  more_ = true;
  refresh();
  auto loading = loadMore();
  co_await std::move(loading);
}

QCoro::Task<void> ExchangeRatesScreen::addRate() {
  if (!business_) co_return;
  QPointer<ExchangeRatesScreen> self(this);
  auto* dialog = new AddRateDialog(container_, *business_, code_, this);
  dialog->open();
  DialogResultAwaiter finished = dialogResult(dialog);
  const std::optional<int> result = co_await finished;
  // An empty result also counts as not accepted, because an empty optional differs from any value.
  if (!self || result != QDialog::Accepted) co_return;
  // The currency cards show the latest rate, which the new entry may have changed, so their list
  // is read again too.
  container_.invalidate(businessCurrenciesProvider(business_->id));
  auto reloading = reload();
  co_await std::move(reloading);
}

}  // namespace quenvar
