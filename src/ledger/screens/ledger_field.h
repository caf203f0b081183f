// LedgerField: one labelled input of a ledger form or dialog - the label above, the input, an
// optional note under it (up to two lines, muted) and the error line that a failed check shows
// (in the error colour; the input is outlined in red). Labels and notes follow the language.
//
//   auto* name = new LedgerField(texts::parties::name, new QLineEdit);
//   name->setError(validators.required(name->text()));   // none clears it
#pragma once

#include "app/screens/app_export.h"
#include "localization/text.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace quenvar {

class QUENVAR_APP_EXPORT LedgerField final : public QWidget {
  Q_OBJECT
 public:
  // `suffix` follows the label as it is (" *").
  LedgerField(const Text& label, QWidget* input, const Text* note = nullptr, QString suffix = {},
            QWidget* parent = nullptr);

  QWidget* input() const { return input_; }
  // Replaces the label (a form whose field means another thing in another mode).
  void setLabel(const Text& label);
  // The text of a line-edit input (empty otherwise).
  std::string text() const;
  // Shows or clears the error; gives whether there was one.
  bool setError(const std::optional<std::string>& error);
  QString error() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  const Text* label_;
  const Text* note_;
  QString suffix_;
  QLabel* caption_;
  QWidget* input_;
  QLabel* noteLabel_ = nullptr;
  QLabel* error_;
};

}  // namespace quenvar
