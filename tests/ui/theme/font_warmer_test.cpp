// The font warmer: nothing before it is started, then one font per turn of the event loop that
// waits for events, each key once, going on by itself until every font given is warmed.
#include "ui/theme/app_fonts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace quenvar {
namespace {

QFont font(const QString& family, int pixelSize, QFont::Weight weight = QFont::Normal) {
  QFont f(family);
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  return f;
}

// Runs the event loop until the warmer says it is done (a minute at most).
bool waitUntilWarmed(FontWarmer& warmer) {
  if (warmer.waiting() == 0) return true;
  QEventLoop loop;
  QObject::connect(&warmer, &FontWarmer::warmed, &loop, &QEventLoop::quit);
  QTimer::singleShot(std::chrono::minutes(1), &loop, &QEventLoop::quit);
  loop.exec();
  return warmer.waiting() == 0;
}

TEST(FontWarmer, WarmsAFontPerWaitingTurnOnceStartedAndEachKeyOnce) {
  const QFont sans = font(QStringLiteral("Noto Sans"), 13);
  const QFont semiBold = font(QStringLiteral("Noto Sans"), 13, QFont::DemiBold);
  const QFont arabic = font(QStringLiteral("Noto Sans Arabic"), 17);
  FontWarmer warmer(std::chrono::hours(1));
  int warmedSignals = 0;
  QObject::connect(&warmer, &FontWarmer::warmed, [&] { ++warmedSignals; });
  warmer.add({sans, semiBold, sans});
  EXPECT_EQ(warmer.waiting(), 2) << "a key given twice is warmed once";

  // Turns of the loop before the start leave everything waiting.
  for (int turn = 0; turn < 3; ++turn) {
    QTimer::singleShot(0, [] {});
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  EXPECT_FALSE(warmer.started());
  EXPECT_EQ(warmer.waiting(), 2);

  // Started: the loop, asleep, turns by itself; the first waiting turn warms one font only.
  warmer.start();
  for (int turn = 0; turn < 100 && warmer.waiting() == 2; ++turn) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  EXPECT_EQ(warmer.waiting(), 1);

  // Fonts given meanwhile join the rest, and the rest go on with no other event to wake the loop.
  warmer.add({arabic, semiBold});
  EXPECT_EQ(warmer.waiting(), 2);
  ASSERT_TRUE(waitUntilWarmed(warmer));
  EXPECT_EQ(warmedSignals, 1);

  // A font warmed before is not taken again.
  warmer.add({sans, arabic});
  EXPECT_EQ(warmer.waiting(), 0);
}

TEST(FontWarmer, StartsByItselfWhenNothingStartsIt) {
  FontWarmer warmer(std::chrono::milliseconds(1));
  warmer.add({font(QStringLiteral("Noto Sans"), 21, QFont::Bold)});
  EXPECT_FALSE(warmer.started());
  ASSERT_TRUE(waitUntilWarmed(warmer));
  EXPECT_TRUE(warmer.started());
}

}  // namespace
}  // namespace quenvar
