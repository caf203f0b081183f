// PartyRow: one customer or supplier in a list - a round avatar with the first character of the
// name, the name, the code (and " · " and the phone when there is one) written left to right, and
// a trailing widget given by the list (a balance, a Restore button, nothing). A click or Enter
// emits tapped(); the key is given by the list ("party.<name>", "picker.<id>").
#pragma once

#include "businesses/screens/business_tile.h"  // avatarLetter
#include "ledger/ledger_records.h"
#include "ledger/screens/ledger_widgets.h"
#include "ui/app_export.h"

#include <QFrame>
#include <QString>

class QLabel;

namespace quenvar {

// "<code>" or "<code> · <phone>", inside a left-to-right isolate.
QUENVAR_APP_EXPORT QString partySubtitle(const Party& party);

class QUENVAR_APP_EXPORT PartyRow final : public TappableFrame {
  Q_OBJECT
 public:
  PartyRow(const Party& party, const QString& key, QWidget* trailing, QWidget* parent = nullptr);
  QString subtitle() const;

 private:
  QLabel* subtitle_;
};

}  // namespace quenvar
