/*
 * Builds the owner-name input as loose widgets that the caller places in its own layout, and
 * checks what was typed. The error line and the field's error mark are switched together, on by
 * the check and off by the next edit.
 */
#include "onboarding/screens/owner_name_field.h"

#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

namespace quenvar {

OwnerNameField makeOwnerNameField(const QString& key, QWidget* parent) {
  OwnerNameField field;
  field.label = new QLabel(parent);
  field.label->setProperty("textStyle", QStringLiteral("labelLarge"));
  field.label->setProperty("tone", QStringLiteral("muted"));
  field.edit = new QLineEdit(parent);
  field.edit->setObjectName(key);
  field.badge =
      field.edit->addAction(lineIcon(LineGlyph::badge, themeOf(parent).scheme.onSurfaceVariant),
                            QLineEdit::LeadingPosition);
  field.label->setBuddy(field.edit);
  field.error = new QLabel(parent);
  field.error->setObjectName(key + QStringLiteral(".error"));
  field.error->setProperty("textStyle", QStringLiteral("bodySmall"));
  field.error->setProperty("tone", QStringLiteral("error"));
  field.error->setContentsMargins(12, 0, 12, 0);
  field.error->hide();
  QLineEdit* edit = field.edit;
  QLabel* error = field.error;
  // textEdited reports the user's typing but not setText. The label is the connection's context,
  // so the connection ends with it. isHidden also tells the label's state while its window is not
  // shown.
  QObject::connect(edit, &QLineEdit::textEdited, error, [edit, error] {
    if (!error->isHidden()) {
      error->hide();
      setFieldError(edit, false);
    }
  });
  return field;
}

// Spaces alone fail, while " Ann " passes; the field's text stays untrimmed, so callers trim it
// again.
bool checkOwnerName(const OwnerNameField& field) {
  const bool valid = !field.edit->text().trimmed().isEmpty();
  field.error->setVisible(!valid);
  setFieldError(field.edit, !valid);
  return valid;
}

}  // namespace quenvar
