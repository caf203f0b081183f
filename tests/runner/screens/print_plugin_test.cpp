// The Linux printing channel prints for real onto Qt's PDF printer: the test gives only what a
// headless machine lacks (whether a printer exists, and the user's choice in the print dialog),
// and reads the printed pages back with Qt Pdf.
#include "runner/plugins/print_plugin.h"

#include "ledger/screens/sharing/share_preview.h"
#include "localization/texts/runner_print_texts.h"
#include "support/channel_failure.h"
#include "support/screens/screen_harness.h"
#include "ui/text/app_language.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtPdf/QPdfDocument>

#include <optional>
#include <string>
#include <vector>

namespace quenvar::runner {
namespace {

using Json = nlohmann::ordered_json;
using namespace quenvar::testing;

// Paper sizes in points of 1/72 inch, upright: A4 is 210 mm wide, and 210 / 25.4 * 72 = 595.2756.
// The roll is 80 mm wide, or 226.7717 points.
constexpr QSizeF kA4(595.2756, 841.8898);
constexpr QSizeF kA5(419.5276, 595.2756);
constexpr QSizeF kRoll80(226.7717, 900);

// What the user picks in the print dialog.
struct Choice {
  // The defaults accept the dialog and print one copy of all pages, so a case names only what
  // differs.
  bool accept = true;
  int from = 0;  // 0: all pages
  int to = 0;
  int copies = 1;
  bool collate = true;
  QString output;  // the PDF file the printer writes
};

// What the plug-in proposed in the dialog.
struct Proposal {
  // Taken from the printer before the choice changes it, so these are the plug-in's own settings;
  // the page count is the argument passed with the printer.
  QString docName;
  QSizeF points;
  QPageLayout::Orientation orientation;
  int pageCount;
};

// A page as printed: its size and the colour at its centre, by name.
struct PrintedPage {
  QSizeF points;
  QString colour;
};

// The wide limits let a rendered colour differ a little from the one painted. A colour outside
// them comes back as its hex name, such as "#808080", so a failed comparison shows what was really
// printed.
QString colourName(const QColor& c) {
  if (c.red() > 200 && c.green() > 200 && c.blue() > 200) return QStringLiteral("white");
  if (c.red() > 200 && c.green() < 80 && c.blue() < 80) return QStringLiteral("red");
  if (c.green() > 100 && c.red() < 80 && c.blue() < 80) return QStringLiteral("green");
  if (c.blue() > 200 && c.red() < 80 && c.green() < 80) return QStringLiteral("blue");
  return c.name();
}

// Loads the printed PDF and renders each page at a quarter of its size in points, enough to sample
// the centre: A4 becomes about 149 by 210 pixels. A file that cannot be loaded gives no pages,
// which fails the callers' comparisons.
std::vector<PrintedPage> readBack(const QString& path) {
  QPdfDocument document(nullptr);
  std::vector<PrintedPage> pages;
  if (document.load(path) != QPdfDocument::Error::None) return pages;
  for (int i = 0; i < document.pageCount(); ++i) {
    const QSizeF points = document.pagePointSize(i);
    const QImage image = document.render(i, (points / 4).toSize());
    pages.push_back({points, colourName(image.pixelColor(image.width() / 2, image.height() / 2))});
  }
  return pages;
}

// Allows less than one point of rounding on each side. Width is compared with width, so an upright
// A5 is not near one lying on its side.
bool near(QSizeF a, QSizeF b) {
  return std::abs(a.width() - b.width()) < 1 && std::abs(a.height() - b.height()) < 1;
}

class PrintPluginTest : public ::testing::Test {
 protected:
  PrintPluginTest() {
    // Both callbacks read the fixture's members when they are called, so a test can change
    // hasPrinter_ or choice_ between two prints without building a new handler.
    handler_ = printingHandler({.hasPrinter = [this] { return hasPrinter_; },
                                .choosePrinter = [this](QWidget*, QPrinter& printer, int pages) {
                                  return choose(printer, pages);
                                }});
  }

  // Plays the user at the print dialog: records what was proposed, then writes choice_ into the
  // printer. The order matters, since the output format and page range set below would otherwise
  // mix with the proposal.
  bool choose(QPrinter& printer, int pageCount) {
    proposal_ = Proposal{printer.docName(), printer.pageLayout().fullRect(QPageLayout::Point).size(),
                         printer.pageLayout().orientation(), pageCount};
    // A cancelled dialog leaves the printer untouched, yet the proposal stays recorded.
    if (!choice_.accept) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(choice_.output);
    // Without a first page the printer keeps its own range, which stands for all pages.
    if (choice_.from > 0) {
      printer.setPrintRange(QPrinter::PageRange);
      printer.setFromTo(choice_.from, choice_.to);
    }
    printer.setCopyCount(choice_.copies);
    printer.setCollateCopies(choice_.collate);
    return true;
  }

  // A PDF whose pages are filled with the given colours, one colour a page.
  QString document(const QString& name, QSizeF points, const std::vector<QColor>& colours,
                   QPageLayout::Orientation orientation = QPageLayout::Portrait) {
    const QString path = dir_.filePath(name);
    QPdfWriter writer(path);
    // The layout is set before the painter starts, because it has to hold for the first page.
    // ExactMatch keeps the size given instead of a similar standard one, and the empty margins let
    // the fill reach the paper's edges.
    writer.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point, QString(),
                                               QPageSize::ExactMatch),
                                     orientation, QMarginsF()));
    // Declared after the writer, so it is destroyed first; that ends the painting and completes
    // the file before the caller gets its path.
    QPainter painter(&writer);
    for (std::size_t i = 0; i < colours.size(); ++i) {
      // The writer already stands on its first page, so a new one is begun only from the second
      // colour on.
      if (i > 0) writer.newPage();
      painter.fillRect(QRect(0, 0, writer.width(), writer.height()), colours[i]);
    }
    return path;
  }

  Json print(const QString& path, const char* name = "Tolumbra-invoice-INV-1.pdf") {
    return handler_("layoutPdf", Json{{"path", path.toStdString()}, {"name", name}});
  }

  std::string failure(const Json& args, const std::string& method = "layoutPdf") {
    return testing::channelFailure(handler_, method, args);
  }

  ScreenWindow window_;
  QTemporaryDir dir_;
  bool hasPrinter_ = true;
  Choice choice_;
  // Empty until the dialog callback runs, which is how tests tell that no dialog was reached. It
  // keeps its value from one print to the next unless a test resets it.
  std::optional<Proposal> proposal_;
  ChannelHandler handler_;
};

TEST_F(PrintPluginTest, PrintsTheChosenPagesAndCopiesAtTheDocumentsOwnSize) {
  const QString invoice = document("invoice.pdf", kA5, {Qt::red, Qt::green, Qt::blue});
  // Pages 2 and 3 in two copies give green, blue, green, blue when collated, and green, green,
  // blue, blue when not. The range 3 to 9 runs past the document's three pages and prints just the
  // third.
  const struct {
    Choice choice;
    QStringList colours;
  } cases[] = {
      {{}, {"red", "green", "blue"}},
      {{.from = 2, .to = 3, .copies = 2, .collate = true}, {"green", "blue", "green", "blue"}},
      {{.from = 2, .to = 3, .copies = 2, .collate = false}, {"green", "green", "blue", "blue"}},
      {{.from = 3, .to = 9}, {"blue"}},
  };
  int run = 0;
  for (const auto& c : cases) {
    choice_ = c.choice;
    // A new file for each case, so the pages read back cannot be left from an earlier one. The
    // increment also makes the failure message below count cases from 1.
    choice_.output = dir_.filePath(QStringLiteral("printed-%1.pdf").arg(run++));
    EXPECT_EQ(print(invoice), (Json{{"status", "success"}}));
    ASSERT_TRUE(proposal_);
    EXPECT_EQ(proposal_->docName, QStringLiteral("Tolumbra-invoice-INV-1.pdf"));
    EXPECT_EQ(proposal_->pageCount, 3);
    EXPECT_TRUE(near(proposal_->points, kA5)) << proposal_->points.width();
    QStringList colours;
    for (const PrintedPage& page : readBack(choice_.output)) {
      colours << page.colour;
      EXPECT_TRUE(near(page.points, kA5)) << page.points.width() << " x " << page.points.height();
    }
    EXPECT_EQ(colours, c.colours) << "case " << run;
  }
}

TEST_F(PrintPluginTest, ProposesEachPaperOfTheInvoiceAndKeepsItsOrientation) {
  // The size is given upright and the orientation apart from it. A5 in landscape is therefore
  // written as 419.5 by 595.3 but must be proposed and printed as 595.3 by 419.5.
  const struct {
    QSizeF points;
    QPageLayout::Orientation orientation;
    QSizeF printed;  // as the page lies
  } cases[] = {
      {kA4, QPageLayout::Portrait, kA4},
      {kRoll80, QPageLayout::Portrait, kRoll80},
      {kA5, QPageLayout::Landscape, kA5.transposed()},
  };
  int run = 0;
  for (const auto& c : cases) {
    const QString path = document(QStringLiteral("paper-%1.pdf").arg(run), c.points, {Qt::blue},
                                  c.orientation);
    // Assigning a whole Choice puts the other fields back to their defaults. The number rises only
    // here, so the source and its printed file share it.
    choice_ = {.output = dir_.filePath(QStringLiteral("paper-printed-%1.pdf").arg(run++))};
    EXPECT_EQ(print(path)["status"], "success");
    ASSERT_TRUE(proposal_);
    EXPECT_TRUE(near(proposal_->points, c.printed))
        << proposal_->points.width() << " x " << proposal_->points.height();
    EXPECT_EQ(proposal_->orientation, c.orientation);
    const std::vector<PrintedPage> pages = readBack(choice_.output);
    // Must stop the test on a mismatch, since the first page is read right after.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(near(pages[0].points, c.printed))
        << pages[0].points.width() << " x " << pages[0].points.height();
    EXPECT_EQ(pages[0].colour, QStringLiteral("blue"));
  }
}

TEST_F(PrintPluginTest, CancellingIsNoErrorAndAComputerWithoutPrinterSaysSo) {
  const QString invoice = document("invoice.pdf", kA5, {Qt::red});
  choice_ = {.accept = false, .output = dir_.filePath(QStringLiteral("never.pdf"))};
  EXPECT_EQ(print(invoice), (Json{{"status", "dismissed"}}));
  EXPECT_FALSE(QFile::exists(choice_.output));

  // The system print dialog itself, closed with Escape.
  const ChannelHandler real = printingHandler({.hasPrinter = [] { return true; }});
  // The handler call below does not return until the dialog closes, so the steps are queued first
  // and run from the dialog's event loop. No choosePrinter is given to this handler, which makes
  // it open its own dialog.
  QTimer::singleShot(0, [] {
    ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("printing.dialog")); }));
    auto* dialog = find<QPrintDialog>(QStringLiteral("printing.dialog"));
    EXPECT_EQ(dialog->printer()->docName(), QStringLiteral("Tolumbra-receipt-3"));
    EXPECT_EQ(dialog->maxPage(), 1);
    pressKey(dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(real("layoutPdf", Json{{"path", invoice.toStdString()}, {"name", "Tolumbra-receipt-3"}}),
            (Json{{"status", "dismissed"}}));

  // No printer: a message in the user's language (right to left in Dari), and no dialog.
  hasPrinter_ = false;
  // The cancelled print above filled the proposal; it has to be empty for the last check to prove
  // that no dialog came up.
  proposal_.reset();
  applyLanguage(AppLanguage::dari);
  QTimer::singleShot(0, [] {
    ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("printing.noPrinter")); }));
    auto* box = find<QMessageBox>(QStringLiteral("printing.noPrinter"));
    EXPECT_EQ(box->text(), QString::fromUtf8(texts::printing::noPrinter.fa));
    EXPECT_EQ(box->layoutDirection(), Qt::RightToLeft);
    // Closes the message, which lets the waiting print call return.
    tap(QStringLiteral("printing.noPrinter.ok"));
  });
  EXPECT_EQ(print(invoice), (Json{{"status", "unavailable"}}));
  // The language is not part of the fixture, so it is set back for the tests that follow.
  applyLanguage(AppLanguage::english);
  EXPECT_FALSE(proposal_);
}

TEST_F(PrintPluginTest, RefusesWhatItCannotPrintAndReportsAFailedPrinter) {
  QFile text(dir_.filePath(QStringLiteral("notes.pdf")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a PDF at all");
  text.close();
  // A path that is absent, relative, not text, or names no existing file is an argument error, and
  // so is a folder. Only an existing file whose content is not a PDF counts as a bad document.
  const struct {
    Json args;
    std::string code;
  } cases[] = {
      {Json::object(), "invalid_arguments"},
      {Json{{"path", "relative.pdf"}}, "invalid_arguments"},
      {Json{{"path", dir_.filePath("missing.pdf").toStdString()}}, "invalid_arguments"},
      {Json{{"path", dir_.path().toStdString()}}, "invalid_arguments"},
      {Json{{"path", 12}}, "invalid_arguments"},
      {Json{{"path", text.fileName().toStdString()}}, "invalid_document"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.args), c.code) << c.args.dump();
  // All the refusals came before the dialog, so the user is never asked about a document that
  // cannot be printed.
  EXPECT_FALSE(proposal_);
  EXPECT_EQ(failure(Json::object(), "printPdf"), "not_implemented");

  // A printer that cannot be opened (here: a file in a folder that does not exist).
  choice_ = {.output = dir_.filePath(QStringLiteral("no/such/folder/out.pdf"))};
  const QString invoice = document("invoice.pdf", kA5, {Qt::red});
  // The arguments carry no name and still get as far as the printer, so the name is optional.
  EXPECT_EQ(failure(Json{{"path", invoice.toStdString()}}), "print_failed");
}

TEST_F(PrintPluginTest, TheSharePreviewsPrintButtonPrintsItsPictureOnOnePage) {
  auto registry = std::make_shared<ChannelRegistry>();
  // The dialog reaches the fixture's handler through this registry, so its print button ends in
  // choose() like the direct calls.
  registry->registerChannel(channels::kPrinting, handler_);
  auto* content = new QLabel(QStringLiteral("Receipt 7: 350.50 AFN"));
  content->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  content->setMinimumHeight(200);
  auto* dialog = new SharePreviewDialog(registry, content, QStringLiteral("Tolumbra-receipt-7.png"),
                                        texts::printing::title, window_.window());
  dialog->show();
  pump();
  choice_ = {.output = dir_.filePath(QStringLiteral("receipt.pdf"))};
  tap(QStringLiteral("share.print"), dialog);
  // The proposal is recorded while printing is still under way, so the wait also needs the dialog
  // to be idle before the file is read.
  ASSERT_TRUE(waitUntil([&] { return proposal_.has_value() && !dialog->busy(); }));
  // The picture's ".png" ending is not carried into the print job's name.
  EXPECT_EQ(proposal_->docName, QStringLiteral("Tolumbra-receipt-7"));

  QPdfDocument printed(nullptr);
  ASSERT_EQ(printed.load(choice_.output), QPdfDocument::Error::None);
  ASSERT_EQ(printed.pageCount(), 1);
  EXPECT_TRUE(near(printed.pagePointSize(0), kA4));
  // The picture stands at the top of the page: dark text there, plain paper at the bottom.
  const QImage page = printed.render(0, QSize(298, 421));
  // Counts dark pixels in a band of rows. The page is rendered at half its size in points, so rows
  // 0 to 80 are the top 160 points and rows 300 to 421 are the paper's lower end.
  auto darkPixels = [&](int fromRow, int toRow) {
    int dark = 0;
    for (int y = fromRow; y < toRow; ++y) {
      for (int x = 0; x < page.width(); ++x) {
        const QRgb pixel = page.pixel(x, y);
        // A transparent pixel can have black colour values, so without the alpha test bare paper
        // could count as dark.
        dark += qAlpha(pixel) > 128 && qGray(pixel) < 128 ? 1 : 0;
      }
    }
    return dark;
  };
  EXPECT_GT(darkPixels(0, 80), 20);
  EXPECT_EQ(darkPixels(300, 421), 0);
  delete dialog;
}

}  // namespace
}  // namespace quenvar::runner
