// LedgerField: a FormField in the compact look of the ledger and invoicing forms and
// dialogs - a small label above (with an optional suffix as it stands, " (AFN)"), the input, an
// optional note under it (muted) and the error line a failed check shows until the field changes
// or it is set again.
// It adds only the typed text in the core's UTF-8 form.
//
//   auto* name = new LedgerField(texts::parties::name, new QLineEdit);
//   name->setError(validators.required(name->text()));   // none clears it
//   // A form's own fields make their inputs inside them (FormField::MakeInput):
//   auto* cash = new LedgerField(
//       texts::operationForm::cashAccount,
//       [](QWidget* field) { return new QComboBox(field); }, nullptr, {}, form);
#pragma once

#include "ui/forms/form_field.h"

#include <string>

namespace quenvar {

class QUENVAR_APP_EXPORT LedgerField final : public FormField {
  Q_OBJECT
 public:
  LedgerField(const Text& label, QWidget* input, const Text* note = nullptr,
              const QString& suffix = {}, QWidget* parent = nullptr);
  LedgerField(const Text& label, const MakeInput& make, const Text* note = nullptr,
              const QString& suffix = {}, QWidget* parent = nullptr);

  // The text of a line-edit input (empty otherwise), UTF-8.
  std::string text() const;

 private:
  void finish(const Text* note, const QString& suffix);
};

}  // namespace quenvar
