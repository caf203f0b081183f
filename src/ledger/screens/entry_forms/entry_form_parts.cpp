#include "ledger/screens/entry_forms/entry_form_parts.h"

#include "books/ledger_providers.h"
#include "core/decimal_format.h"
#include "core/describe_error.h"
#include "ledger/ledger_api.h"
#include "ledger/screens/entry_forms/ledger_field.h"
#include "ledger/screens/ledger_widgets.h"
#include "localization/texts/ledger_forms_texts.h"
#include "ui/forms/date_field.h"
#include "ui/forms/show_message.h"
#include "ui/navigation/router.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/theme/own_look.h"
#include "ui/theme/quenvar_theme.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <utility>

namespace quenvar {

namespace {

// Room between the suffix and the edit's end, and between the typed text and the suffix.
constexpr int kSuffixEndMargin = 10;
constexpr int kSuffixGap = 4;

}  // namespace

AmountEdit::AmountEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
  setLayoutDirection(Qt::LeftToRight);
  setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

void AmountEdit::setSuffix(const QString& suffix) {
  if (suffix == suffix_) return;
  suffix_ = suffix;
  suffixWidth_ = -1;
  // The typed text stops short of the suffix, by the room measured now.
  const int room = suffix.isEmpty()
                       ? 0
                       : fontMetrics().horizontalAdvance(suffix) + kSuffixEndMargin + kSuffixGap;
  setTextMargins(0, 0, room, 0);
  update();
}

void AmountEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (suffix_.isEmpty()) return;
  // Left aligned in a box as wide as the text measures (as a label gives its size), ending
  // kSuffixEndMargin from the edit's end, over the edit's full height.
  constexpr int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextForceLeftToRight;
  const QFontMetrics metrics = fontMetrics();
  if (suffixWidth_ < 0) {
    suffixWidth_ = metrics.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, suffix_).width();
  }
  const QRect box(width() - kSuffixEndMargin - suffixWidth_, 0, suffixWidth_, height());
  QPainter painter(this);
  painter.setPen(themeOf(this).scheme.onSurfaceVariant);  // the muted tone of the style sheet
  painter.drawText(box, flags, suffix_);
}

void AmountEdit::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) suffixWidth_ = -1;
  QLineEdit::changeEvent(event);
}

QLineEdit* amountEdit(const QString& key, const QString& text, QWidget* parent) {
  auto* edit = new AmountEdit(text, parent);
  if (!key.isEmpty()) edit->setObjectName(key);
  return edit;
}

FormField::MakeInput amountEditNamed(const QString& key) {
  return [key](QWidget* field) { return amountEdit(key, {}, field); };
}

FormField::MakeInput comboBoxNamed(const QString& key) {
  return [key](QWidget* field) {
    auto* box = new QComboBox(field);
    box->setObjectName(key);
    return box;
  };
}

FormField::MakeInput lineEditNamed(const QString& key) {
  return [key](QWidget* field) {
    auto* edit = new QLineEdit(field);
    edit->setObjectName(key);
    return edit;
  };
}

void setSuffix(QLineEdit* edit, const QString& suffix) {
  auto* amount = qobject_cast<AmountEdit*>(edit);
  Q_ASSERT(amount != nullptr);
  if (amount != nullptr) amount->setSuffix(suffix);
}

std::optional<Decimal> parsedOrNone(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  return DecimalFormat::parseInput(text.toStdString());
}

Decimal parsedOrZero(const QString& text) { return parsedOrNone(text).value_or(Decimal()); }

std::optional<std::string> textOrNone(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  return text.toStdString();
}

QScrollArea* scrollingForm(QWidget* form, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Plain boxes (own_look.h): the boxes the area keeps its bars in, and a form that only holds
  // its layout.
  for (QWidget* box : scroll->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (box->metaObject() == &QWidget::staticMetaObject && box != scroll->viewport()) {
      keepOwnLook(box);
    }
  }
  if (form->metaObject() == &QWidget::staticMetaObject) keepOwnLook(form);
  scroll->setWidget(form);
  return scroll;
}

void fillCashBox(QComboBox* box, const std::vector<CashAccountInfo>& accounts,
                 const std::optional<std::string>& chosen) {
  std::vector<std::pair<QString, QString>> entries;  // text, id
  entries.reserve(accounts.size());
  int current = -1;
  for (const CashAccountInfo& account : accounts) {
    if (chosen && account.id == *chosen) current = static_cast<int>(entries.size());
    entries.emplace_back(qs(account.name) + QStringLiteral(" (") + qs(account.currencyCode) +
                             QStringLiteral(")"),
                         qs(account.id));
  }
  // The same entries again (a form refreshes as each of its reads comes in) are left as they
  // are: filled again, the box would ask its form to be laid out anew.
  bool same = box->count() == static_cast<int>(entries.size());
  for (int i = 0; same && i < box->count(); ++i) {
    same = box->itemText(i) == entries[i].first && box->itemData(i).toString() == entries[i].second;
  }
  if (!same) {
    box->clear();
    for (const auto& [text, id] : entries) box->addItem(text, id);
  }
  box->setCurrentIndex(current);
}

EntryFormStart addEntryFormStart(QVBoxLayout* column, std::chrono::year_month_day today,
                                 const QString& prefix) {
  // Each part is made inside the form, each input inside its field: a widget made alone and then
  // put into a parent takes the parent's style again with everything under it.
  QWidget* form = column->parentWidget();
  EntryFormStart start;
  start.date = new DateField(today, texts::operationForm::date, form);
  column->addWidget(start.date);
  start.amount = new LedgerField(
      texts::operationForm::amount,
      amountEditNamed(prefix + QStringLiteral(".amount")),
      nullptr, {}, form);
  start.amountEdit = start.amount->edit();
  column->addWidget(start.amount);
  return start;
}

EntryFormEnd addEntryFormEnd(QVBoxLayout* column, const QString& prefix) {
  QWidget* form = column->parentWidget();
  EntryFormEnd end;
  end.description =
      new LedgerField(texts::operationForm::description,
                      lineEditNamed(prefix + QStringLiteral(".description")), nullptr, {}, form);
  end.descriptionEdit = end.description->edit();
  end.reference =
      new LedgerField(texts::operationForm::reference,
                      lineEditNamed(prefix + QStringLiteral(".reference")), nullptr, {}, form);
  end.referenceEdit = end.reference->edit();
  end.referenceEdit->setLayoutDirection(Qt::LeftToRight);
  column->addWidget(end.description);
  column->addWidget(end.reference);
  column->addSpacing(8);
  end.save = new QPushButton(form);
  end.save->setObjectName(prefix + QStringLiteral(".save"));
  column->addWidget(end.save);
  column->addStretch(1);
  return end;
}

QCoro::Task<std::optional<TransactionSummary>> loadCorrectedEntry(QWidget* form, QWidget* below,
                                                                  StateContainer& container,
                                                                  std::string businessId,
                                                                  std::string transactionId) {
  QPointer<QWidget> self(form);
  QPointer<QWidget> field(below);
  std::shared_ptr<LedgerApi> ledger = container.read(ledgerRepositoryProvider);
  std::optional<TransactionDetails> details;
  std::exception_ptr failure;
  try {
    QCoro::Task<TransactionDetails> loading = ledger->transaction(businessId, transactionId);
    details = co_await std::move(loading);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!self || !field) co_return std::nullopt;
  if (failure) {
    showMessage(self, qs(describeError(l10nOf(self), failure)), true);
    co_return std::nullopt;
  }
  // Made here, inside the form (few forms correct an entry), and shown at once.
  QWidget* parent = field->parentWidget();
  auto* column = qobject_cast<QBoxLayout*>(parent->layout());
  auto* banner = new CorrectionBanner(details->summary, parent);
  column->insertWidget(column->indexOf(field.data()), banner);
  banner->show();
  co_return details->summary;
}

HeldSave::HeldSave(QWidget* form, std::function<bool()> reading, std::function<void()> save)
    : form_(form), reading_(std::move(reading)), save_(std::move(save)) {}

void HeldSave::showOn(QAbstractButton* button) { button_ = button; }

void HeldSave::setHeld(bool held) {
  held_ = held;
  if (button_) button_->setEnabled(!held);
}

bool HeldSave::hold() {
  if (const bool reading = reading_(); reading != held_) setHeld(reading);
  return held_;
}

void HeldSave::answered() {
  if (!held_ || reading_()) return;
  held_ = false;
  // The form is the call's context: a form closed meanwhile runs nothing. The button stays
  // disabled until the save runs (which disables it again while it saves, or leaves it enabled
  // when its checks stop it).
  QMetaObject::invokeMethod(
      form_,
      [save = save_, button = button_] {
        if (button) button->setEnabled(true);
        save();
      },
      Qt::QueuedConnection);
}

void HeldSave::drop() { setHeld(false); }

void fillUntyped(QLineEdit* edit, const QString& text) {
  if (!edit->isModified()) edit->setText(text);
}

void finishSavedEntry(QWidget* form, Router& router, const QString& location,
                      const std::optional<std::string>& correctionWarning) {
  QPointer<QWidget> window(form->window());
  const QString saved = textFor(form, texts::operationForm::savedAndPosted);
  router.go(location);
  if (!window) return;
  if (correctionWarning) {
    showMessage(window, QString::fromStdString(*correctionWarning), true);
  } else {
    showMessage(window, saved);
  }
}

}  // namespace quenvar
