// PartyRow: one customer or supplier in a list - a round avatar with the first character of the
// name, the name, the code (and " · " and the phone when there is one) written left to right, and
// a trailing widget given by the list (a balance, a Restore button, nothing). A click or Enter
// emits tapped(); the key is given by the list ("party.<name>", "picker.<id>").
//
// partyPaintedRow: the same party as a painted row of a long list (ui/lists/row_delegate.h): the
// letter on the avatar's colours, the name, the same subtitle, and at the reading end either the
// balance (in its colour) over its word, or a "Restore" action (an archived party, for a writer),
// or nothing; key "party.<name>". PartyRow stays for the short lists (a picker, search's parties,
// the dashboard's who-owes card).
#pragma once

#include "businesses/screens/business_tile.h"  // avatarLetter
#include "ledger/ledger_records.h"
#include "ledger/screens/ledger_widgets.h"
#include "ui/app_export.h"
#include "ui/lists/list_rows.h"
#include "ui/lists/row_delegate.h"

#include <QFrame>
#include <QString>

class QLabel;

namespace quenvar {

// "<code>" or "<code> · <phone>", inside a left-to-right isolate.
QUENVAR_APP_EXPORT QString partySubtitle(const Party& party);

// What the trailing end of a painted party row holds.
enum class PartyRowEnd { balance, restore, none };

QUENVAR_APP_EXPORT PaintedRow partyPaintedRow(const QWidget* context, const Party& party,
                                              PartyKind kind, PartyRowEnd end);

class QUENVAR_APP_EXPORT PartyRow final : public TappableFrame {
  Q_OBJECT
 public:
  PartyRow(const Party& party, const QString& key, QWidget* trailing, QWidget* parent = nullptr);
  QString subtitle() const;

 private:
  QLabel* subtitle_;
};

}  // namespace quenvar

Q_DECLARE_METATYPE(quenvar::Party)
