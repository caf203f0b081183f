/*
 * Builds the form for a new business and carries its submission through to the dashboard. Session,
 * settings and connectivity changes lead to refresh(), which settles whether the business will
 * live on this device and whether submitting is possible; the currency catalogue has its own
 * refreshCurrencies(). submit() validates, copies the input, creates the business locally or
 * through the repository, seeds the invoice contact and selects the business, in that order. It
 * can outlive the screen, so what it needs after a wait is held in locals. busy_ blocks a second
 * submission and is read by refresh().
 */
#include "businesses/screens/create_business_screen.h"

#include "accounts/account_providers.h"
#include "businesses/business_repository.h"
#include "core/api_exception.h"
#include "core/log_categories.h"
#include "database/app_database.h"
#include "invoicing/invoice_settings.h"
#include "localization/texts/businesses_texts.h"
#include "localization/texts/calendar_texts.h"
#include "localization/texts/currency_texts.h"
#include "services/shared_providers.h"
#include "ui/forms/form_field.h"
#include "ui/forms/started_action.h"
#include "ui/forms/text_binding.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quenvar {

namespace {
constexpr int kCreateCardWidth = 560;

// Keeps the names of a month combo in the language of the combo.
class MonthNames final : public QObject {
 public:
  // The combo is both the parent and the watched object, so the filter is deleted with it and
  // combo_ does not dangle while events are delivered.
  explicit MonthNames(QComboBox* combo) : QObject(combo), combo_(combo) {
    combo->installEventFilter(this);
    refresh();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == combo_ &&
        (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange)) {
      refresh();
    }
    // The event is only observed; returning false lets the combo handle it as well.
    return false;
  }

 private:
  void refresh() {
    const QStringList names = gregorianMonthNames(languageOf(combo_));
    // Only the texts are replaced, so the chosen index and the month number stored with each item
    // survive a change of language.
    for (int i = 0; i < combo_->count() && i < names.size(); ++i) combo_->setItemText(i, names[i]);
  }
  QComboBox* combo_;
};
}  // namespace

QStringList gregorianMonthNames(AppLanguage language) {
  // The catalogue's names: the locale's Dari ones are Iranian, with an ezafe ("ژانویهٔ").
  QStringList names;
  for (const Text* month : texts::gregorianMonths::kMonths) names << textFor(language, *month);
  return names;
}

// Items start with empty texts and carry the month number as data, which is what submit() reads.
// The selection is clamped to 1..12 and turned into an index: 7 gives 6, 0 gives 0 and 13 gives
// 11. MonthNames comes last because its constructor names the items that exist by then.
void fillMonthCombo(QComboBox* combo, int selected) {
  combo->clear();
  for (int month = 1; month <= 12; ++month) combo->addItem(QString(), month);
  combo->setCurrentIndex(std::clamp(selected, 1, 12) - 1);
  new MonthNames(combo);
}

CreateBusinessScreen::CreateBusinessScreen(StateContainer& container, Router& router,
                                           QWidget* parent)
    : QWidget(parent), container_(container), router_(&router) {
  setObjectName(QStringLiteral("createBusiness"));
  QFrame* card = formCard(QStringLiteral("createBusiness.card"), kCreateCardWidth);
  auto* form = new QVBoxLayout(card);
  form->setContentsMargins(24, 24, 24, 24);
  form->setSpacing(14);

  onDevice_ = new QCheckBox(card);
  onDevice_->setObjectName(QStringLiteral("createBusiness.onDevice"));
  bindText(onDevice_, [](AppLanguage language) {
    return textFor(language, texts::businesses::onDevice) + QLatin1Char('\n') +
           textFor(language, texts::businesses::onDeviceSubtitle);
  });
  connect(onDevice_, &QCheckBox::toggled, this, [this] { refresh(); });
  form->addWidget(onDevice_);
  deviceNote_ = new QLabel(card);
  deviceNote_->setObjectName(QStringLiteral("createBusiness.deviceNote"));
  deviceNote_->setProperty("textStyle", QStringLiteral("bodySmall"));
  deviceNote_->setWordWrap(true);
  bindText(deviceNote_, texts::businesses::deviceOnlyNote);
  form->addWidget(deviceNote_);
  offline_ = new QLabel(card);
  offline_->setObjectName(QStringLiteral("createBusiness.offline"));
  offline_->setProperty("tone", QStringLiteral("error"));
  offline_->setWordWrap(true);
  bindText(offline_, texts::businesses::needsInternet);
  form->addWidget(offline_);

  name_ = new FormField(QStringLiteral("createBusiness.name"), texts::businesses::name, card);
  name_->checkWith(&Validators::required);
  form->addWidget(name_);

  currencyLoading_ = new QProgressBar(card);
  currencyLoading_->setObjectName(QStringLiteral("createBusiness.currency.loading"));
  // An empty range makes QProgressBar show an endless busy movement instead of a percentage.
  currencyLoading_->setRange(0, 0);
  currencyLoading_->setFixedHeight(4);
  form->addWidget(currencyLoading_);
  currencyFailure_ = new QWidget(card);
  auto* failureRow = new QHBoxLayout(currencyFailure_);
  failureRow->setContentsMargins(0, 0, 0, 0);
  currencyFailureText_ = errorLine(QStringLiteral("createBusiness.currency.failure"), currencyFailure_);
  failureRow->addWidget(currencyFailureText_, 1);
  auto* retry = new QPushButton(currencyFailure_);
  retry->setObjectName(QStringLiteral("createBusiness.currency.retry"));
  retry->setProperty("variant", QStringLiteral("text"));
  retry->setAutoDefault(false);
  bindText(retry, texts::businesses::retry);
  StateContainer* c = &container_;
  // Only asks for a new load; the currenciesProvider listener then updates the progress bar, the
  // failure row and the combo.
  connect(retry, &QPushButton::clicked, this, [c] { c->invalidate(currenciesProvider); });
  failureRow->addWidget(retry);
  form->addWidget(currencyFailure_);
  currencyCombo_ = new QComboBox;
  currencyCombo_->setObjectName(QStringLiteral("createBusiness.currency"));
  currency_ = new FormField(currencyCombo_, texts::businesses::baseCurrency, card);
  // A combo that is hidden because no catalogue has arrived counts as not filled in. isHidden()
  // looks at the combo's own flag, so a parent that is not on screen does not make the check fail.
  currency_->setCheck([this](AppLanguage language) -> std::optional<std::string> {
    if (currencyCombo_->currentIndex() >= 0 && !currencyCombo_->isHidden()) return std::nullopt;
    return Validators(language).required(std::nullopt);
  });
  form->addWidget(currency_);

  month_ = new QComboBox;
  month_->setObjectName(QStringLiteral("createBusiness.month"));
  fillMonthCombo(month_, 1);
  form->addWidget(new FormField(month_, texts::businesses::fiscalMonth, card));

  phone_ = new FormField(QStringLiteral("createBusiness.phone"), texts::businesses::phone, card);
  phone_->setLeftToRight();
  phone_->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  form->addWidget(phone_);
  address_ = new FormField(twoLineEdit(QStringLiteral("createBusiness.address")),
                           texts::businesses::address, card);
  form->addWidget(address_);
  tax_ = new FormField(QStringLiteral("createBusiness.tax"), texts::businesses::taxNumber, card);
  tax_->setLeftToRight();
  form->addWidget(tax_);
  // Return in the one-line fields takes the same path as the button. submit() does its own check
  // of the busy and enabled state, which these key presses would otherwise bypass.
  connect(name_->edit(), &QLineEdit::returnPressed, this,
          [this] { startAction(this, appLog(), "submit in create business screen", submit()); });
  connect(phone_->edit(), &QLineEdit::returnPressed, this,
          [this] { startAction(this, appLog(), "submit in create business screen", submit()); });
  connect(tax_->edit(), &QLineEdit::returnPressed, this,
          [this] { startAction(this, appLog(), "submit in create business screen", submit()); });

  error_ = errorLine(QStringLiteral("createBusiness.error"), card);
  form->addWidget(error_);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(12);
  submit_ = new BusyButton(QStringLiteral("createBusiness.submit"), card);
  bindText(submit_, texts::businesses::createAction);
  connect(submit_, &QPushButton::clicked, this,
          [this] { startAction(this, appLog(), "submit in create business screen", submit()); });
  cancel_ = new QPushButton(card);
  cancel_->setObjectName(QStringLiteral("createBusiness.cancel"));
  cancel_->setProperty("variant", QStringLiteral("outlined"));
  cancel_->setAutoDefault(false);
  bindText(cancel_, texts::businesses::cancel);
  // Shared by the cancel button and the page's back action. setBusy() disables only the button, so
  // going back stays possible during a submission, and submit() has to allow for that.
  auto toList = [this] {
    if (router_) router_->go(QStringLiteral("/businesses"));
  };
  connect(cancel_, &QPushButton::clicked, this, toList);
  buttons->addWidget(submit_, 1);
  buttons->addWidget(cancel_, 1);
  form->addLayout(buttons);

  PageFrame::Options options;
  options.router = &router;
  const std::function<void()> onBack = toList;
  auto* page = new PageFrame(texts::businesses::createTitle, centredCardPage(card), options, this);
  page->setBackAction(onBack);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  focusWhenShown(this, name_->edit());

  subscriptions_.push_back(container_.listen(
      sessionProvider, [this](const AsyncValue<std::optional<Session>>&) { refresh(); }));
  subscriptions_.push_back(
      container_.listen(settingsProvider, [this](const AppSettings&) { refresh(); }));
  subscriptions_.push_back(
      container_.listen(connectivityProvider, [this](const AsyncValue<bool>&) { refresh(); }));
  // Unlike the listeners above, this one asks for an immediate call, so the currency widgets get
  // their first state here; the other widgets get theirs from the refresh() below.
  subscriptions_.push_back(container_.listen(
      currenciesProvider, [this](const AsyncValue<std::vector<CurrencyOption>>&) {
        refreshCurrencies();
      },
      ListenOptions{.fireImmediately = true, .onError = {}}));
  refresh();
}

// A signed-out user always gets a device business, whatever the checkbox says; a signed-in user
// gets one only by ticking it.
bool CreateBusinessScreen::deviceOnly() const {
  return !isSignedIn(container_) || onDevice_->isChecked();
}

void CreateBusinessScreen::refresh() {
  const bool in = isSignedIn(container_);
  const bool ownerSet = container_.read(settingsProvider).deviceOwnerName().has_value();
  // The choice is offered only to a signed-in user on a device with an owner name. In the other
  // cases the mode is already settled: signed out means a device business, signed in without an
  // owner name means a server one.
  onDevice_->setVisible(in && ownerSet);
  // The box must be cleared before deviceOnly() reads it, or a hidden tick would still decide the
  // mode. Clearing a ticked box emits toggled and runs refresh() once more from within; that inner
  // pass finds it clear and ends, and the outer one arrives at the same state.
  if (!(in && ownerSet)) onDevice_->setChecked(false);
  const bool device = deviceOnly();
  const AsyncValue<bool> connectivity = container_.read(connectivityProvider);
  // A device business needs no connection, and an unknown connectivity counts as online, so the
  // form is not blocked before the first answer. Only a server business with a known value of
  // false disables the button. The order of the tests also ensures that value() is dereferenced
  // only when there is one.
  const bool online = device || !connectivity.hasValue() || *connectivity.value();
  deviceNote_->setVisible(device);
  offline_->setVisible(!online);
  submit_->setEnabled(online && !busy_);
  // A provider can change in the middle of a submission, so the busy state is put back after the
  // enabled flag was touched.
  if (busy_) submit_->setBusy(true);
}

void CreateBusinessScreen::refreshCurrencies() {
  const AsyncValue<std::vector<CurrencyOption>> catalogue = container_.read(currenciesProvider);
  // Having a value wins over the other states: a reload, or a failed reload, that still holds the
  // old catalogue keeps the combo in view. A retry after a first failure is loading without a
  // value, so the progress bar replaces the failure row.
  const bool loading = catalogue.isLoading() && !catalogue.hasValue();
  const bool failed = !catalogue.isLoading() && catalogue.hasError() && !catalogue.hasValue();
  currencyLoading_->setVisible(loading);
  currencyFailure_->setVisible(failed);
  if (failed) setErrorLine(currencyFailureText_, failureText(this, catalogue.error()));
  const bool shown = catalogue.hasValue();
  currency_->label()->setVisible(shown);
  currencyCombo_->setVisible(shown);
  if (!shown) return;
  // Remembered before clear() drops the selection, so a renewed catalogue does not undo the user's
  // choice.
  const QString chosen = currencyCombo_->currentData().toString();
  currencyCombo_->clear();
  for (const CurrencyOption& option : *catalogue.value()) {
    currencyCombo_->addItem(
        QString::fromStdString(
            option.code + " — " +
            texts::currencies::shownName(l10nOf(this), option.code, option.name) + " (" +
            texts::currencies::shownSymbol(l10nOf(this), option.code, option.symbol) + ")"),
        QString::fromStdString(option.code));
  }
  // QComboBox selects the first item added to an empty list by itself, so -1 is set explicitly to
  // leave the choice to the user. findData() also gives -1 when the chosen code is no longer in
  // the catalogue; either way the required check then asks for a currency.
  currencyCombo_->setCurrentIndex(chosen.isEmpty() ? -1 : currencyCombo_->findData(chosen));
}

void CreateBusinessScreen::setBusy(bool busy) {
  busy_ = busy;
  submit_->setBusy(busy);
  cancel_->setEnabled(!busy);
  // The connection or the session may have changed during the work, so the button's enabled state
  // is worked out anew. busy_ is set at the top because refresh() reads it.
  if (!busy) refresh();
}

QCoro::Task<void> CreateBusinessScreen::submit() {
  if (busy_ || !submit_->isEnabled()) co_return;
  // Both checks run before either result is tested; joining them with && would skip the currency
  // whenever the name is wrong.
  const bool nameValid = name_->validate();
  const bool currencyValid = currency_->validate();
  if (!nameValid || !currencyValid) {
    if (!nameValid) name_->edit()->setFocus();
    co_return;
  }
  const bool device = deviceOnly();
  setBusy(true);
  setErrorLine(error_, QString());
  // From the first co_await on, the screen may be gone. The container reference, the router
  // pointer and the input are therefore copied into the coroutine's frame, and members are used
  // again only after self has been tested.
  QPointer<CreateBusinessScreen> self(this);
  StateContainer& container = container_;
  QPointer<Router> router = router_;
  const std::string currency = currencyCombo_->currentData().toString().toStdString();
  const int month = month_->currentData().toInt();
  const std::string name = name_->text().toStdString();
  const std::string phone = phone_->text().toStdString();
  const std::string address = address_->text().toStdString();
  std::exception_ptr failure;
  try {
    std::string id;
    if (device) {
      QCoro::Task<std::string> creating = createLocalBusiness(
          container, currency, month, name, std::string(languageCode(languageOf(this))));
      id = co_await std::move(creating);
    } else {
      const AsyncValue<std::optional<Session>> session = container.read(sessionProvider);
      // Signed out meanwhile: a device-only business is what this screen offers now.
      if (!session.hasValue() || !session.value()->has_value()) throw ApiException("unauthorized", 401);
      // There are two layers to unwrap: the loaded result and, inside it, the optional that is
      // empty when nobody is signed in. The test above covers both.
      const std::string userId = (*session.value())->user.id;
      NewBusiness business;
      business.name = name;
      business.baseCurrencyCode = currency;
      business.fiscalYearStartMonth = month;
      business.phone = phone;
      business.address = address;
      // Reading the field directly is possible because this branch has not waited yet; after the
      // co_await below it would need a copy like the other inputs.
      business.taxNumber = tax_->text().toStdString();
      std::shared_ptr<BusinessRepository> repository = container.read(businessRepositoryProvider);
      QCoro::Task<BusinessSummary> creating = repository->create(std::move(business), userId);
      id = (co_await std::move(creating)).id;
      // The list is read again, and awaited: the shell lets go of a selected business that the
      // list it shows does not hold.
      container.invalidate(businessListProvider);
      QCoro::Task<BusinessList> reloading = container.read(businessListProvider.future());
      // Caught here and not by the outer handler, which would skip the contact and the selection
      // and report a failure for a business that was created.
      try {
        co_await std::move(reloading);
      } catch (const std::exception&) {
        // The list shows its own failure; the business exists all the same.
      }
    }
    // The invoice's address and phone start from the business's own (in either mode).
    std::shared_ptr<AppDatabase> database = container.read(databaseProvider);
    // The store works on the database by reference, and the shared pointer above keeps that
    // database alive across the wait.
    InvoiceSettingsStore invoiceSettings(*database);
    QCoro::Task<void> seeding = invoiceSettings.seedContact(id, address, phone);
    co_await std::move(seeding);
    // Dropped after the seeding has finished, so the next read of this business's invoice settings
    // finds the seeded contact.
    container.invalidate(invoiceSettingsProvider(id));
    std::shared_ptr<SettingsController> settings = container.read(settingsProvider.notifier());
    // Selecting comes last, so a failure in an earlier step leaves the previously selected
    // business in place.
    QCoro::Task<void> selecting = settings->selectBusiness(id);
    co_await std::move(selecting);
  } catch (...) {
    // Only kept here: showing it needs error_, which exists only if the screen does, and that is
    // tested next.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    // The form keeps its input, and ending the busy state lets the user submit again.
    setErrorLine(error_, failureText(this, failure));
    setBusy(false);
    co_return;
  }
  // Done before navigating, because leaving for the dashboard may destroy this screen. The router
  // is reached through the local copy for the same reason.
  setBusy(false);
  if (router) router->go(QStringLiteral("/dashboard"));
}

}  // namespace quenvar
