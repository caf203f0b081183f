// The drawn icons of the ledger screens, outlined in one colour on a 24-unit square: the icons of
// the transaction types (TransactionGlyph, ledger/ledger_display.h) and those of the ledger's
// buttons and fields.
#pragma once

#include "ledger/ledger_display.h"

#include <QColor>
#include <QIcon>

#include <functional>

class QPainter;

namespace quenvar {

enum class LedgerGlyph {
  add,
  personAdd,
  search,
  calendar,
  editNote,
  unarchive,
  share,
  print,
  link,
  pointOfSale,
};

void paintLedgerGlyph(QPainter& painter, LedgerGlyph glyph, const QColor& color, double size);
void paintTransactionGlyph(QPainter& painter, TransactionGlyph glyph, const QColor& color,
                           double size);
// An icon of `size` logical pixels drawn by `draw` at twice the resolution.
QIcon paintedIcon(const std::function<void(QPainter&)>& draw, int size);
// The glyph as an icon of `size` logical pixels, drawn at twice the resolution.
QIcon ledgerIcon(LedgerGlyph glyph, const QColor& color, int size = 20);
QIcon transactionIcon(TransactionGlyph glyph, const QColor& color, int size = 20);

}  // namespace quenvar
