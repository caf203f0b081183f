// buildInvoicePdf: lays an InvoicePrintout out as the bytes of a PDF document, for A4 and A5
// sheets (as many pages as needed, margins of 32 pt, the column titles repeated on each page) and
// for 80 mm and 58 mm receipt rolls (one page as tall as its content, margins of 8 pt).
//
// Rules kept here:
// - Fonts are the four Noto files the application ships, loaded at each call; the primary script's
//   font (Arabic for right-to-left pages) falls back character by character to the other one.
// - Right-to-left pages reverse the column order (the description stands at the right edge) and
//   place the totals box at the left; mixed texts are split into directional runs (pdfTextRuns)
//   so Latin words and numbers inside Arabic-script text read correctly; total values are always
//   written left to right.
// - A missing font file or a logo that is not a readable picture fails the call
//   (InvoicePdfError); nothing is written anywhere but the returned bytes.
// - The same printout and paper always give the same layout.
// - The document information: title = the printout's title, author = its business name.
// - The text a reader copies or searches is the text drawn: every text drawn is told to the
//   document's text layer (pdf_text_layer.h), which maps the joined forms of Pashto and Dari
//   letters and ligatures back to their letters.
#pragma once

#include "invoicing/invoice_printout.h"
#include "invoicing/invoice_settings.h"
#include "ui/app_export.h"

#include <QByteArray>
#include <QSizeF>

#include <stdexcept>
#include <string>

namespace quenvar {

class QUENVAR_APP_EXPORT InvoicePdfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Page width and height in points; a height of 0 means "as tall as the content" (rolls).
QUENVAR_APP_EXPORT QSizeF invoicePageSize(PaperSize paper);

QUENVAR_APP_EXPORT QByteArray buildInvoicePdf(const InvoicePrintout& printout, PaperSize paper);

}  // namespace quenvar
