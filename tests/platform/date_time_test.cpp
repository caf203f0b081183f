/*
 * Checks how a date and time is written and read as text, which instant each form stands for, and
 * which range is accepted. The local offset comes from a function set on the DateTime class
 * itself, so it is state that these tests share: a test that sets it must put the empty function
 * back before the next one runs. Two readers are compared: parseIso holds to the range from
 * earliest() to latest(), while fromSqlText also reads stored times beyond it.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <string>

using namespace quenvar;

namespace {

// Kabul: a fixed offset of +04:30 and no daylight saving.
struct KabulTime {
  KabulTime() {
    DateTime::setLocalOffsetFunction([](std::int64_t) { return std::int64_t{4 * 3600 + 1800}; });
  }
  // Runs on any way out of the test, an exception included, so the Kabul offset cannot leak into
  // later tests.
  ~KabulTime() { DateTime::setLocalOffsetFunction({}); }
};

TEST(DateTime, UtcTextHasMillisecondsOrMicrosecondsAndZ) {
  DateTime at = DateTime::utcFromParts(2025, 1, 2, 3, 4, 5, 678000);
  EXPECT_EQ(at.toSqlText(), "2025-01-02T03:04:05.678Z");
  EXPECT_EQ(at.toString(), "2025-01-02 03:04:05.678Z");
  // 678000 microseconds are whole milliseconds and take three digits; 678123 are not, so six
  // digits are needed to read the same value back.
  DateTime micro = DateTime::utcFromParts(2025, 1, 2, 3, 4, 5, 678123);
  EXPECT_EQ(micro.toSqlText(), "2025-01-02T03:04:05.678123Z");
  EXPECT_EQ(micro.toString(), "2025-01-02 03:04:05.678123Z");
  EXPECT_EQ(DateTime::fromSqlText(micro.toSqlText()), micro);
}

TEST(DateTime, LocalTextCarriesTheOffsetAndReadsBackAsLocal) {
  KabulTime kabul;
  DateTime utc = DateTime::utcFromParts(2025, 1, 2, 4, 4, 5, 678000);
  DateTime local = utc.toLocal();
  // 04:04:05 UTC plus 04:30 is 08:34:05 local. The stored text carries the offset because the
  // instant could not be recovered without it; toString leaves it out.
  EXPECT_EQ(local.toSqlText(), "2025-01-02T08:34:05.678 +04:30");
  EXPECT_EQ(local.toString(), "2025-01-02 08:34:05.678");
  DateTime back = DateTime::fromSqlText(local.toSqlText());
  EXPECT_FALSE(back.isUtc());
  EXPECT_EQ(back, local);
  EXPECT_NE(back, utc);  // the same instant, but local and UTC values differ
  EXPECT_EQ(back.microsecondsSinceEpoch(), utc.microsecondsSinceEpoch());
}

TEST(DateTime, AnOffsetThatIsNotWholeMinutesIsRefused) {
  // 14430 seconds are 4 hours, 0 minutes and 30 seconds. The written offset has only hours and
  // minutes, so dropping the 30 seconds would store a different instant.
  DateTime::setLocalOffsetFunction([](std::int64_t) { return std::int64_t{4 * 3600 + 30}; });
  EXPECT_THROW(DateTime::utcFromParts(2025, 1, 1).toLocal().toSqlText(), DateTimeFormatError);
  DateTime::setLocalOffsetFunction({});
}

TEST(DateTime, ReadingAcceptsTheStoredForms) {
  struct Case {
    const char* text;
    const char* utc;  // the instant, as UTC text
    bool isUtc;
  };
  // A numeric offset makes the value local, while Z or no zone makes it UTC. The instant is the
  // written time less the offset: 08:34:05.678 +04:30 is 04:04:05.678Z, and 01:04:05.678-02 is
  // 03:04:05.678Z. A seventh fraction digit is cut, not rounded.
  const Case cases[] = {
      {"2025-01-02T03:04:05.678Z", "2025-01-02T03:04:05.678Z", true},
      {"2025-01-02T03:04:05.678", "2025-01-02T03:04:05.678Z", true},  // no zone: UTC
      {"2025-01-02 03:04:05", "2025-01-02T03:04:05.000Z", true},
      {"2025-01-02T03:04", "2025-01-02T03:04:00.000Z", true},
      {"2025-01-02", "2025-01-02T00:00:00.000Z", true},
      {"2025-01-02T03:04:05.1234567Z", "2025-01-02T03:04:05.123456Z", true},
      {"2025-01-02T08:34:05.678 +04:30", "2025-01-02T04:04:05.678Z", false},
      {"2025-01-02T08:34:05.678+0430", "2025-01-02T04:04:05.678Z", false},
      {"2025-01-02T01:04:05.678-02", "2025-01-02T03:04:05.678Z", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DateTime read = DateTime::fromSqlText(c.text);
    EXPECT_EQ(read.isUtc(), c.isUtc);
    EXPECT_EQ(read.toUtc().toSqlText(), c.utc);
  }
}

TEST(DateTime, ReadingRefusesWhatIsNotADateTime) {
  for (const char* text : {"", "yesterday", "2025-13-01", "2025-02-30", "2025-01-02T25:00",
                           "2025-01-02T03:04:05 +4:30", "2025-01-02X03:04", "2025-01-02T03:04Zx",
                           "2025-01-02T03:04:05.", "1735787045"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(DateTime::fromSqlText(text), DateTimeFormatError);
  }
}

// Every zone a device may be in, as a fixed offset for the length of a test.
struct FixedZone {
  explicit FixedZone(std::int64_t seconds) {
    DateTime::setLocalOffsetFunction([seconds](std::int64_t) { return seconds; });
  }
  ~FixedZone() { DateTime::setLocalOffsetFunction({}); }
};

TEST(DateTime, OutsideTimesLieWhereEveryZoneWritesAndReadsThemBack) {
  // The edges of the range, given as the outside world writes them.
  const char* accepted[] = {
      "0000-01-02T00:00:00Z",
      "0000-01-02T04:30:00+04:30",
      "0000-01-01T12:00:00-12:00",
      "9999-12-30T23:59:59.999999Z",
      "9999-12-31T13:59:59.999999+14:00",
      "9999-12-30T11:59:59.999999-12:00",
      "2025-01-02T03:04:05.678 +04:30",
  };
  // The instant decides, not the written day: 0000-01-02T00:00:00+00:01 looks in range but is
  // 23:59 UTC of the day before, one minute too early.
  const char* refused[] = {
      "9999-12-31T23:59:59-01:00", "0000-01-01T00:00:00+01:00",   "9999-12-31t23:59-00",
      "9999-12-31T00:00:00Z",      "0000-01-01T23:59:59.999999Z", "0000-01-02T00:00:00+00:01",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_THROW(DateTime::parseIso(text), DateTimeFormatError);
  }
  EXPECT_EQ(DateTime::parseIso(accepted[0]), DateTime::earliest());
  EXPECT_EQ(DateTime::parseIso(accepted[3]), DateTime::latest());
  // The widest offsets, 23:59 either way, use up nearly the whole spare day: latest() becomes
  // 9999-12-31T23:58:59.999999 and earliest() becomes 0000-01-01T00:01.
  const std::int64_t zones[] = {0,         4 * 3600 + 1800,     -12 * 3600,
                                14 * 3600, 23 * 3600 + 59 * 60, -(23 * 3600 + 59 * 60)};
  for (const std::int64_t zone : zones) {
    FixedZone fixed(zone);
    for (const char* text : accepted) {
      const DateTime at = DateTime::parseIso(text);
      for (const DateTime& value : {at, at.toUtc(), at.toLocal()}) {
        const std::string stored = value.toSqlText();
        SCOPED_TRACE(std::string(text) + " in zone " + std::to_string(zone) + " as " + stored);
        EXPECT_EQ(stored[4], '-');  // a year of four digits
        EXPECT_EQ(DateTime::fromSqlText(stored), value);
        EXPECT_EQ(DateTime::parseIso(stored), value);
      }
    }
  }
}

TEST(DateTime, TimesThatEarlierBuildsStoredPastTheRangeStillRead) {
  // latest() is one microsecond before 9999-12-31T00:00Z. 10000-01-01T00:59:59Z is therefore 24
  // hours, 59 minutes, 59 seconds and one microsecond later, which is 25 hours less 999,999
  // microseconds. The second text is 9999-12-31T23:59:00Z, a day less 59,999,999 microseconds.
  const struct {
    const char* text;
    std::int64_t fromLatest;  // microseconds after latest()
  } cases[] = {
      {"10000-01-01T00:59:59.000Z", 3600LL * 1'000'000 * 25 - 999'999},
      {"10000-01-01T04:29:00.000 +04:30", 86'400'000'000LL - 59'999'999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DateTime::fromSqlText(c.text).microsecondsSinceEpoch(),
              DateTime::latest().microsecondsSinceEpoch() + c.fromLatest);
    EXPECT_THROW(DateTime::parseIso(c.text), DateTimeFormatError);
  }
  const DateTime early = DateTime::fromSqlText("-001-12-31T23:00:00.000Z");
  // 23:00 on the last day of year -1 is one hour before 0000-01-01, and so 25 hours before
  // earliest().
  EXPECT_EQ(early.microsecondsSinceEpoch(),
            DateTime::earliest().microsecondsSinceEpoch() - 3600LL * 1'000'000 * 25);
  EXPECT_EQ(early.toSqlText(), "-001-12-31T23:00:00.000Z");
  // The widest year earlier builds could write; a five-digit year past it is refused, not read as
  // another year.
  EXPECT_EQ(DateTime::fromSqlText("32767-12-31T00:00:00.000Z").toSqlText(),
            "32767-12-31T00:00:00.000Z");
  for (const char* text : {"100000-01-01T00:00:00Z", "-0001-01-01T00:00:00Z", "-01-01-01",
                           "60261-02-02", "32768-01-01T00:00:00Z", "99999-12-31T23:59:59Z"}) {
    EXPECT_THROW(DateTime::fromSqlText(text), DateTimeFormatError) << text;
  }
  // The system clock cannot hold these years; it gets its own ends instead of an overflow.
  EXPECT_EQ(DateTime::latest().timePoint(), std::chrono::system_clock::time_point::max());
  EXPECT_EQ(DateTime::earliest().timePoint(), std::chrono::system_clock::time_point::min());
}

TEST(DateTime, MillisecondsRoundDown) {
  EXPECT_EQ(DateTime::fromSqlText("1970-01-01T00:00:00.001Z").millisecondsSinceEpoch(), 1);
  EXPECT_EQ(DateTime::fromSqlText("1970-01-01T00:00:01.5Z").millisecondsSinceEpoch(), 1500);
  // One microsecond before the epoch lies in millisecond -1. Plain integer division would cut
  // toward zero and give 0, the millisecond after the epoch.
  EXPECT_EQ(DateTime::fromMicrosecondsSinceEpoch(-1).millisecondsSinceEpoch(), -1);
  EXPECT_EQ(DateTime::fromMicrosecondsSinceEpoch(-1).toSqlText(), "1969-12-31T23:59:59.999999Z");
}

}  // namespace
