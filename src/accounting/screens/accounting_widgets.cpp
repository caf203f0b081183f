#include "accounting/screens/accounting_widgets.h"

#include "administration/screens/admin_widgets.h"
#include "app/date_display.h"
#include "app/screens/app_language.h"
#include "app/screens/date_picker.h"
#include "app/screens/display_prefs.h"
#include "app/screens/quenvar_theme.h"
#include "core/decimal_format.h"
#include "settings/app_enums.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace quenvar {

QString accountingMoney(const QWidget* context, const Decimal& amount,
                        const std::string& currencyCode, bool signedAmount) {
  const Decimal shown = signedAmount ? amount : amount.abs();
  std::string text = DecimalFormat::format(shown, languageTag(languageOf(context)), 2);
  if (DisplayPrefs::latinDigitsOf(context)) text = toLatinDigits(text);
  return QChar(0x2066) + QString::fromStdString(text + " " + currencyCode) + QChar(0x2069);
}

void fillWithPage(QWidget* screen, const Text& title, QWidget* body, Router* router) {
  AdminPage::Options options;
  options.router = router;
  auto* page = new AdminPage(title, body, std::move(options));
  auto* outer = new QVBoxLayout(screen);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(page);
}

QString codeTitle(const QWidget* context, const std::string& code, const std::string& name) {
  const QString title = QString::fromStdString(code + " · " + name);
  if (!context->isRightToLeft()) return title;
  return QChar(0x200F) + (QChar(0x2066) + title + QChar(0x2069));
}

QLabel* styledLabel(const QString& text, const char* textStyle, const QString& tone,
                    const QString& weight) {
  auto* label = new QLabel(text);
  setStyleRole(label, "textStyle", QString::fromLatin1(textStyle));
  if (!tone.isEmpty()) setStyleRole(label, "tone", tone);
  if (!weight.isEmpty()) setStyleRole(label, "weight", weight);
  return label;
}

AccountingDateButton::AccountingDateButton(
    std::chrono::year_month_day date, std::function<void(std::chrono::year_month_day)> onChange,
    const Clock& clock, QWidget* parent)
    : QPushButton(parent), date_(date), onChange_(std::move(onChange)), clock_(clock) {
  setStyleRole(this, "variant", QStringLiteral("tonal"));
  connect(this, &QPushButton::clicked, this, [this] { choose(); });
  DisplayPrefs::subscribe(this, [this] { refresh(); });
  refresh();
}

void AccountingDateButton::setDate(std::chrono::year_month_day date) {
  date_ = date;
  refresh();
}

void AccountingDateButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) refresh();
}

QCoro::Task<void> AccountingDateButton::choose() {
  QPointer<AccountingDateButton> alive(this);
  auto picking = pickDate(this, date_, std::nullopt, std::nullopt, clock_);
  const std::optional<std::chrono::year_month_day> picked = co_await std::move(picking);
  if (!alive || !picked) co_return;
  setDate(*picked);
  onChange_(*picked);
}

void AccountingDateButton::refresh() { setText(formatDate(this, date_)); }

}  // namespace quenvar
