/*
 * Wraps an input, ready-made or built by a passed function, in a compact labelled field; both
 * constructors end in the same finish step, so a note and a suffix are treated alike either way.
 */
#include "ledger/screens/entry_forms/ledger_field.h"

#include "ui/theme/own_look.h"

#include <QLineEdit>

namespace quenvar {

LedgerField::LedgerField(const Text& label, QWidget* input, const Text* note, const QString& suffix,
                         QWidget* parent)
    : FormField(input, label, Look::compact, parent) {
  finish(note, suffix);
}

LedgerField::LedgerField(const Text& label, const MakeInput& make, const Text* note,
                         const QString& suffix, QWidget* parent)
    : FormField(label, make, Look::compact, parent) {
  finish(note, suffix);
}

void LedgerField::finish(const Text* note, const QString& suffix) {
  keepOwnLook(this);  // a plain box around its label, input and lines (own_look.h)
  // A null note or an empty suffix skips its setter, leaving the base field as built.
  if (note != nullptr) setHint(*note);
  if (!suffix.isEmpty()) setLabelSuffix(suffix);
}

std::string LedgerField::text() const {
  return edit() != nullptr ? edit()->text().toStdString() : std::string();
}

}  // namespace quenvar
