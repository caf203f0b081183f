// The printing channel on Linux: a PDF file goes through the system print dialog to a printer.
//   layoutPdf {"path", "name"}
//       `path` is a PDF file the application wrote; `name` the job's document name (default: the
//       file's name). The print dialog opens with the document's own page size (A4, A5 or a
//       receipt roll as the application laid it out) and the page range 1..page count; after the
//       user confirms, every chosen page is drawn onto the chosen printer, scaled to fit the
//       printable area with its proportions kept, centred across the top. The copies the dialog
//       asks for are printed here when the printer cannot repeat a job itself (collated or not,
//       as chosen).
// Answers {"status": "success"} once the job is handed over, {"status": "dismissed"} when the user
// cancels the dialog (no error: the caller shows nothing), and {"status": "unavailable"} after
// telling the user, in a message box ("printing.noPrinter"), that the computer has no printer.
// Refuses ("invalid_arguments") a path that is not an existing regular file given absolutely,
// and ("invalid_document") a file that is not a readable PDF with pages. A printer that cannot be
// opened or fails while printing is "print_failed". An unknown method is "not_implemented".
//
// Pages are drawn from QPdfDocument (Qt Pdf, Debian's qt6-pdf-dev) in-process: of the ways
// Debian 12 offers it is the simplest that also works with any printer the dialog can choose,
// print-to-file included. Each page is rendered at no more than 300 dots per inch (and no more
// than 32 megapixels), which printers reproduce without loss and which keeps a long receipt roll
// within memory.
#pragma once

#include "platform/channels.h"

#include <functional>

class QPrinter;
class QWidget;

namespace quenvar::runner {

// What the plug-in asks of the desktop; tests replace what a headless machine lacks.
struct PrintDesktop {
  // Whether the computer has any printer; default: QPrinterInfo's list of printers.
  std::function<bool()> hasPrinter;
  // Shows the print dialog for `printer` (already set up with the job's name, page size and the
  // page range 1..pageCount); true when the user confirmed. Default: QPrintDialog.
  std::function<bool(QWidget* parent, QPrinter& printer, int pageCount)> choosePrinter;
};

ChannelHandler printingHandler(PrintDesktop desktop = {});

}  // namespace quenvar::runner
