/*
 * Prints a PDF by rendering each page to an image and painting it on a QPrinter. A call passes the
 * argument checks, loading, the search for a printer, the set-up, the dialog and the drawing, and
 * can end at each stage with a status or a ChannelException. Finding and choosing a printer are
 * functions in PrintDesktop, filled with Qt's where the caller gives none. The dialog works on the
 * same QPrinter the drawing reads, so the set-up has to come before it and the choice of pages
 * after it.
 */
#include "runner/plugins/print_plugin.h"

#include "localization/texts/app_texts.h"
#include "localization/texts/runner_print_texts.h"
#include "runner/plugins/plugin_ui.h"
#include "runner/plugins/plugins.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QtPdf/QPdfDocument>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quenvar::runner {

namespace {

using Json = nlohmann::ordered_json;
namespace printTexts = texts::printing;

constexpr double kMaxRenderDpi = 300.0;
// At four bytes a pixel, this holds one page image to about 128 MB.
constexpr double kMaxRenderPixels = 32.0 * 1000 * 1000;

// A missing key and a value that is not a string both give an empty string, so callers test only
// for that.
QString stringArg(const Json& args, const char* key) {
  const auto found = args.find(key);
  if (found == args.end() || !found->is_string()) return {};
  return QString::fromStdString(found->get<std::string>());
}

void tellNoPrinter(QWidget* parent) {
  QMessageBox box(parent);
  box.setObjectName(QStringLiteral("printing.noPrinter"));
  box.setIcon(QMessageBox::Information);
  box.setWindowTitle(pluginText(printTexts::title));
  box.setText(pluginText(printTexts::noPrinter));
  box.setLayoutDirection(QGuiApplication::layoutDirection());
  QPushButton* ok = box.addButton(pluginText(texts::app::ok), QMessageBox::AcceptRole);
  ok->setObjectName(QStringLiteral("printing.noPrinter.ok"));
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

// Sets the printer up for the document before the dialog: the job's name, the first page's size
// and orientation, and no margins beyond what the printer itself needs.
void prepare(QPrinter& printer, const QPdfDocument& document, const QString& name) {
  printer.setDocName(name);
  // Only the first page decides the paper; drawPage() scales later pages of another size to fit
  // it.
  const QSizeF points = document.pagePointSize(0);
  const bool landscape = points.width() > points.height();
  // The size is given upright and the turn set separately: a page of 842 x 595 points becomes 595
  // x 842 with Landscape. The fuzzy match lets a size that is slightly off still count as a
  // standard one.
  printer.setPageSize(QPageSize(landscape ? points.transposed() : points, QPageSize::Point,
                                QString(), QPageSize::FuzzyMatch));
  printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

// The zero-based pages to draw, in order, with the copies the printer does not make itself.
std::vector<int> pageSequence(const QPrinter& printer, int pageCount) {
  int first = 1;
  int last = pageCount;
  // A range that is unset or reversed is ignored and the whole document printed. Both ends are
  // held to the document: pages 3 to 9 of a 5-page file become 3 to 5.
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0 &&
      printer.fromPage() <= printer.toPage()) {
    first = std::min(printer.fromPage(), pageCount);
    last = std::min(printer.toPage(), pageCount);
  }
  // A printer that makes copies itself gets each page once, otherwise the copies would multiply.
  const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
  std::vector<int> pages;
  // Pages 1 and 2 in two copies give 0, 1, 0, 1 when collated and 0, 0, 1, 1 when not.
  if (printer.collateCopies()) {
    for (int copy = 0; copy < copies; ++copy) {
      for (int page = first; page <= last; ++page) pages.push_back(page - 1);
    }
  } else {
    for (int page = first; page <= last; ++page) pages.insert(pages.end(), copies, page - 1);
  }
  return pages;
}

// Draws one page of the document onto the printer's printable area, scaled to fit with its
// proportions kept and centred across the top.
void drawPage(QPainter& painter, QPrinter& printer, QPdfDocument& document, int page) {
  const QSize area(printer.width(), printer.height());
  const QSizeF target = document.pagePointSize(page).scaled(QSizeF(area), Qt::KeepAspectRatio);
  if (target.isEmpty()) throw ChannelException("invalid_document", "A page has no size");
  const QRectF place((area.width() - target.width()) / 2, 0, target.width(), target.height());

  // Never renders finer than the printer prints. At 1200 dpi the scale is 300 / 1200 = 0.25, at
  // 150 dpi it stays 1. The inner max avoids a division by zero.
  double scale = std::min(1.0, kMaxRenderDpi / std::max(1, printer.resolution()));
  const double pixels = target.width() * target.height() * scale * scale;
  // The scale applies to both sides, hence the root: 128 million pixels are four times the limit,
  // so each side is halved.
  if (pixels > kMaxRenderPixels) scale *= std::sqrt(kMaxRenderPixels / pixels);
  // Keeps a very narrow page from rounding to a width or height of zero.
  const QSize size = (target * scale).toSize().expandedTo(QSize(1, 1));
  const QImage rendered = document.render(page, size);
  if (rendered.isNull()) throw ChannelException("print_failed", "A page could not be drawn");
  // The page on white paper: a printer gets no transparency to flatten.
  QImage paper(rendered.size(), QImage::Format_RGB32);
  paper.fill(Qt::white);
  {
    // The block ends this painter before the paper is itself drawn from.
    QPainter flatten(&paper);
    flatten.drawImage(0, 0, rendered);
  }
  // Drawing into the full rectangle stretches the image back, so a lower render scale costs
  // sharpness and not printed size.
  painter.drawImage(place, paper);
}

void print(QPrinter& printer, QPdfDocument& document) {
  const std::vector<int> pages = pageSequence(printer, document.pageCount());
  QPainter painter;
  if (!painter.begin(&printer)) throw ChannelException("print_failed", "The printer did not open");
  try {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      // begin() already opens the first page, so a new one is asked for only between pages and no
      // blank sheet is added.
      if (i > 0 && !printer.newPage()) {
        throw ChannelException("print_failed", "The printer refused a page");
      }
      drawPage(painter, printer, document, pages[i]);
    }
  } catch (...) {
    printer.abort();  // half a job is not sent
    throw;
  }
  // Ending the painter finishes the job, so some printer failures show only here.
  if (!painter.end() || printer.printerState() == QPrinter::Error) {
    throw ChannelException("print_failed", "The printer failed");
  }
}

Json layoutPdf(const PrintDesktop& desktop, const Json& args) {
  const QString path = stringArg(args, "path");
  const QFileInfo file(path);
  if (path.isEmpty() || !file.isAbsolute() || !file.isFile()) {
    throw ChannelException("invalid_arguments", "The file to print does not exist");
  }
  QString name = stringArg(args, "name");
  if (name.isEmpty()) name = file.fileName();

  QPdfDocument document(nullptr);
  // The document is checked before the printer, so an unreadable file is reported even on a
  // computer without one.
  if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1) {
    throw ChannelException("invalid_document", "The file is not a readable PDF");
  }
  if (!desktop.hasPrinter()) {
    tellNoPrinter(dialogParent());
    return Json{{"status", "unavailable"}};
  }
  QPrinter printer(QPrinter::HighResolution);
  prepare(printer, document, name);
  // Closing the dialog is an ordinary outcome and gives a status, not an exception.
  if (!desktop.choosePrinter(dialogParent(), printer, document.pageCount())) {
    return Json{{"status", "dismissed"}};
  }
  print(printer, document);
  return Json{{"status", "success"}};
}

}  // namespace

ChannelHandler printingHandler(PrintDesktop desktop) {
  // Each function is filled in on its own, so a caller can replace one and keep Qt's for the
  // other.
  if (!desktop.hasPrinter) {
    desktop.hasPrinter = [] { return !QPrinterInfo::availablePrinterNames().isEmpty(); };
  }
  if (!desktop.choosePrinter) {
    desktop.choosePrinter = [](QWidget* parent, QPrinter& printer, int pageCount) {
      QPrintDialog dialog(&printer, parent);
      dialog.setObjectName(QStringLiteral("printing.dialog"));
      dialog.setWindowTitle(pluginText(printTexts::title));
      dialog.setLayoutDirection(QGuiApplication::layoutDirection());
      dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                        QAbstractPrintDialog::PrintCollateCopies |
                        QAbstractPrintDialog::PrintShowPageSize);
      // Limits the page range the dialog offers to the pages the document has.
      dialog.setMinMax(1, pageCount);
      // The application's roomier buttons must not be squeezed below their text by the dialog's
      // own layout.
      for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        button->setMinimumWidth(button->sizeHint().width());
      }
      return dialog.exec() == QDialog::Accepted;
    };
  }
  return [desktop](const std::string& method, const Json& args) -> Json {
    if (method == "layoutPdf") return layoutPdf(desktop, args);
    throw ChannelException("not_implemented", "Unknown method " + method);
  };
}

void registerPrintingPlugin(ChannelRegistry& registry) {
  registry.registerChannel(channels::kPrinting, printingHandler());
}

}  // namespace quenvar::runner
