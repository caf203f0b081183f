/*
 * Builds the currency page of the selected business and the dialog that adds a currency to it. The
 * screen hands pageFor to a SelectedBusinessView; pageFor follows the business's currency list,
 * makes a card from each entry and keeps a copy in shown_, which the add button passes to the
 * dialog so that currencies already in use are not offered again. Changes go through
 * CurrencyAccess, and a success invalidates the list's provider, so the cards follow the stored
 * state. Code that resumes after a request checks a QPointer before it touches a widget.
 */
#include "administration/screens/currencies_screen.h"

#include "accounts/account_providers.h"
#include "businesses/screens/selected_business_view.h"
#include "core/decimal_format.h"
#include "core/describe_error.h"
#include "core/log_categories.h"
#include "core/validators.h"
#include "localization/texts/administration_texts.h"
#include "localization/texts/currency_texts.h"
#include "localization/texts/validators_texts.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/forms/show_message.h"
#include "ui/forms/started_action.h"
#include "ui/lists/card_list.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/quenvar_theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace quenvar {

namespace {

namespace t = texts::administration;

const QString kCurrenciesLocation = QStringLiteral("/settings/currencies");

// The radius of 20 is half the fixed side of 40, which turns the square label into a circle. Plain
// text format keeps a symbol that looks like markup from being rendered as such.
QLabel* symbolCircle(const QString& symbol, const QWidget* context) {
  const QuenvarTheme theme = themeOf(context);
  auto* label = new QLabel(symbol);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setFixedSize(40, 40);
  label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 20px; "
                                      "font-size: 13px; font-weight: 600; }")
                           .arg(cssColor(theme.scheme.secondaryContainer),
                                cssColor(theme.scheme.onSecondaryContainer)));
  return label;
}

// A free coroutine with parameters by value: its frame owns the copies, so the request and the two
// invalidations go on when the dialog has been destroyed meanwhile. The container is a bare
// pointer and must outlive the task. If enabling throws, neither provider is invalidated and the
// exception reaches the caller.
QCoro::Task<void> enableCurrency(std::shared_ptr<CurrencyAccess> access, StateContainer* container,
                                 BusinessSummary business, std::string code,
                                 CurrencyAccess::NewCurrency currency) {
  auto enabling = access->enable(business, code, currency);
  co_await std::move(enabling);
  container->invalidate(businessCurrenciesProvider(business.id));
  container->invalidate(currenciesProvider);
}

}  // namespace

// DecimalFormat writes the number by the language's rules, then displayDigits swaps in the digits
// the user chose; the leading 1 takes the same path so that both sides match. In a right-to-left
// language U+2066 opens a left-to-right isolate and U+2069 closes it, otherwise the two codes
// could change sides around the equals sign.
QString formatRate(const QWidget* context, const ExchangeRateInfo& rate) {
  const AppLanguage language = languageOf(context);
  // The digits the user chose (displayDigits), whatever the language's own.
  const QString number = displayDigits(
      context, QString::fromStdString(DecimalFormat::format(rate.rate, languageTag(language))));
  const QString one = displayDigits(context, QStringLiteral("1"));
  const QString text = one + QLatin1Char(' ') + QString::fromStdString(rate.currencyCode) +
                       QStringLiteral(" = ") + number + QLatin1Char(' ') +
                       QString::fromStdString(rate.baseCurrencyCode);
  // Kept left to right inside right-to-left text.
  if (isRightToLeft(language)) return QChar(0x2066) + text + QChar(0x2069);
  return text;
}

// ---- AddCurrencyDialog -------------------------------------------------------------------------

AddCurrencyDialog::AddCurrencyDialog(StateContainer& container, BusinessSummary business,
                                     std::vector<BusinessCurrencyInfo> existing, QWidget* context)
    : DialogFrame(textFor(context, t::addCurrency), 400, context),
      container_(container),
      business_(std::move(business)),
      existing_(std::move(existing)) {
  setObjectName(QStringLiteral("addCurrencyDialog"));
  auto* choice = new QComboBox;
  choice_ = addField(column(), textFor(context, t::currencyCode), choice,
                     QStringLiteral("currency.choice"));
  auto* code = new QLineEdit;
  code->setMaxLength(3);
  code->setLayoutDirection(Qt::LeftToRight);
  code_ =
      addField(column(), textFor(context, t::currencyCode), code, QStringLiteral("currency.code"));
  name_ = addField(column(), textFor(context, t::currencyName), new QLineEdit,
                   QStringLiteral("currency.name"));
  symbol_ = addField(column(), textFor(context, t::symbol), new QLineEdit,
                     QStringLiteral("currency.symbol"));
  auto* decimals = new QComboBox;
  // The item's data holds the plain integer and the text holds the user's digits, so submit reads
  // the number without parsing. As the items start at 0, index 2 below preselects two decimal
  // places.
  for (int places = 0; places <= 4; ++places) {
    decimals->addItem(displayDigits(this, QString::number(places)), places);
  }
  decimals->setCurrentIndex(2);
  decimals_ = addField(column(), textFor(context, t::decimalPlaces), decimals,
                       QStringLiteral("currency.decimals"));
  column()->addStretch(1);
  connect(choice, &QComboBox::currentIndexChanged, this, [this] {
    choice_.setError(std::nullopt);
    showOther();
  });

  QPushButton* cancel = addCancel(QStringLiteral("currency.cancel"));
  QPushButton* save = addSubmit(textFor(context, t::save), QStringLiteral("currency.submit"));
  busy_ = new BusyActionBinding(this);
  busy_->bindButton(cancel);
  busy_->bindButton(save);
  connect(save, &QPushButton::clicked, this,
          [this] { startAction(this, settingsLog(), "submit in currencies screen", submit()); });
  setFirstFocus(choice);

  // This comes last because the immediate first call runs fillChoices and then showOther, which
  // use the choice and the four extra fields; those must exist by then.
  catalogue_ = container.listen(
      currenciesProvider, [this](const AsyncValue<std::vector<CurrencyOption>>&) { fillChoices(); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

// Rebuilds the list whenever the catalogue changes and restores the choice by its data, as
// positions may shift. Signals are blocked meanwhile, otherwise clearing and refilling would run
// the change handler and wipe an error shown on the field; showOther is therefore called by hand
// at the end.
void AddCurrencyDialog::fillChoices() {
  auto* combo = static_cast<QComboBox*>(choice_.input);
  const QString chosen = combo->currentData().toString();
  const AsyncValue<std::vector<CurrencyOption>> catalogue = container_.read(currenciesProvider);
  combo->blockSignals(true);
  combo->clear();
  // While the catalogue is loading or has failed, the entry for another code is the sole one, so a
  // currency can still be added by hand.
  if (catalogue.hasValue() && !catalogue.hasError()) {
    for (const CurrencyOption& option : *catalogue.value()) {
      // Just the active currencies are left out. One that the business has switched off stays in
      // the list and can be enabled again from here.
      const bool active = std::any_of(
          existing_.begin(), existing_.end(),
          [&](const BusinessCurrencyInfo& c) { return c.isActive && c.code == option.code; });
      if (active) continue;
      combo->addItem(QString::fromStdString(
                         option.code + " — " +
                         texts::currencies::shownName(l10nOf(this), option.code, option.name)),
                     QString::fromStdString(option.code));
    }
  }
  combo->addItem(textFor(this, t::otherCode), QString::fromLatin1(kOther));
  // A combo box selects its first item by itself when it is filled, so -1 is set to keep "nothing
  // chosen" as it was. findData also gives -1 when the earlier choice has left the catalogue, and
  // submit then asks for a choice again.
  combo->setCurrentIndex(chosen.isEmpty() ? -1 : combo->findData(chosen));
  combo->blockSignals(false);
  showOther();
}

// Hides the whole box of a field, label included. Text typed there is kept while hidden, but
// submit reads it just when the other-code entry is chosen.
void AddCurrencyDialog::showOther() {
  const bool other =
      static_cast<QComboBox*>(choice_.input)->currentData().toString() == QLatin1String(kOther);
  for (const FieldRow* field : {&code_, &name_, &symbol_, &decimals_}) {
    field->box->setVisible(other);
  }
}

// Checks the fields, copies what the request needs, and then runs it under the busy binding. A
// catalogue entry sends its code with a default NewCurrency; the other-code entry fills in name,
// symbol and decimal places from the fields.
QCoro::Task<void> AddCurrencyDialog::submit() {
  if (busy_->busy()) co_return;
  const QString chosen = static_cast<QComboBox*>(choice_.input)->currentData().toString();
  const Validators validators(languageOf(this));
  const std::optional<std::string> required =
      textFor(this, texts::validators::required).toStdString();
  bool valid = choice_.setError(chosen.isEmpty() ? required : std::nullopt);
  const bool other = chosen == QLatin1String(kOther);
  CurrencyAccess::NewCurrency currency;
  std::string code = chosen.toStdString();
  if (other) {
    static const QRegularExpression threeLetters(QStringLiteral("^[A-Za-z]{3}$"));
    const bool codeOk = threeLetters.match(fieldText(code_).trimmed()).hasMatch();
    // setError stands left of && on purpose: it must run for each field, also after an earlier one
    // failed. With the code "US" and an empty name, both fields show their error at once; the
    // other way round, the name would stay unmarked.
    valid = code_.setError(codeOk ? std::nullopt : required) && valid;
    const std::string name = fieldText(name_).toStdString();
    const std::string symbol = fieldText(symbol_).toStdString();
    valid = name_.setError(validators.required(name)) && valid;
    valid = symbol_.setError(validators.required(symbol)) && valid;
    code = fieldText(code_).toStdString();
    currency.name = fieldText(name_).trimmed().toStdString();
    currency.symbol = fieldText(symbol_).trimmed().toStdString();
    currency.decimalPlaces = static_cast<QComboBox*>(decimals_.input)->currentData().toInt();
  }
  if (!valid) co_return;

  std::shared_ptr<CurrencyAccess> access = container_.read(currencyAccessProvider);
  StateContainer* container = &container_;
  const BusinessSummary business = business_;
  QPointer<AddCurrencyDialog> self(this);
  // The message belongs on the widget below, since the dialog is closed before it is shown. That
  // widget can vanish during the request too, hence its own QPointer; the text is fetched now
  // because the dialog may be gone later.
  QPointer<QWidget> screen(context());
  const QString saved = textFor(this, t::changesSaved);
  // The lambda is no coroutine itself: it calls enableCurrency, which copies the arguments into
  // its own frame, and returns the task. The captures are thus needed no longer than that call,
  // and none of them is the dialog.
  auto running = busy_->run([=]() -> QCoro::Task<void> {
    return enableCurrency(access, container, business, code, currency);
  });
  const bool ok = co_await std::move(running);
  // After a failure the dialog stays open with the typed values, ready for another try.
  if (!ok || !self) co_return;
  self->accept();
  if (screen) showMessage(screen, saved);
}

// ---- CurrenciesScreen --------------------------------------------------------------------------

CurrenciesScreen::CurrenciesScreen(StateContainer& container, Router& router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  setObjectName(QStringLiteral("CurrenciesScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SelectedBusinessView(
      container, [this](const BusinessSummary& business) { return pageFor(business); }, this));
}

QWidget* CurrenciesScreen::currencyCard(const BusinessSummary& business,
                                        const BusinessCurrencyInfo& currency, bool mayManage) {
  auto* tile = new ListTile;
  tile->setObjectName(QString::fromStdString("currency." + currency.code));
  tile->setLeading(symbolCircle(QString::fromStdString(texts::currencies::shownSymbol(
                                    l10nOf(this), currency.code, currency.symbol)),
                                this));
  tile->title()->setText(QString::fromStdString(
      currency.code + " — " +
      texts::currencies::shownName(l10nOf(this), currency.code, currency.name)));
  if (currency.isBase) tile->addTitleChip(new StatusChip(t::base));
  if (!currency.isActive)
    tile->addTitleChip(new StatusChip(t::inactive, themeOf(this).scheme.error));
  // The base currency's card ends here: rates are expressed in it, so it has no rate line, switch
  // or link to a history.
  if (currency.isBase) return tile;

  tile->setSubtitle(currency.latestRate
                        ? formatRate(this, *currency.latestRate) + partSeparator(this) +
                              formatDate(this, currency.latestRate->effectiveDate)
                        : textFor(this, t::noRate));
  if (mayManage) {
    auto* active = new QCheckBox(textFor(this, t::currencyInUse));
    active->setObjectName(QString::fromStdString("currency." + currency.code + ".active"));
    active->setChecked(currency.isActive);
    active->setAccessibleName(textFor(this, t::currencyInUse) + QLatin1Char(' ') +
                              QString::fromStdString(currency.code));
    const std::string code = currency.code;
    // clicked is emitted for the user's presses and not for setChecked. With toggled, putting the
    // switch back after a failure in setActive would start another request.
    connect(active, &QCheckBox::clicked, this, [this, business, code](bool on) {
      startAction(this, settingsLog(), "setActive in currencies screen",
                  setActive(business, code, on));
    });
    tile->addTrailing(active);
  }
  tile->addTrailing(lineIconLabel(LineGlyph::chevronForward, this));
  tile->setClickable(true);
  const QString location = kCurrenciesLocation + QLatin1Char('/') + routeSegment(currency.code);
  QPointer<Router> router(&router_);
  connect(tile, &ListTile::activated, this, [router, location] {
    if (router) router->go(location);
  });
  return tile;
}

QWidget* CurrenciesScreen::pageFor(const BusinessSummary& business) {
  StateContainer* container = &container_;
  const std::string businessId = business.id;
  const bool mayManage = BusinessPermissions::can(business, "currencies.manage");
  // Drops the list of the business shown before, so that it cannot be taken for this one's. The
  // content callback below fills it again on each load.
  shown_.clear();
  auto* list = new CardList;
  auto* view = new AsyncView<std::vector<BusinessCurrencyInfo>>(
      list,
      [this, list, business, mayManage](const std::vector<BusinessCurrencyInfo>& currencies) {
        shown_ = currencies;
        list->clear();
        for (const BusinessCurrencyInfo& currency : currencies) {
          list->add(currencyCard(business, currency, mayManage));
        }
      },
      [container, businessId] { container->invalidate(businessCurrenciesProvider(businessId)); });
  view->follow(container_, businessCurrenciesProvider(businessId));

  QWidget* fab = nullptr;
  if (mayManage) {
    auto* add = new QPushButton(lineIcon(LineGlyph::add, themeOf(this).scheme.onPrimary, 20),
                                textFor(this, t::addCurrency));
    add->setObjectName(QStringLiteral("currencies.add"));
    connect(add, &QPushButton::clicked, this, [this, container, business, view] {
      // The list on screen: the loaded value, or none while loading or after an error.
      std::vector<BusinessCurrencyInfo> existing;
      if (view->shown() == AsyncViewFrame::Shown::content) existing = shown_;
      (new AddCurrencyDialog(*container, business, existing, this))->open();
    });
    fab = add;
  }
  return new PageFrame(
      t::currenciesTitle, view,
      PageFrame::Options{.floatingActionButton = fab, .actions = {}, .router = &router_});
}

// Takes its arguments by value because the card that started it may be rebuilt during the request.
// On success the list is invalidated even if the screen has gone, through the container pointer
// taken beforehand.
QCoro::Task<void> CurrenciesScreen::setActive(BusinessSummary business, std::string code,
                                              bool active) {
  QPointer<CurrenciesScreen> self(this);
  std::shared_ptr<CurrencyAccess> access = container_.read(currencyAccessProvider);
  StateContainer* container = &container_;
  std::exception_ptr failure;
  try {
    auto switching = access->setActive(business, code, active);
    co_await std::move(switching);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!failure) {
    container->invalidate(businessCurrenciesProvider(business.id));
    co_return;
  }
  if (!self) co_return;
  showMessage(self, QString::fromStdString(describeError(l10nOf(self), failure)), true);
  // The list keeps the stored position: put the switch back.
  if (auto* box =
          self->findChild<QCheckBox*>(QString::fromStdString("currency." + code + ".active"))) {
    // The switch is looked up by name, as a reload may have replaced the card since the press.
    // Switching USD off sends false; if that fails, "currency.USD.active" is checked again.
    box->setChecked(!active);
  }
}

}  // namespace quenvar
