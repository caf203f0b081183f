// StarterDialog: "Load a starter list" - the note "Example items you can change or turn off later."
// and one row per business type ("starter.shop", "starter.travel", "starter.service": a shop
// front, an aeroplane or a briefcase and the type's name). A click, Enter or Space on a row closes
// the dialog with that type; Cancel, Escape or closing gives none. The first row has the focus.
//
// chooseStarterType opens it over `context` and completes with the chosen type, or none (also
// when the dialog is destroyed before it finished).
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "invoicing/invoice_settings.h"
#include "ui/app_export.h"
#include "ui/navigation/dialog_frame.h"

#include <optional>

namespace quenvar {

class QUENVAR_APP_EXPORT StarterDialog final : public DialogFrame {
  Q_OBJECT
 public:
  explicit StarterDialog(QWidget* context);
  const std::optional<BusinessType>& chosen() const { return chosen_; }

 private:
  std::optional<BusinessType> chosen_;
};

QUENVAR_APP_EXPORT QCoro::Task<std::optional<BusinessType>> chooseStarterType(QWidget* context);

}  // namespace quenvar
