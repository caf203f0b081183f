/*
 * Builds small widgets and texts for the ledger screens, worded in the language of the widget
 * passed as context. Headings and scroll areas come back without a parent, so the caller has to
 * place them in a layout or under a parent that then owns them.
 */
#include "ledger/screens/book_rows.h"

#include "core/date_display.h"
#include "core/decimal_format.h"
#include "localization/texts/ledger_texts.h"
#include "services/app_enums.h"
#include "ui/forms/busy_action_binding.h"
#include "ui/navigation/dialog_frame.h"
#include "ui/text/app_language.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/quenvar_theme.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenvar {

QString plainAmount(const QWidget* context, const Decimal& value) {
  // Formatting comes first, since the digit swap works on the finished text.
  std::string text = DecimalFormat::format(value, languageTag(languageOf(context)), 2);
  if (DisplayPrefs::latinDigitsOf(context)) text = toLatinDigits(text);
  return QString::fromStdString(text);
}

QLabel* sectionHeading(const QWidget* context, const Text& text) {
  auto* label = new QLabel(textFor(context, text));
  setStyleRole(label, "textStyle", QStringLiteral("titleSmall"));
  label->setContentsMargins(4, 12, 4, 4);
  return label;
}

QScrollArea* paddedScroll(QVBoxLayout*& column) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(8);
  // The content already has its layout here, as QScrollArea needs: with a layout set later the
  // content would stay invisible. The scroll area owns the content from now on.
  scroll->setWidget(content);
  return scroll;
}

BusyActionBinding* addSaveButtons(DialogFrame* dialog, const QString& key,
                                  std::function<void()> onSave, QPushButton** save) {
  QPushButton* cancel = dialog->addCancel();
  QPushButton* submit = dialog->addSubmit(textFor(dialog, texts::parties::save), key);
  auto* busy = new BusyActionBinding(dialog);
  busy->bindButton(cancel);
  busy->bindButton(submit);
  // The dialog is the connection's context, so `onSave` may capture the dialog: it is not called
  // once the dialog is destroyed.
  QObject::connect(submit, &QPushButton::clicked, dialog, std::move(onSave));
  if (save != nullptr) *save = submit;
  return busy;
}

RowsCard::RowsCard(QWidget* parent) : QFrame(parent) {
  setStyleRole(this, "role", QStringLiteral("card"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 4, 0, 4);
  column_->setSpacing(0);
}

void RowsCard::addRow(QWidget* row) { column_->addWidget(row); }

// Counts layout items, which equals the rows because addRow is the only place that fills the
// column.
int RowsCard::rowCount() const { return column_->count(); }

}  // namespace quenvar
