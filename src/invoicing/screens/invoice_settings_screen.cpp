/*
 * Builds the page that edits one business's invoice settings and stores them through
 * InvoiceSettingsStore. The screen waits for a selected business, follows invoiceSettingsProvider
 * for its id and hands the loaded settings to a form. The form keeps the logo bytes and business
 * type in members, while the other values live only in their input widgets until settings()
 * gathers them. Saving takes a snapshot of these, writes it in a coroutine that does not touch the
 * form, and then invalidates the provider so that its readers load the stored values. Picking a
 * logo changes only the form, so nothing is stored before Save.
 */
#include "invoicing/screens/invoice_settings_screen.h"

#include "accounts/account_providers.h"
#include "businesses/screens/selected_business_view.h"
#include "core/decimal_format.h"
#include "core/log_categories.h"
#include "database/app_database.h"
#include "invoicing/invoice_lines.h"
#include "ledger/screens/entry_forms/ledger_field.h"
#include "localization/texts/invoicing_texts.h"
#include "platform/detached_task.h"
#include "services/shared_providers.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/forms/file_chooser.h"
#include "ui/forms/show_message.h"
#include "ui/navigation/page_frame.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/quenvar_theme.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenvar {

namespace txt = texts::invoicing;

namespace {

// The a4 case leaves the switch and shares the final return, so a value outside the listed sizes
// is also labelled A4. With no default case, compilers that check enum switches can point out a
// size added later without a label here.
const Text& paperLabel(PaperSize paper) {
  switch (paper) {
    case PaperSize::a5:
      return txt::paperA5;
    case PaperSize::receipt80:
      return txt::paperReceipt80;
    case PaperSize::receipt58:
      return txt::paperReceipt58;
    case PaperSize::a4:
      break;
  }
  return txt::paperA4;
}

// Same shape as paperLabel: shop falls to the final return, which also serves as the label for an
// unlisted value.
const Text& typeLabel(BusinessType type) {
  switch (type) {
    case BusinessType::travel:
      return txt::travelAgency;
    case BusinessType::service:
      return txt::serviceOffice;
    case BusinessType::shop:
      break;
  }
  return txt::shop;
}

// The result is trimmed, and a text of blanks only becomes none instead of an empty string: "
// Main road " gives "Main road", "   " gives nullopt.
std::optional<std::string> trimmedOrNone(const QLineEdit* edit) {
  std::string text = trimmedText(edit->text().toStdString());
  if (text.empty()) return std::nullopt;
  return text;
}

// The id and settings are taken by value, so they live in the coroutine's own frame and the write
// can go on after the form is gone. The container is only pointed to and must outlive the write.
QCoro::Task<void> writeSettings(StateContainer* container, std::string businessId,
                                InvoiceSettings settings) {
  // Holding the shared pointer keeps the database alive while the coroutine is suspended, as the
  // store is built on a plain reference to it.
  std::shared_ptr<AppDatabase> db = container->read(databaseProvider);
  InvoiceSettingsStore store(*db);
  QCoro::Task<void> writing = store.write(businessId, settings);
  co_await std::move(writing);
  // Comes after the awaited write, so a reader that loads again sees the new rows. If the write
  // throws, this line is skipped and the loaded settings stay as they were.
  container->invalidate(invoiceSettingsProvider(businessId));
}

}  // namespace

// Each widget is filled from `loaded` before its change handler matters, and refreshLogo() runs
// last because it needs both logoView_ and removeLogo_.
InvoiceSettingsForm::InvoiceSettingsForm(StateContainer& container, std::string businessId,
                                         InvoiceSettings loaded, QWidget* parent)
    : QWidget(parent),
      container_(container),
      businessId_(std::move(businessId)),
      logo_(loaded.logo),
      type_(loaded.businessType) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  auto* heading = new QLabel(textFor(parent, txt::typeOfBusiness));
  setStyleRole(heading, "textStyle", QStringLiteral("titleSmall"));
  column->addWidget(heading);
  auto* types = new QWidget;
  types->setObjectName(QStringLiteral("invoiceSettings.type"));
  auto* typesRow = new QHBoxLayout(types);
  typesRow->setContentsMargins(0, 0, 0, 0);
  auto* group = new QButtonGroup(this);
  for (BusinessType type : kAllBusinessTypes) {
    auto* segment = new QPushButton(textFor(parent, typeLabel(type)));
    segment->setObjectName(QStringLiteral("invoiceSettings.type.") + qs(businessTypeName(type)));
    segment->setCheckable(true);
    segment->setChecked(type == type_);
    setStyleRole(segment, "variant", QStringLiteral("outlined"));
    group->addButton(segment);
    typesRow->addWidget(segment);
    // type_ follows clicks only. The setChecked call above does not emit clicked, so building the
    // row cannot change the loaded type.
    connect(segment, &QPushButton::clicked, this, [this, type] { type_ = type; });
  }
  group->setExclusive(true);
  typesRow->addStretch(1);
  column->addWidget(types);
  auto* note = new QLabel(textFor(parent, txt::travelNote));
  note->setWordWrap(true);
  setStyleRole(note, "textStyle", QStringLiteral("bodySmall"));
  column->addWidget(note);

  paper_ = new QComboBox;
  paper_->setObjectName(QStringLiteral("invoiceSettings.paper"));
  for (PaperSize paper : kAllPaperSizes) {
    paper_->addItem(displayDigits(parent, textFor(parent, paperLabel(paper))));
  }
  // The enum value is used as a row number, so the values of PaperSize must match the positions in
  // kAllPaperSizes, the order in which the rows were added. settings() turns the row back into a
  // size through the same array.
  paper_->setCurrentIndex(static_cast<int>(loaded.paper));
  column->addWidget(new LedgerField(txt::paper, paper_));
  address_ = new QLineEdit(qs(loaded.address.value_or("")));
  address_->setObjectName(QStringLiteral("invoiceSettings.address"));
  column->addWidget(new LedgerField(txt::addressOnInvoices, address_));
  phone_ = new QLineEdit(qs(loaded.phone.value_or("")));
  phone_->setObjectName(QStringLiteral("invoiceSettings.phone"));
  // Kept left to right on right-to-left pages too, so that a leading plus sign and the groups of
  // digits stay in their order.
  phone_->setLayoutDirection(Qt::LeftToRight);
  column->addWidget(new LedgerField(txt::phoneOnInvoices, phone_));
  footer_ = new QLineEdit(qs(loaded.footer.value_or("")));
  footer_->setObjectName(QStringLiteral("invoiceSettings.footer"));
  footer_->setPlaceholderText(textFor(parent, txt::thankYou));
  column->addWidget(new LedgerField(txt::noteAtBottom, footer_));

  auto* logoRow = new QHBoxLayout;
  logoRow->addWidget(new QLabel(textFor(parent, txt::logo)));
  logoView_ = new QLabel;
  logoView_->setObjectName(QStringLiteral("invoiceSettings.logoView"));
  logoRow->addWidget(logoView_);
  auto* choose = new QPushButton(textFor(parent, txt::choosePicture));
  choose->setObjectName(QStringLiteral("invoiceSettings.logo"));
  setStyleRole(choose, "variant", QStringLiteral("text"));
  removeLogo_ = new QPushButton(textFor(parent, txt::remove));
  removeLogo_->setObjectName(QStringLiteral("invoiceSettings.removeLogo"));
  setStyleRole(removeLogo_, "variant", QStringLiteral("text"));
  logoRow->addWidget(choose);
  logoRow->addWidget(removeLogo_);
  logoRow->addStretch(1);
  column->addLayout(logoRow);
  connect(choose, &QPushButton::clicked, this, [this] {
    startDetached(invoicingLog(), "pickLogo in invoice settings screen", pickLogo());
  });
  // Clears only the form's copy; the stored logo goes when Save writes settings without one.
  connect(removeLogo_, &QPushButton::clicked, this, [this] {
    logo_.reset();
    refreshLogo();
  });

  tax_ = new QCheckBox(textFor(parent, txt::useTax));
  tax_->setObjectName(QStringLiteral("invoiceSettings.tax"));
  tax_->setChecked(loaded.taxEnabled);
  column->addWidget(tax_);
  rate_ = new QLineEdit(loaded.taxRate ? displayDigits(this, qs(loaded.taxRate->toString()))
                                       : QString());
  rate_->setObjectName(QStringLiteral("invoiceSettings.taxRate"));
  rate_->setLayoutDirection(Qt::LeftToRight);
  rateField_ = new LedgerField(txt::usualTax, rate_);
  rateField_->setVisible(loaded.taxEnabled);
  column->addWidget(rateField_);
  // Switching tax off hides the rate but leaves its text, so switching it on again shows the same
  // rate, and settings() reads the text in both states.
  connect(tax_, &QCheckBox::toggled, rateField_, &QWidget::setVisible);

  save_ = new QPushButton(textFor(parent, txt::save));
  save_->setObjectName(QStringLiteral("invoiceSettings.save"));
  column->addWidget(save_, 0, Qt::AlignRight);
  column->addStretch(1);
  busy_ = new BusyActionBinding(this);
  busy_->bindButton(save_);
  connect(save_, &QPushButton::clicked, this,
          [this] { startDetached(invoicingLog(), "save in invoice settings screen", save()); });
  refreshLogo();
}

// Brings the picture and the Remove button in line with logo_, so it has to be called after each
// change of logo_. Visibility depends on whether bytes are held, not on whether they decode:
// undecodable bytes show an empty label, and Remove stays available to drop them.
void InvoiceSettingsForm::refreshLogo() {
  QPixmap picture;
  if (logo_) picture.loadFromData(QByteArray::fromStdString(*logo_));
  logoView_->setVisible(logo_.has_value());
  // A null pixmap is not scaled, as Qt warns about that. Scaling by height keeps the proportions:
  // a picture of 200 x 96 becomes 100 x 48.
  logoView_->setPixmap(picture.isNull() ? QPixmap() : picture.scaledToHeight(48, Qt::SmoothTransformation));
  removeLogo_->setVisible(logo_.has_value());
}

// The size is checked before logo_ is assigned, so a refused file leaves both the earlier bytes
// and the picture on view untouched.
bool InvoiceSettingsForm::setLogoFile(const QByteArray& bytes) {
  if (!isLogoSizeAccepted(static_cast<std::size_t>(bytes.size()))) {
    showMessage(this, textFor(this, txt::fileTooLarge), true);
    return false;
  }
  logo_ = bytes.toStdString();
  refreshLogo();
  return true;
}

QCoro::Task<void> InvoiceSettingsForm::pickLogo() {
  // The form can be destroyed while the chooser is open. The guarded pointer turns null then, and
  // it is tested before any member is used after the await.
  QPointer<InvoiceSettingsForm> self(this);
  QCoro::Task<std::optional<QString>> choosing =
      chooseFile(this, FileChooserRequest{.title = textFor(this, txt::choosePicture),
                                          .key = QStringLiteral("invoiceSettings.logoPicker"),
                                          .kind = FileKind::picture,
                                          .language = languageOf(this)});
  const std::optional<QString> path = co_await std::move(choosing);
  if (!self || !path) co_return;
  QFile file(*path);
  // A file that cannot be opened ends the pick without a message and leaves the current logo.
  if (!file.open(QIODevice::ReadOnly)) co_return;
  setLogoFile(file.readAll());
}

InvoiceSettings InvoiceSettingsForm::settings() const {
  InvoiceSettings s;
  // An empty selection has index -1, which would read before the array; it is raised to 0, the
  // first paper size.
  s.paper = kAllPaperSizes[std::max(0, paper_->currentIndex())];
  s.address = trimmedOrNone(address_);
  s.phone = trimmedOrNone(phone_);
  s.footer = trimmedOrNone(footer_);
  s.logo = logo_;
  s.taxEnabled = tax_->isChecked();
  s.taxRate = DecimalFormat::parseInput(rate_->text().toStdString());
  s.businessType = type_;
  return s;
}

QCoro::Task<void> InvoiceSettingsForm::save() {
  // Ends a second call while a save is running, for callers that reach save() without the disabled
  // button.
  if (busy_->busy()) co_return;
  InvoiceSettings s = settings();
  StateContainer* container = &container_;
  const std::string id = businessId_;
  // The lambda copies the container pointer, id and settings and captures no `this`, so edits made
  // during the write do not alter what is stored.
  QCoro::Task<bool> running =
      busy_->run([=] { return writeSettings(container, id, s); }, textFor(this, txt::changesSaved));
  co_await std::move(running);
}

InvoiceSettingsScreen::InvoiceSettingsScreen(StateContainer& container, Router& router,
                                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("InvoiceSettingsScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Opened before the business list has come (a server business at start-up), the page waits
  // for the business instead of for nothing.
  StateContainer* c = &container;
  auto* body = new SelectedBusinessView(container, [this, c](const BusinessSummary& business) {
    const std::string id = business.id;
    auto* view = new AsyncView<InvoiceSettings>(
        [this, c, id](const InvoiceSettings& settings) -> QWidget* {
          auto* scroll = new QScrollArea;
          scroll->setWidgetResizable(true);
          scroll->setFrameShape(QFrame::NoFrame);
          // The screen is passed as the parent so that the form's constructor has a widget to take
          // the language from; setWidget then moves the form into the scroll area, which owns it.
          scroll->setWidget(new InvoiceSettingsForm(*c, id, settings, this));
          return scroll;
        },
        [c, id] { c->invalidate(invoiceSettingsProvider(id)); });
    // Retry invalidates the same provider member that is followed here, so both lambdas and this
    // call must use the same business id.
    view->follow(*c, invoiceSettingsProvider(id));
    return view;
  });
  outer->addWidget(
      new PageFrame(txt::settingsTitle, body,
                    {.floatingActionButton = nullptr, .actions = {}, .router = &router}));
}

}  // namespace quenvar
