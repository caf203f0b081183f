// The printable invoice as a real PDF, read back with poppler's tools: page sizes, text and ink.
#include "invoicing/screens/invoice_pdf.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace quenvar {
namespace {

// Fixed invoices go through `buildInvoicePdf`, and the bytes are judged from outside by
// command-line tools. `printout` fills the texts in English or Dari, `save` writes the PDF into
// the test's own folder, and `pageSizes` and `ink` take that path and turn what the tools print or
// draw into numbers. The tools are looked up first, in `SetUp`, and without them the tests are
// skipped. The amounts are ready-made texts, so more rows change the length of the paper but not
// its totals.
InvoicePrintout printout(bool dari, int lines = 2) {
  InvoicePrintout p;
  p.rightToLeft = dari;
  p.businessName = dari ? "دکان باران" : "Baran Shop";
  p.title = dari ? "فاکتور" : "Invoice";
  p.contactLines = {dari ? "کابل، شهر نو" : "Kabul, Shahr-e Naw", "0700 123 456"};
  p.facts = {{dari ? "شماره فاکتور" : "Invoice no.", "INV-000012"},
             {dari ? "مشتری" : "Customer", dari ? "کریم احمدی" : "Karim Ahmadi"}};
  p.columns = dari ? std::vector<std::string>{"شرح", "تعداد", "قیمت", "مبلغ"}
                   : std::vector<std::string>{"Description", "Qty", "Price", "Amount"};
  for (int i = 0; i < lines; ++i) {
    // One cell for each of the four columns. The line break inside the first cell makes a row two
    // lines tall, and the Dari text mixes in Latin letters and digits, so both directions meet in
    // one cell.
    p.rows.push_back({dari ? "چای Lipton 100g\nتکت / PNR: AB12CD" : "Tea Lipton 100g\nTicket: AB12CD",
                      "2 box", "150.00 AFN", "300.00 AFN"});
  }
  // Nothing adds these up from the rows. The Dari test looks for 612.75 AFN in the extracted text,
  // so the two must change together.
  p.totals = {{dari ? "جمع فرعی" : "Subtotal", "600.00 AFN"},
              {dari ? "مجموع" : "Total", "612.75 AFN", true}};
  p.footer = dari ? "از همکاری شما سپاسگزاریم." : "Thank you for your business.";
  return p;
}

// Gives an empty string when the program is not on the PATH, which is what `SetUp` tests for.
QString tool(const char* name) {
  QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
  return path;
}

// Returns standard output only, read as UTF-8. The function returns a value, so the wait is an
// EXPECT: after 60 seconds the test is marked failed but goes on with whatever output there is.
QString run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

class InvoicePdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in `SetUp` also keeps the test body from running.
    if (tool("pdfinfo").isEmpty() || tool("pdftotext").isEmpty() || tool("pdftoppm").isEmpty()) {
      GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps.sh installs it)";
    }
    ASSERT_TRUE(dir_.isValid());
  }
  // A second save under the same name replaces the first, as the loops below do. The file is
  // closed when the function returns, so the bytes are on disk before a tool opens the path.
  QString save(const QByteArray& bytes, const QString& name) {
    QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  // Width and height of every page, from pdfinfo.
  std::vector<QSizeF> pageSizes(const QString& path) {
    // With a page range pdfinfo prints one numbered size line for each page; without it there is a
    // single "Page size" line, which the pattern below does not match. Pages after the 99th are
    // not counted.
    QString info = run(tool("pdfinfo"), {"-f", "1", "-l", "99", path});
    std::vector<QSizeF> sizes;
    static const QRegularExpression line(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+)"));
    auto it = line.globalMatch(info);
    while (it.hasNext()) {
      auto m = it.next();
      sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
  }
  // The share of non-white pixels of page 1 rendered at 50 dpi.
  double ink(const QString& path) {
    QString prefix = path + "-page";
    // With -singlefile the picture is named exactly prefix plus ".png"; otherwise a page number
    // would be added and the load below would find nothing.
    run(tool("pdftoppm"), {"-png", "-r", "50", "-f", "1", "-l", "1", "-singlefile", path, prefix});
    QImage image(prefix + ".png");
    EXPECT_FALSE(image.isNull());
    qint64 dark = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // Only pixels darker than gray 200 count, so pale tints and the faint edges of letters are
        // left out.
        if (qGray(image.pixel(x, y)) < 200) ++dark;
      }
    }
    return double(dark) / double(image.width() * image.height());
  }

  QTemporaryDir dir_;
};

TEST_F(InvoicePdfTest, PageSizesOfTheFourFormats) {
  struct Case {
    PaperSize paper;
    double width;
    double height;  // 0: as tall as the content
  };
  // Sizes are in points, 72 to the inch: A4 is 210 mm wide, 210 / 25.4 * 72 = 595.2756. The rolls
  // are 80 mm (226.7717) and 57 mm (161.5748) wide. The tolerance of 0.01 covers the rounding in
  // pdfinfo's output.
  for (const Case& c : {Case{PaperSize::a4, 595.2756, 841.8898}, Case{PaperSize::a5, 419.5276, 595.2756},
                        Case{PaperSize::receipt80, 226.7717, 0}, Case{PaperSize::receipt58, 161.5748, 0}}) {
    SCOPED_TRACE(std::string(paperSizeName(c.paper)));
    QString path = save(buildInvoicePdf(printout(false), c.paper), "size.pdf");
    auto sizes = pageSizes(path);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].width(), c.width, 0.01);
    if (c.height > 0) {
      EXPECT_NEAR(sizes[0].height(), c.height, 0.01);
    } else {
      // One page as tall as its content: taller with more lines, far shorter than a sheet.
      auto longer = pageSizes(save(buildInvoicePdf(printout(false, 6), c.paper), "long.pdf"));
      ASSERT_EQ(longer.size(), 1u);
      // Six rows against two: the four extra rows must add more than 40 points together.
      EXPECT_GT(longer[0].height(), sizes[0].height() + 40);
      EXPECT_LT(sizes[0].height(), 500);
    }
  }
}

TEST_F(InvoicePdfTest, TheDocumentIsTitledAsThePrintoutAndWrittenByItsBusiness) {
  for (const bool dari : {false, true}) {
    for (const PaperSize paper : {PaperSize::a4, PaperSize::receipt58}) {
      const InvoicePrintout p = printout(dari);
      const QString path = save(buildInvoicePdf(p, paper), "info.pdf");
      // The Dari title and business name come back intact only if pdfinfo writes UTF-8, which is
      // how `run` reads it.
      const QString info = run(tool("pdfinfo"), {"-enc", "UTF-8", path});
      QMap<QString, QString> fields;
      for (const QString& line : info.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // Cut at the first colon only, so a value with colons of its own, such as a time, stays
        // whole. Lines without a colon give -1 and are passed over.
        if (colon > 0) fields.insert(line.left(colon), line.mid(colon + 1).trimmed());
      }
      EXPECT_EQ(fields.value("Title"), QString::fromStdString(p.title)) << info.toStdString();
      EXPECT_EQ(fields.value("Author"), QString::fromStdString(p.businessName))
          << info.toStdString();
      EXPECT_NE(fields.value("Creator"), QString::fromStdString(p.businessName));
      EXPECT_EQ(pageSizes(path).size(), 1u);  // the file still reads whole
    }
  }
}

TEST_F(InvoicePdfTest, SheetsFlowOverPagesRollsStayOnOne) {
  auto sheets = pageSizes(save(buildInvoicePdf(printout(false, 40), PaperSize::a5), "many.pdf"));
  EXPECT_GE(sheets.size(), 2u);
  auto roll = pageSizes(save(buildInvoicePdf(printout(false, 40), PaperSize::receipt80), "roll.pdf"));
  ASSERT_EQ(roll.size(), 1u);
  // 1000 points is taller than an A4 sheet (about 842), so the roll really grew instead of being
  // cut to a sheet.
  EXPECT_GT(roll[0].height(), 1000);
}

TEST_F(InvoicePdfTest, DariInvoiceHasTheCustomerAndTotalAndInk) {
  for (PaperSize paper : kAllPaperSizes) {
    SCOPED_TRACE(std::string(paperSizeName(paper)));
    QString path = save(buildInvoicePdf(printout(true), paper), "dari.pdf");
    // The extracted text holds the shaped (presentation) forms between direction marks: compare
    // their compatibility forms with blanks and marks removed.
    QString text = run(tool("pdftotext"), {path, "-"}).normalized(QString::NormalizationForm_KC);
    // Blanks go too, which is why the expected texts below are written without them: "612.75 AFN"
    // is looked for as "612.75AFN".
    text.remove(QRegularExpression(QStringLiteral("[\\s\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]")));
    EXPECT_TRUE(text.contains(QStringLiteral("کریماحمدی"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("612.75AFN"))) << text.toStdString();
    // Text can be extracted even from a page that shows nothing, so the drawn page is checked as
    // well. Half a percent of an A4 page at 50 dpi (about 414 by 585 pixels) is some 1,200 dark
    // pixels.
    EXPECT_GT(ink(path), 0.005);
  }
}

// The text of the papers reads as written, without folding look-alike forms: each Pashto and
// Dari letter in its joined forms, the lam-alef as its two letters, on sheets and rolls.
TEST_F(InvoicePdfTest, PashtoAndDariTextsReadBackInTheirOwnLetters) {
  InvoicePrintout p = printout(true);
  p.businessName = "ننګرهار ټولنه ښار";
  p.contactLines = {"لړۍ ځای ګڼه لږ څلور ولاړشئ کې", "ږغ پټ ۍ ئ ې"};
  p.facts = {{"پېرودونکی", "گلپری چای ژاله پنجره"}};
  p.rows = {{"د لاس ګڼه ټکټ", "2", "150.00 AFN", "300.00 AFN"}};
  p.footer = "مننه، بیا راشئ";
  // Also removes the isolate marks U+2066 to U+2069. Only blanks and marks are dropped; a letter
  // that comes back in another form must still fail.
  static const QRegularExpression blanksAndMarks(
      QStringLiteral("[\\s\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
  auto bare = [](QString text) { return text.remove(blanksAndMarks); };
  for (const PaperSize paper : {PaperSize::a4, PaperSize::receipt80}) {
    SCOPED_TRACE(std::string(paperSizeName(paper)));
    const QString text = bare(run(tool("pdftotext"), {save(buildInvoicePdf(p, paper), "ps.pdf"), "-"}));
    // Both sides pass through `bare`, so only the letters and their order count. The footer is
    // looked for by its first word alone.
    for (const std::string& written :
         {p.businessName, p.contactLines[0], p.contactLines[1], p.facts[0].second, p.rows[0][0],
          std::string("مننه")}) {
      EXPECT_TRUE(text.contains(bare(QString::fromStdString(written))))
          << written << "\nfound: " << text.toStdString();
    }
  }
}

TEST_F(InvoicePdfTest, AnUnreadableLogoFailsAndAGoodOneIsDrawn) {
  InvoicePrintout p = printout(false);
  // The logo is held as the bytes of a picture file, so plain text here stands for a file that
  // cannot be decoded; the error comes while the PDF is built.
  p.logo = std::string("not a picture");
  EXPECT_THROW(buildInvoicePdf(p, PaperSize::a4), InvoicePdfError);

  QImage square(40, 40, QImage::Format_RGB32);
  square.fill(Qt::black);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  square.save(&buffer, "PNG");
  p.logo = png.toStdString();
  // Both papers come from the same printout apart from the logo. Ink is a share of the page and a
  // roll is as tall as its content, so the black square must outweigh any height it adds.
  double withLogo = ink(save(buildInvoicePdf(p, PaperSize::receipt58), "logo.pdf"));
  p.logo.reset();
  double without = ink(save(buildInvoicePdf(p, PaperSize::receipt58), "plain.pdf"));
  EXPECT_GT(withLogo, without);
}

// Writes the four formats in English and Dari to QUENVAR_PDF_OUT (when set) for a look.
TEST_F(InvoicePdfTest, WritesSamplesWhenAsked) {
  QString out = qEnvironmentVariable("QUENVAR_PDF_OUT");
  if (out.isEmpty()) GTEST_SKIP();
  // Also makes missing parent folders. The samples go straight to this folder, not to the
  // temporary one, and stay after the run.
  QDir().mkpath(out);
  for (bool dari : {false, true}) {
    for (PaperSize paper : kAllPaperSizes) {
      QFile file(out + "/" + (dari ? "fa-" : "en-") + QString::fromStdString(std::string(paperSizeName(paper))) + ".pdf");
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(buildInvoicePdf(printout(dari, 3), paper));
    }
  }
}

}  // namespace
}  // namespace quenvar
