/*
 * Feeds raw bytes to the readers of dates, JSON, Kelvo rows and backups, and checks what they
 * accept. Each target catches the errors its reader may refuse with and returns normally; a broken
 * property leaves as FuzzFinding through expect, and other exceptions pass through to the driver.
 * Drivers reach the targets by name through findTarget, which searches one table built on first
 * use. The date target also swaps the process's local offset while it runs, so it must not run
 * beside other code that depends on local time.
 */
#include "fuzz_targets.h"

#include "backup/backup_crypto.h"
#include "backup/backup_errors.h"
#include "backup/backup_files_io.h"
#include "backup/kelvo_import.h"
#include "platform/date_time.h"
#include "platform/json_read.h"
#include "platform/sql.h"

#include <nlohmann/json.hpp>

#include <QByteArray>

#include <chrono>
#include <vector>

namespace quenvar::fuzz {

namespace {

void expect(bool holds, const std::string& what) {
  if (!holds) throw FuzzFinding(what);
}

// Zones a device may be in, as fixed offsets.
struct FixedZone {
  // The function ignores the time it is asked about, so the zone has no clock changes.
  explicit FixedZone(std::int64_t seconds) {
    DateTime::setLocalOffsetFunction([seconds](std::int64_t) { return seconds; });
  }
  // Installs an empty function, not the one that was there before, so two of these must not be
  // nested: the end of the inner one would also end the outer zone.
  ~FixedZone() { DateTime::setLocalOffsetFunction({}); }
  FixedZone(const FixedZone&) = delete;
  FixedZone& operator=(const FixedZone&) = delete;
};

void dateTime(std::string_view input) {
  try {
    const DateTime stored = DateTime::fromSqlText(input);
    expect(DateTime::fromSqlText(stored.toUtc().toSqlText()) == stored.toUtc(),
           "stored text does not write back as the same instant");
  } catch (const DateTimeFormatError&) {
  }
  DateTime outside;
  try {
    outside = DateTime::parseIso(input);
  } catch (const DateTimeFormatError&) {
    return;
  }
  expect(outside.isWritable(), "an outside time past the writable range was accepted");
  // Offsets are in seconds: 16,200 is 4 hours 30 minutes, and -86,340 is one minute short of a
  // whole day behind UTC.
  for (const std::int64_t zone : {0LL, 16'200LL, -43'200LL, 50'400LL, -86'340LL}) {
    const FixedZone fixed(zone);
    for (const DateTime& value : {outside.toUtc(), outside.toLocal()}) {
      const std::string text = value.toSqlText();
      // In "2024-05-01" index 4 is the first dash; a year of 10000 would have a digit there. The
      // size test comes first to keep the index in range.
      expect(text.size() > 4 && text[4] == '-', "not a four-digit year: " + text);
      // These reads stand outside the try blocks, so a refusal of text the program wrote itself is
      // a finding too.
      expect(DateTime::fromSqlText(text) == value, "does not read back: " + text);
      expect(DateTime::parseIso(text) == value, "is refused as input once written: " + text);
    }
  }
}

void jsonDocument(std::string_view input) {
  json::Json document;
  try {
    document = json::parse(input);
  } catch (const json::JsonReadError&) {
    return;
  }
  // Within the depth bound the library's recursive copy and comparison are safe.
  const json::Json copy = document;
  expect(copy == document, "a copy differs from the document");
  // Every number keeps its digits: its text reads back as the same number text.
  std::vector<const json::Json*> open{&document};
  // Walks the document with its own stack instead of recursion. The pointers lead into document,
  // which must stay unchanged until the stack is empty.
  while (!open.empty()) {
    const json::Json* value = open.back();
    open.pop_back();
    if (value->is_structured()) {
      for (const json::Json& member : *value) open.push_back(&member);
      continue;
    }
    if (value->is_number() || json::isExactNumber(*value)) {
      const auto text = json::numberText(*value);
      // Must come before the next check, which dereferences text.
      expect(text.has_value(), "a number without its text");
      expect(json::numberText(json::parse(*text)) == text, "a number text that changes: " + *text);
    }
  }
}

void kelvoDate(std::string_view input) {
  const std::string text(input);
  const auto date = parseKelvoDate(text);
  if (!date) return;
  expect(date->ok(), "not a calendar date");
  // The two added blanks count towards the length limit, so a text that would pass it is left out;
  // its refusal would say nothing about blanks.
  if (text.size() + 2 <= kMaxKelvoDateBytes) {
    expect(parseKelvoDate("  " + text) == date, "blanks before the date change it");
  }
}

// The bytes cut at each zero byte into the fields of the rows, in turn.
void kelvoFields(std::string_view input) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // The end of input closes the last field, and start then lies past the size, which ends the
  // loop. "7", zero, "Ann" gives two fields, and the resize below fills the other ten with empty
  // ones. Bytes after the twelfth field are ignored.
  while (start <= input.size() && fields.size() < 12) {
    std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    fields.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  fields.resize(12);
  const auto value = [](const std::string& field) -> SqlValue {
    if (field.empty()) return SqlValue();
    // A field that is a whole number is stored as one, as Kelvo's integer columns hold it.
    if (field.find_first_not_of("0123456789-") == std::string::npos && field.size() < 18 &&
        field != "-") {
      // Fewer than 18 characters always fit in 64 bits, so what stoll can refuse here is a form
      // such as "--5", which then goes on as text.
      try {
        return SqlValue(static_cast<std::int64_t>(std::stoll(field)));
      } catch (const std::exception&) {
      }
    }
    return SqlValue(field);
  };
  KelvoRow customer{{"customer_id", value(fields[0])},
                    {"name", value(fields[1])},
                    {"phone", value(fields[2])},
                    {"currency", value(fields[3])}};
  // Shares fields[0] with the customer row, so the entry always points at that customer whatever
  // the bytes are.
  KelvoRow entry{{"transaction_id", value(fields[4])}, {"customer_id", value(fields[0])},
                 {"type", value(fields[5])},           {"amount", value(fields[6])},
                 {"created", value(fields[7])},        {"details", value(fields[8])}};
  KelvoRow income{{"income_id", value(fields[9])},
                  {"amount", value(fields[10])},
                  {"created", value(fields[7])},
                  {"catagory", value(fields[11])}};
  // FuzzFinding and std::invalid_argument both derive from std::logic_error, but neither from the
  // other, so the catch below lets a failed expect through.
  try {
    const KelvoFile file = KelvoFile::fromTables({customer}, {entry}, {income}, {income});
    for (const KelvoEntry& e : file.entries) {
      // 12.50 passes with scale 2; 12.505 or 0 would be a finding. A skipped row leaves nothing to
      // check.
      expect(e.amount.sign() > 0 && e.amount.scale() <= 2,
             "an entry amount of " + e.amount.toString());
      expect(e.created.ok(), "an entry date that is no calendar date");
    }
    for (const KelvoCashFlow& flow : file.cashFlows) {
      expect(flow.amount.sign() > 0 && flow.amount.scale() <= 2,
             "a cash flow amount of " + flow.amount.toString());
      expect(!flow.category.empty(), "a cash flow without a category");
    }
  } catch (const std::invalid_argument&) {
  }
}

void backup(std::string_view input) {
  const QByteArray bytes(input.data(), static_cast<qsizetype>(input.size()));
  QByteArray plain = bytes;
  if (BackupCrypto::isEncrypted(bytes)) {
    // The header's iteration count decides the time a decryption takes; a large one is only
    // read, not run.
    if (bytes.size() >= 14) {
      // The count is big-endian in bytes 10 to 13: 00 00 07 d0 is 2,000 and still runs, 00 00 07
      // d1 returns. Going through unsigned char stops a byte such as d0 from being sign-extended
      // over the higher ones.
      const auto count = (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[10])) << 24) |
                         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[11])) << 16) |
                         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[12])) << 8) |
                         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[13]));
      if (count > 2000) return;
    }
    try {
      plain = BackupCrypto::decrypt(bytes, "secret");
    } catch (const BackupFormatError&) {
      return;
    } catch (const BackupPasswordException&) {
      return;
    }
  }
  try {
    // The result is dropped, as only the way the call ends matters. Input that is not encrypted
    // arrives here unchanged.
    inspect(plain);
  } catch (const BackupException&) {
  } catch (const BackupFormatError&) {
  }
}

}  // namespace

// The table is never changed after it is built, so pointers into it stay valid and a driver may
// keep one between inputs.
const std::vector<Target>& targets() {
  static const std::vector<Target> all = {
      {"date_time", dateTime},       {"json", jsonDocument}, {"kelvo_date", kelvoDate},
      {"kelvo_fields", kelvoFields}, {"backup", backup},
  };
  return all;
}

const Target* findTarget(std::string_view name) {
  for (const Target& target : targets()) {
    if (name == target.name) return &target;
  }
  return nullptr;
}

}  // namespace quenvar::fuzz
