/*
 * Shows the profile of the selected business as a form and writes edits and a new logo back
 * through the business repository. The screen follows the selection and makes one AsyncView per
 * business id; that view's builder makes the form from the loaded details, or hands fresh details
 * to the form it already has. Saving and logo upload share one BusyActionBinding, so they exclude
 * each other and lock the fields while they run. After a successful write the coroutines
 * invalidate the affected providers, and the form takes the new state from there instead of
 * setting it itself.
 */
#include "administration/screens/business_profile_screen.h"

#include "accounts/account_providers.h"
#include "authentication/screens/change_password_screen.h"
#include "businesses/screens/create_business_screen.h"
#include "core/log_categories.h"
#include "localization/texts/businesses_texts.h"
#include "localization/texts/core_texts.h"
#include "services/shared_providers.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/forms/file_chooser.h"
#include "ui/forms/form_field.h"
#include "ui/forms/show_message.h"
#include "ui/forms/started_action.h"
#include "ui/forms/text_binding.h"
#include "ui/navigation/dialog_result.h"
#include "ui/navigation/page_frame.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenvar {

namespace {
// Side of the logo square in logical pixels. The label and coverPixmap both use it, so the drawn
// picture fills the label exactly.
constexpr int kLogo = 72;

QLabel* lockLine(const QString& key, QWidget* parent) {
  auto* line = new QLabel(parent);
  line->setObjectName(key);
  line->setProperty("textStyle", QStringLiteral("bodySmall"));
  line->setProperty("tone", QStringLiteral("muted"));
  line->setWordWrap(true);
  bindText(line, texts::errors::businessHasFinancialData);
  return line;
}

// Takes the container and copies of the values, not the form, so nothing here touches the form if
// it is deleted while the request runs. The container itself must outlive the save.
QCoro::Task<void> saveProfile(StateContainer* container, std::string id,
                              BusinessProfileChange change) {
  std::shared_ptr<BusinessRepository> repository = container->read(businessRepositoryProvider);
  QCoro::Task<BusinessDetails> saving = repository->update(id, std::move(change));
  co_await std::move(saving);
  // Reached only when the update did not throw; a failed save leaves the cached data alone. The
  // list and the currencies go too, because the change carries the name and the base currency.
  container->invalidate(businessDetailsProvider(id));
  container->invalidate(businessListProvider);
  container->invalidate(businessCurrenciesProvider(id));
}

QCoro::Task<void> sendLogo(StateContainer* container, std::string id, QByteArray bytes,
                           std::string fileName) {
  std::shared_ptr<BusinessRepository> repository = container->read(businessRepositoryProvider);
  QCoro::Task<void> sending = repository->uploadLogo(id, std::move(bytes), std::move(fileName));
  co_await std::move(sending);
  container->invalidate(businessDetailsProvider(id));
  // The form listens to this provider, so the new picture reaches showLogo without a direct call.
  container->invalidate(businessLogoProvider(id));
}

// The picture drawn to cover a rounded square of kLogo.
QPixmap coverPixmap(const QImage& image, qreal ratio) {
  // Allocated in device pixels but painted in logical ones: at a ratio of 2 the pixmap has 144 x
  // 144 pixels, while the painter works in a 72 x 72 square. The ratio has to be set before the
  // painter begins.
  QPixmap out(QSize(kLogo, kLogo) * ratio);
  out.setDevicePixelRatio(ratio);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, kLogo, kLogo), 12, 12);
  painter.setClipPath(clip);
  // The shorter side becomes kLogo and the longer one sticks out evenly: a 200 x 100 image scales
  // to 144 x 72 and is drawn at x = (72 - 144) / 2 = -36, y = 0, so the clip cuts 36 from the left
  // and the right.
  const QSize scaled = image.size().scaled(QSize(kLogo, kLogo), Qt::KeepAspectRatioByExpanding);
  const QRect target((kLogo - scaled.width()) / 2, (kLogo - scaled.height()) / 2, scaled.width(),
                     scaled.height());
  painter.drawImage(target, image);
  return out;
}
}  // namespace

// Pairs each code with its shown text, in catalogue order. A current code the catalogue lacks goes
// at the end, so the combo can still select it: with no catalogue yet and "EUR" current, the
// result is the single pair EUR, EUR.
std::vector<std::pair<QString, QString>> profileCurrencyEntries(
    const std::optional<std::vector<CurrencyOption>>& catalogue, const std::string& current) {
  std::vector<std::pair<QString, QString>> entries;
  bool hasCurrent = false;
  if (catalogue) {
    for (const CurrencyOption& option : *catalogue) {
      const QString code = QString::fromStdString(option.code);
      // A name equal to the code would only repeat it: "USD" named "US Dollar" shows as "USD — US
      // Dollar", while "USD" named "USD" shows as "USD".
      const QString shown = option.name == option.code ? code
                                                       : code + QStringLiteral(" — ") +
                                                             QString::fromStdString(option.name);
      entries.emplace_back(code, shown);
      hasCurrent = hasCurrent || option.code == current;
    }
  }
  if (!hasCurrent && !current.empty()) {
    entries.emplace_back(QString::fromStdString(current), QString::fromStdString(current));
  }
  return entries;
}

// Gives nothing when the logo is acceptable. The size comes first, so an oversized file is refused
// without being decoded; exactly kMaxLogoBytes still passes.
std::optional<LogoProblem> checkLogo(const QByteArray& bytes) {
  if (bytes.size() > kMaxLogoBytes) return LogoProblem::tooLarge;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  // The format comes from the bytes, as the reader sees no file name; a text file renamed to .png
  // is refused here, and so is an empty file, whose format is empty.
  const QByteArray format = reader.format();
  if (format != "png" && format != "jpeg" && format != "jpg") return LogoProblem::notAPicture;
  if (reader.read().isNull()) return LogoProblem::notAPicture;
  return std::nullopt;
}

// ---- the form ----------------------------------------------------------------------------------

BusinessProfileForm::BusinessProfileForm(StateContainer& container, const BusinessDetails& details,
                                         bool canManage, QWidget* parent)
    : QWidget(parent),
      container_(container),
      businessId_(details.summary.id),
      canManage_(canManage),
      locked_(details.hasFinancialData),
      currency_(details.summary.baseCurrencyCode) {
  setObjectName(QStringLiteral("profile.form"));
  busy_ = new BusyActionBinding(this);
  connect(busy_, &BusyActionBinding::busyChanged, this, [this] { refreshEditable(); });
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(16, 16, 16, 24);
  form->setSpacing(14);

  auto* logoCard = new QFrame(this);
  logoCard->setProperty("role", QStringLiteral("card"));
  auto* logoRow = new QHBoxLayout(logoCard);
  logoRow->setContentsMargins(16, 16, 16, 16);
  logoRow->setSpacing(16);
  picture_ = new QLabel(logoCard);
  picture_->setObjectName(QStringLiteral("profile.logo.picture"));
  picture_->setFixedSize(kLogo, kLogo);
  picture_->setAlignment(Qt::AlignCenter);
  logoRow->addWidget(picture_);
  auto* logoText = new QVBoxLayout();
  logoText->setSpacing(2);
  auto* logoTitle = new QLabel(logoCard);
  logoTitle->setProperty("textStyle", QStringLiteral("titleMedium"));
  bindText(logoTitle, texts::businesses::logo);
  auto* logoHint = new QLabel(logoCard);
  logoHint->setProperty("textStyle", QStringLiteral("bodySmall"));
  logoHint->setProperty("tone", QStringLiteral("muted"));
  bindText(logoHint, texts::businesses::logoHint);
  logoText->addWidget(logoTitle);
  logoText->addWidget(logoHint);
  logoRow->addLayout(logoText, 1);
  if (canManage_) {
    logo_ = new QPushButton(logoCard);
    logo_->setObjectName(QStringLiteral("profile.logo"));
    logo_->setProperty("variant", QStringLiteral("outlined"));
    logo_->setAutoDefault(false);
    bindText(logo_, texts::businesses::changeLogo);
    bindLineIcon(logo_, LineGlyph::upload,
                 [](const QuenvarTheme& theme) { return theme.scheme.primary; });
    connect(logo_, &QPushButton::clicked, this, [this] {
      startAction(this, settingsLog(), "changeLogo in business profile screen", changeLogo());
    });
    logoRow->addWidget(logo_, 0, Qt::AlignVCenter);
  }
  form->addWidget(logoCard);

  name_ = new FormField(QStringLiteral("profile.name"), texts::businesses::name, this);
  name_->edit()->setText(QString::fromStdString(details.summary.name));
  name_->checkWith(&Validators::required);
  form->addWidget(name_);

  currencyCombo_ = new QComboBox;
  currencyCombo_->setObjectName(QStringLiteral("profile.currency"));
  // activated fires only for a choice by the user. Refilling the combo in refreshCurrencies
  // therefore leaves currency_ alone; with currentIndexChanged the clear() there would overwrite
  // it with an empty code.
  connect(currencyCombo_, &QComboBox::activated, this,
          [this] { currency_ = currencyCombo_->currentData().toString().toStdString(); });
  form->addWidget(new FormField(currencyCombo_, texts::businesses::baseCurrency, this));
  currencyLock_ = lockLine(QStringLiteral("profile.locked.currency"), this);
  form->addWidget(currencyLock_);
  month_ = new QComboBox;
  month_->setObjectName(QStringLiteral("profile.month"));
  fillMonthCombo(month_, static_cast<int>(details.fiscalYearStartMonth));
  form->addWidget(new FormField(month_, texts::businesses::fiscalMonth, this));
  monthLock_ = lockLine(QStringLiteral("profile.locked.month"), this);
  form->addWidget(monthLock_);

  // A missing value becomes empty text, and save sends it back as an empty string.
  auto textField = [this, form](const char* key, const Text& label,
                                const std::optional<std::string>& value, bool leftToRight) {
    auto* field = new FormField(QString::fromLatin1(key), label, this);
    field->edit()->setText(QString::fromStdString(value.value_or(std::string())));
    if (leftToRight) field->setLeftToRight();
    form->addWidget(field);
    return field;
  };
  phone_ = textField("profile.phone", texts::businesses::phone, details.phone, true);
  email_ = textField("profile.email", texts::businesses::email, details.email, true);
  email_->checkWith(&Validators::optionalEmail);
  QPlainTextEdit* addressEdit = twoLineEdit(QStringLiteral("profile.address"));
  addressEdit->setPlainText(QString::fromStdString(details.address.value_or(std::string())));
  address_ = new FormField(addressEdit, texts::businesses::address, this);
  form->addWidget(address_);
  tax_ = textField("profile.tax", texts::businesses::taxNumber, details.taxNumber, true);
  registration_ = textField("profile.registration", texts::businesses::registrationNumber,
                            details.registrationNumber, true);
  if (canManage_) {
    save_ = new BusyButton(QStringLiteral("profile.save"), this);
    bindText(save_, texts::businesses::save);
    connect(save_, &QPushButton::clicked, this, [this] {
      startAction(this, settingsLog(), "save in business profile screen", save());
    });
    form->addWidget(save_);
  }
  form->addStretch(1);

  // Fires at once, so the combo can show the current code before the catalogue arrives, and again
  // when the catalogue changes. The combo must exist by now.
  subscriptions_.push_back(container_.listen(
      currenciesProvider,
      [this](const AsyncValue<std::vector<CurrencyOption>>&) { refreshCurrencies(); },
      ListenOptions{.fireImmediately = true, .onError = {}}));
  subscriptions_.push_back(container_.listen(
      businessLogoProvider(businessId_),
      [this](const AsyncValue<std::optional<QByteArray>>& logo) {
        // No value yet, an error and a business without a logo all lead to the placeholder, even
        // if an older value accompanies the error.
        showLogo(logo.hasValue() && !logo.hasError() ? *logo.value() : std::nullopt);
      },
      ListenOptions{.fireImmediately = true, .onError = {}}));
  refreshEditable();
}

bool BusinessProfileForm::busy() const { return busy_->busy(); }

// Takes over only the lock, not the texts: details reloaded after a logo upload must not wipe out
// a phone number typed but not yet saved.
void BusinessProfileForm::setDetails(const BusinessDetails& details) {
  locked_ = details.hasFinancialData;
  refreshEditable();
}

void BusinessProfileForm::refreshEditable() {
  const bool editable = canManage_ && !busy_->busy();
  for (FormField* field : {name_, phone_, email_, tax_, registration_}) {
    field->edit()->setReadOnly(!editable);
    field->edit()->setEnabled(editable);
  }
  address_->input()->setEnabled(editable);
  // The base currency and the fiscal month need one condition more than the other fields: no
  // financial data. The lines explaining the lock depend on locked_ alone, so they also show to a
  // reader who may not edit.
  currencyCombo_->setEnabled(editable && !locked_);
  month_->setEnabled(editable && !locked_);
  currencyLock_->setVisible(locked_);
  monthLock_->setVisible(locked_);
  if (logo_ != nullptr) logo_->setEnabled(!busy_->busy());
  if (save_ != nullptr) save_->setBusy(busy_->busy());
}

void BusinessProfileForm::refreshCurrencies() {
  const AsyncValue<std::vector<CurrencyOption>> catalogue = container_.read(currenciesProvider);
  // Refilled from scratch, then selected by code, since positions may differ. currency_ may be a
  // choice not saved yet, and it survives the refill this way. When findData finds nothing, its -1
  // leaves the combo without a selection.
  currencyCombo_->clear();
  for (const auto& [code, shown] : profileCurrencyEntries(catalogue.value(), currency_)) {
    currencyCombo_->addItem(shown, code);
  }
  currencyCombo_->setCurrentIndex(currencyCombo_->findData(QString::fromStdString(currency_)));
}

void BusinessProfileForm::showLogo(const std::optional<QByteArray>& bytes) {
  QImage image;
  if (bytes) image = QImage::fromData(*bytes);
  if (!image.isNull()) {
    // The placeholder's background would otherwise show through the transparent corners of the
    // rounded picture.
    picture_->setStyleSheet(QString());
    picture_->setPixmap(coverPixmap(image, devicePixelRatioF()));
    return;
  }
  const QuenvarTheme theme = themeOf(this);
  picture_->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border-radius: 12px; }")
                              .arg(cssColor(theme.scheme.surfaceContainerHigh)));
  picture_->setPixmap(lineIcon(LineGlyph::storefront, theme.scheme.onSurfaceVariant, 36)
                          .pixmap(QSize(36, 36), devicePixelRatioF()));
}

QCoro::Task<void> BusinessProfileForm::save() {
  if (busy_->busy()) co_return;
  // Both checks run before the test, so both fields can show their errors at once; joined with &&
  // the email would go unchecked while the name is invalid.
  const bool nameValid = name_->validate();
  const bool emailValid = email_->validate();
  if (!nameValid || !emailValid) co_return;
  BusinessProfileChange change;
  change.name = name_->text().toStdString();
  change.baseCurrencyCode = currency_;
  change.fiscalYearStartMonth = month_->currentData().toInt();
  change.phone = phone_->text().toStdString();
  change.email = email_->text().toStdString();
  change.address = address_->text().toStdString();
  change.taxNumber = tax_->text().toStdString();
  change.registrationNumber = registration_->text().toStdString();
  // The lambda holds copies instead of the form's pointer, since the form may be gone before the
  // request ends.
  StateContainer* container = &container_;
  const std::string id = businessId_;
  QCoro::Task<bool> running =
      busy_->run([container, id, change] { return saveProfile(container, id, change); },
                 textFor(this, texts::businesses::saved));
  co_await std::move(running);
}

QCoro::Task<void> BusinessProfileForm::changeLogo() {
  if (busy_->busy()) co_return;
  // The form can be deleted while the file dialog is open, for example when another business is
  // selected and the screen drops its view. The pointer then turns null, and the check after the
  // wait must come before any use of a member.
  QPointer<BusinessProfileForm> self(this);
  QCoro::Task<std::optional<QString>> choosing =
      chooseFile(this, FileChooserRequest{.title = textFor(this, texts::businesses::chooseLogo),
                                          .key = QStringLiteral("profile.logoPicker"),
                                          .kind = FileKind::picture,
                                          .language = languageOf(this)});
  const std::optional<QString> path = co_await std::move(choosing);
  if (!path || !self) co_return;
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly)) {
    showMessage(this, textFor(this, texts::businesses::unreadableFile), true);
    co_return;
  }
  // One byte more than the limit is enough to refuse a large file.
  const QByteArray bytes = file.read(kMaxLogoBytes + 1);
  QCoro::Task<void> uploading = uploadPicked(bytes, QFileInfo(file).fileName());
  co_await std::move(uploading);
}

QCoro::Task<void> BusinessProfileForm::uploadPicked(QByteArray bytes, QString fileName) {
  // Checked again, because another action may have started while the file dialog was open.
  if (busy_->busy()) co_return;
  if (const std::optional<LogoProblem> problem = checkLogo(bytes)) {
    showMessage(this,
                textFor(this, *problem == LogoProblem::tooLarge ? texts::errors::fileTooLarge
                                                                : texts::businesses::notAPicture),
                true);
    co_return;
  }
  StateContainer* container = &container_;
  const std::string id = businessId_;
  const std::string name = fileName.toStdString();
  QCoro::Task<bool> running =
      busy_->run([container, id, bytes, name] { return sendLogo(container, id, bytes, name); },
                 textFor(this, texts::businesses::saved));
  co_await std::move(running);
}

// ---- the screen --------------------------------------------------------------------------------

BusinessProfileScreen::BusinessProfileScreen(StateContainer& container, Router& router,
                                             QWidget* parent)
    : QWidget(parent), container_(container), router_(&router) {
  setObjectName(QStringLiteral("businessProfile"));
  body_ = new QWidget;
  auto* bodyLayout = new QVBoxLayout(body_);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  PageFrame::Options options;
  options.router = &router;
  const std::function<void()> onBack = [this] { popOrGo(router_, QStringLiteral("/settings")); };
  auto* page = new PageFrame(texts::businesses::profileTitle, body_, options, this);
  page->setBackAction(onBack);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  // Last, because it fires at once and follow needs body_ and its layout.
  subscription_ = container_.listen(
      selectedBusinessProvider,
      [this](const std::optional<BusinessSummary>& business) { follow(business); },
      ListenOptions{.fireImmediately = true, .onError = {}});
}

void BusinessProfileScreen::follow(const std::optional<BusinessSummary>& business) {
  const std::optional<std::string> id =
      business ? std::optional<std::string>(business->id) : std::nullopt;
  const bool canManage = business && BusinessPermissions::can(*business, "business.manage");
  // Another update of the same business keeps the view, and with it whatever is typed in the form.
  // The view_ test matters when nothing is selected at first: the id then equals the still empty
  // followedId_, yet the spinner has to be made.
  if (id == followedId_ && view_ != nullptr) return;
  followedId_ = id;
  delete view_;
  view_ = nullptr;
  if (!id) {
    view_ = new BusySpinner(36, body_);
    body_->layout()->addWidget(view_);
    static_cast<QVBoxLayout*>(body_->layout())->setAlignment(view_, Qt::AlignCenter);
    return;
  }
  StateContainer* c = &container_;
  const std::string businessId = *id;
  auto* view = new AsyncView<BusinessDetails>(
      [this, c, canManage](const BusinessDetails& details) -> QWidget* {
        // Saving or uploading invalidates the details, so the builder can run again for the same
        // business. Returning the page already built keeps unsaved input; a new form is made only
        // when the old one is gone or belongs to another id.
        if (form_ && formPage_ && form_->businessId() == details.summary.id) {
          form_->setDetails(details);
          return formPage_.data();
        }
        form_ = new BusinessProfileForm(*c, details, canManage);
        form_->setMaximumWidth(720);
        formPage_ = centredCardPage(form_);
        return formPage_.data();
      },
      [c, businessId] { c->invalidate(businessDetailsProvider(businessId)); }, body_);
  view_ = view;
  body_->layout()->addWidget(view_);
  view->follow(container_, businessDetailsProvider(businessId));
}

}  // namespace quenvar
