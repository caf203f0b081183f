// Fuzz targets of the readers of outside input: the ISO date-time reader, the JSON reader, the
// Kelvo date and field parsers and the backup container (the encrypted envelope and the check
// of a database file before a restore).
//
// Each target takes any bytes and either reads them or refuses them with its reader's own error;
// anything else is a finding: another exception, a crash or a hang (the sanitizers watch), or a
// broken property, which a target raises as FuzzFinding:
//   date_time     an accepted time is written with a four-digit year and reads back as the same
//                 value in UTC and in the zones +04:30, -12:00, +14:00 and -23:59, both as stored
//                 text and as outside input; stored text that reads writes back the same instant;
//   json          an accepted document is written out and read again as the same document;
//   kelvo_date    a date that reads is a valid calendar date, and blanks before it change nothing;
//   kelvo_fields  the bytes, cut into the columns of a Transactions, an Income and a Customer
//                 row, give entries with amounts above zero of at most two decimal places, or a
//                 skipped row, or the reader's std::invalid_argument;
//   backup        BackupCrypto::decrypt and inspect give a backup or BackupException,
//                 BackupFormatError, BackupPasswordException.
//
// Two drivers run them: tests/fuzz/fuzz_corpus_test.cpp (every build of the tests: the fixed
// corpus under tests/fuzz/corpus/<target>/ and a fixed number of seeded mutations of it) and
// libFuzzer (scripts/fuzz.sh: clang, coverage-guided, for as long as one likes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar::fuzz {

class FuzzFinding : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

struct Target {
  const char* name;
  void (*run)(std::string_view input);
};

// Every target, in a fixed order.
const std::vector<Target>& targets();
// The target of that name; null when there is none.
const Target* findTarget(std::string_view name);

}  // namespace quenvar::fuzz
