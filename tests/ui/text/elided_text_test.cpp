// A text cut to a width ends with the ellipsis character in every interface language, also where
// the language's first font family has none (Noto Sans Arabic), and never runs past the width.
#include "support/test_paths.h"
#include "ui/text/elided_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/quenvar_theme.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace quenvar {
namespace {

constexpr QChar kEllipsis(0x2026);

TEST(ElidedText, CutsWithTheEllipsisInEveryLanguageAndStaysInsideTheWidth) {
  ASSERT_TRUE(loadBundledFonts(testing::sourceDir() + QStringLiteral("/assets")));
  struct Case {
    AppLanguage language;
    QString text;
  };
  const Case cases[] = {
      {AppLanguage::dari, QString::fromUtf8("شرکت تجارتی و خدمات ترانسپورتی برادران عزیزی")},
      {AppLanguage::pashto, QString::fromUtf8("د ننګرهار ښکلي سوداګریز شرکت او د هغه همکاران")},
      {AppLanguage::english, QStringLiteral("Global Traders Limited and their partners")},
      // A code inside a right-to-left line.
      {AppLanguage::dari, QString::fromUtf8("مشتری CUS-000004 · +93777300400 · کابل")},
  };
  for (const Case& c : cases) {
    const QFontMetrics metrics(buildTheme(c.language, Brightness::light).font);
    const int whole = metrics.horizontalAdvance(c.text);
    SCOPED_TRACE(c.text.toStdString());
    // Whole where it fits.
    EXPECT_EQ(elidedText(metrics, c.text, whole + 1), c.text);
    for (const int width : {whole * 2 / 3, whole / 3, 60}) {
      const QString shown = elidedText(metrics, c.text, width);
      SCOPED_TRACE(width);
      EXPECT_TRUE(shown.endsWith(kEllipsis)) << shown.toStdString();
      EXPECT_FALSE(shown.contains(QStringLiteral("..."))) << shown.toStdString();
      EXPECT_LE(metrics.horizontalAdvance(shown), width);
      // The part kept is the text's start (a letter cut inside its word keeps its joining
      // form through a zero-width joiner before the ellipsis).
      QString kept = shown.chopped(1);
      if (kept.endsWith(QChar(0x200d))) kept.chop(1);
      EXPECT_TRUE(c.text.startsWith(kept)) << shown.toStdString();
    }
  }
}

// What makes the case above a test at all: Qt's own cut writes three full stops with the Dari
// interface's font.
TEST(ElidedText, QtsOwnCutOfADariTextEndsInFullStops) {
  ASSERT_TRUE(loadBundledFonts(testing::sourceDir() + QStringLiteral("/assets")));
  const QFontMetrics metrics(buildTheme(AppLanguage::dari, Brightness::light).font);
  const QString text = QString::fromUtf8("شرکت تجارتی و خدمات ترانسپورتی برادران عزیزی");
  EXPECT_TRUE(metrics.elidedText(text, Qt::ElideRight, metrics.horizontalAdvance(text) / 2)
                  .endsWith(QStringLiteral("...")));
}

}  // namespace
}  // namespace quenvar
