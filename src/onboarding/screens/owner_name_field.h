// The pieces the first-start page and the device-mode dialog share: the owner name's input and a
// transparent scroll area.
#pragma once

#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QWidget;

namespace quenvar {

// The owner name's input: a muted label (buddy of the field), the field with the badge at its
// leading end, and the error line below it, hidden until a blank name is checked and again at the
// next edit. The caller lays them out and gives the label and the error their texts.
struct OwnerNameField {
  QLabel* label = nullptr;
  QLineEdit* edit = nullptr;
  QAction* badge = nullptr;
  QLabel* error = nullptr;
};

// Made as children of `parent`; the field's key is `key`, the error's `key` + ".error".
OwnerNameField makeOwnerNameField(const QString& key, QWidget* parent);
// Whether the trimmed name is not blank. A blank one shows the error and marks the field; a valid
// one hides them.
bool checkOwnerName(const OwnerNameField& field);

}  // namespace quenvar
