/*
 * Stacks a caption, an input, an optional note and an error line, and keeps them in step with the
 * language. The texts are held as references to translatable entries and resolved in retranslate,
 * which runs at construction, after setLabel and on a language change. An error arrives as
 * finished text, so it stays as it was set until the next setError.
 */
#include "ledger/screens/ledger_field.h"

#include "app/screens/app_language.h"
#include "app/screens/quenvar_theme.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quenvar {

// Stores the addresses of label and note, not copies, so both must outlive the field.
LedgerField::LedgerField(const Text& label, QWidget* input, const Text* note, QString suffix,
                     QWidget* parent)
    : QWidget(parent),
      label_(&label),
      note_(note),
      suffix_(std::move(suffix)),
      caption_(new QLabel(this)),
      input_(input),
      error_(new QLabel(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  setStyleRole(caption_, "textStyle", QStringLiteral("bodySmall"));
  caption_->setBuddy(input_);
  column->addWidget(caption_);
  // The field takes over the input, which is then deleted along with it.
  input_->setParent(this);
  column->addWidget(input_);
  if (note_ != nullptr) {
    noteLabel_ = new QLabel(this);
    noteLabel_->setWordWrap(true);
    setStyleRole(noteLabel_, "textStyle", QStringLiteral("bodySmall"));
    setStyleRole(noteLabel_, "tone", QStringLiteral("muted"));
    column->addWidget(noteLabel_);
  }
  error_->setWordWrap(true);
  setStyleRole(error_, "textStyle", QStringLiteral("bodySmall"));
  setStyleRole(error_, "tone", QStringLiteral("error"));
  // A hidden widget takes no room in the layout, so the field grows only when a check fails.
  error_->setVisible(false);
  column->addWidget(error_);
  // Focusing the field, as a form may do after a failed check, puts the cursor in the input
  // itself.
  setFocusProxy(input_);
  retranslate();
}

std::string LedgerField::text() const {
  if (const auto* line = qobject_cast<const QLineEdit*>(input_)) {
    return line->text().toStdString();
  }
  return {};
}

bool LedgerField::setError(const std::optional<std::string>& error) {
  error_->setText(error ? QString::fromStdString(*error) : QString());
  error_->setVisible(error.has_value());
  setFieldError(input_, error.has_value());
  return error.has_value();
}

QString LedgerField::error() const { return error_->isVisible() ? error_->text() : QString(); }

void LedgerField::setLabel(const Text& label) {
  label_ = &label;
  retranslate();
}

void LedgerField::retranslate() {
  caption_->setText(textFor(this, *label_) + suffix_);
  if (noteLabel_ != nullptr) noteLabel_->setText(textFor(this, *note_));
}

void LedgerField::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange) {
    retranslate();
  }
  QWidget::changeEvent(event);
}

}  // namespace quenvar
