// The text layer of PDFs Qt writes, read back with poppler's pdftotext: Pashto and Dari letters in
// their joined forms, ligatures and figures come back as the characters that were drawn.
#include "support/test_paths.h"
#include "ui/text/pdf_text_layer.h"
#include "ui/theme/app_fonts.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace quenvar {
namespace {

QFont paperFont(bool bold = false) {
  QFont font;
  font.setFamilies({QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans")});
  font.setPointSizeF(11);
  font.setBold(bold);
  return font;
}

struct Line {
  QString text;
  bool bold = false;
};

// One line a row, right-aligned, on as many pages as `perPage` gives; told to `layer` when given.
QByteArray writePdf(const std::vector<Line>& lines, PdfTextLayer* layer, int perPage = 100) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(72);
  QPainter painter(&writer);
  int row = 0;
  for (const Line& line : lines) {
    if (row == perPage) {
      writer.newPage();
      row = 0;
    }
    const QFont font = paperFont(line.bold);
    painter.setFont(font);
    painter.drawText(QRectF(20, 20 + 24 * row++, 500, 22), Qt::AlignRight | Qt::AlignVCenter,
                     line.text);
    if (layer) layer->add(font, line.text);
  }
  painter.end();
  return bytes;
}

// Blanks, non-joiners and direction marks left out: what is compared is the letters, their marks
// and their order.
QString bare(QString text) {
  static const QRegularExpression marks(
      QStringLiteral("[\\s\\x{200C}\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
  return text.remove(marks);
}

class PdfTextLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
      GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps.sh installs it)";
    }
    ASSERT_TRUE(loadBundledFonts(testing::sourceDir() + QStringLiteral("/assets")));
    ASSERT_TRUE(dir_.isValid());
  }

  // Runs a poppler tool on `pdf` saved to a file, with `args` before the file's path and `after`
  // after it; gives what it printed.
  QByteArray poppler(const QString& tool, const QByteArray& pdf, const QStringList& args,
                     const QStringList& after = {}) {
    QFile file(path_);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(pdf);
    file.close();
    QProcess process;
    process.start(tool, args + QStringList{path_} + after);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
  }

  // The text pdftotext finds in `pdf`, page by page (pages end with a form feed).
  QString extract(const QByteArray& pdf) {
    return QString::fromUtf8(poppler(QStringLiteral("pdftotext"), pdf, {}, {QStringLiteral("-")}));
  }

  // Page 1 as poppler draws it at 60 dots to the inch.
  QImage render(const QByteArray& pdf) {
    poppler(QStringLiteral("pdftoppm"), pdf,
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
             QStringLiteral("-singlefile")},
            {path_});
    return QImage(path_ + QStringLiteral(".png"));
  }

  QTemporaryDir dir_;
  QString path_ = dir_.filePath(QStringLiteral("paper.pdf"));
};

// Every object the cross-reference table names starts where the table says.
void expectSoundCrossReferences(const QByteArray& pdf) {
  const qsizetype start = pdf.lastIndexOf("startxref");
  ASSERT_GT(start, 0);
  const qsizetype xref = pdf.mid(start + 9).trimmed().split('\n').value(0).toLongLong();
  ASSERT_EQ(pdf.mid(xref, 5), QByteArray("xref\n"));
  const QList<QByteArray> rows = pdf.mid(xref, pdf.indexOf("trailer", xref) - xref).split('\n');
  ASSERT_GE(rows.size(), 3);
  const int first = rows[1].split(' ').value(0).toInt();
  int checked = 0;
  for (qsizetype i = 2; i < rows.size(); ++i) {
    const QList<QByteArray> fields = rows[i].split(' ');
    if (fields.size() < 3 || fields[2] != "n") continue;
    const qsizetype offset = fields[0].toLongLong();
    const QByteArray head = QByteArray::number(first + int(i - 2)) + " 0 obj";
    EXPECT_EQ(pdf.mid(offset, head.size()), head) << "object " << (first + i - 2);
    ++checked;
  }
  EXPECT_GT(checked, 5);
}

TEST_F(PdfTextLayerTest, PashtoAndDariLettersReadBackInTheirJoinedForms) {
  // Each letter stands at the start, in the middle and at the end of words, as the script joins
  // it; "لا" is drawn as one glyph (a ligature).
  const std::vector<Line> lines = {
      {QStringLiteral("ننګرهار ټولنه ګډون لړۍ ښار پښتو")},
      {QStringLiteral("ځای غځېدل کې ولاړشئ ګڼه لږ اوږد څلور مڅ")},
      {QStringLiteral("سپړنه ښځۍ پټ ګټه بڼ ږغ ځواب لاس"), true},
      {QStringLiteral("گلدان پنجره چاشت مژگان ژاله گوشت"), false},
      {QStringLiteral("۱۲۳۴۵۶۷۸۹۰ افغانۍ ۲۵٬۰۰۰.۵۰")},
      {QStringLiteral("Office no. INV-000012 Filter")},
      // A non-joiner is drawn as an empty glyph of the blank's: it reads back as a blank or as
      // nothing (left out below), and the blanks stay blanks.
      {QStringLiteral("کتاب\u200Cها می\u200Cخواهم")},
  };
  PdfTextLayer layer;
  const QByteArray written = writePdf(lines, &layer);
  QByteArray pdf = written;
  ASSERT_TRUE(layer.applyTo(pdf));
  expectSoundCrossReferences(pdf);
  const QString extracted = extract(pdf);
  EXPECT_TRUE(extracted.contains(QStringLiteral("ننګرهار ټولنه"))) << "blanks stay blanks";
  const QString text = bare(extracted);
  for (const Line& line : lines) {
    EXPECT_TRUE(text.contains(bare(line.text)))
        << "missing: " << line.text.toStdString() << "\nfound: " << text.toStdString();
  }
  // The page looks as Qt drew it.
  if (!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
    const QImage before = render(written);
    ASSERT_FALSE(before.isNull());
    EXPECT_EQ(render(pdf), before);
  }
}

TEST_F(PdfTextLayerTest, PagesShareTheFontsAndEachReadsBack) {
  std::vector<Line> lines;
  for (int i = 0; i < 9; ++i) {
    lines.push_back({QStringLiteral("د ننګرهار ښار، کرښه ") + QString::number(i)});
  }
  PdfTextLayer layer;
  QByteArray pdf = writePdf(lines, &layer, 4);
  ASSERT_TRUE(layer.applyTo(pdf));
  expectSoundCrossReferences(pdf);
  const QStringList pages = extract(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), 3);
  for (int i = 0; i < 9; ++i) {
    EXPECT_TRUE(bare(pages[i / 4]).contains(bare(lines[std::size_t(i)].text)))
        << "page " << i / 4 << ": " << pages[i / 4].toStdString();
  }
}

TEST_F(PdfTextLayerTest, WhatItCannotReadIsLeftAsItIs) {
  PdfTextLayer layer;
  layer.add(paperFont(), QStringLiteral("ننګرهار"));
  QByteArray pdf = writePdf({{QStringLiteral("ننګرهار")}}, nullptr);
  for (const QByteArray& broken :
       {QByteArray("not a pdf"), QByteArray(), pdf.left(pdf.size() / 2),
        QByteArray(pdf).replace("startxref", "startxraf"),
        pdf + "1 0 obj\n<<>>\nendobj\nxref\n0 1\n0000000000 65535 f \ntrailer\n<< /Prev 9 >>\n"
              "startxref\n" + QByteArray::number(pdf.size() + 20) + "\n%%EOF\n"}) {
    QByteArray copy = broken;
    EXPECT_FALSE(layer.applyTo(copy));
    EXPECT_EQ(copy, broken);
  }
  // Told of no text, or of texts in other fonts only, it changes nothing.
  QByteArray untouched = pdf;
  EXPECT_FALSE(PdfTextLayer().applyTo(untouched));
  PdfTextLayer other;
  QFont serif(QStringLiteral("DejaVu Serif"));
  serif.setPointSize(11);
  other.add(serif, QStringLiteral("Latin only"));
  EXPECT_FALSE(other.applyTo(untouched));
  EXPECT_EQ(untouched, pdf);
}

}  // namespace
}  // namespace quenvar
