#include "ledger/screens/entry_forms/ledger_field.h"

#include <QLineEdit>

namespace quenvar {

LedgerField::LedgerField(const Text& label, QWidget* input, const Text* note, const QString& suffix,
                         QWidget* parent)
    : FormField(input, label, Look::compact, parent) {
  if (note != nullptr) setHint(*note);
  if (!suffix.isEmpty()) setLabelSuffix(suffix);
}

std::string LedgerField::text() const {
  return edit() != nullptr ? edit()->text().toStdString() : std::string();
}

}  // namespace quenvar
