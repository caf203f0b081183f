// The bench book as a plain-text journal for ledger-cli, and a runner for ledger-cli itself, so
// that our reads can be timed side by side with a well-known command-line tool on the same books.
//
// The journal has one entry per transaction (date, "(number)" and description) with its journal
// lines as postings in the business's base currency, amounts written exactly from the minor units
// (four decimals, no floating point). Accounts are named after the chart, "<Type>:<code> <name>"
// ("Assets:1300 Accounts receivable"); a line that names a party gets a sub-account of its party,
// "Assets:1300 Accounts receivable:Customer CUS-000001" or "Liabilities:2100 Accounts payable:
// Supplier SUP-000007". A debit is a positive amount, a credit a negative one.
#pragma once

#include "ledger/local/minor.h"
#include "platform/sql.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quenvar::bench {

// Minor units (ten-thousandths) as an exact decimal text: -12345 -> "-1.2345".
inline std::string minorText(std::int64_t minor) {
  return Minor::toDecimal(minor).toStringMinPlaces(Minor::scalePlaces);
}

// An exact decimal text with at most four decimals as minor units; none for anything else.
inline std::optional<std::int64_t> minorOf(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t whole = 0, fraction = 0;
  int decimals = -1;
  for (char c : text) {
    if (c == ',') continue;  // a thousands separator
    if (c == '.') {
      if (decimals >= 0) return std::nullopt;
      decimals = 0;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    if (decimals >= 0) {
      if (++decimals > 4) return std::nullopt;
      fraction = fraction * 10 + (c - '0');
    } else {
      whole = whole * 10 + (c - '0');
    }
  }
  for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d) fraction *= 10;
  const std::int64_t value = whole * 10000 + fraction;
  return negative ? -value : value;
}

// A name as a journal may carry it in an account: no ":" (it separates levels), no tab, no two
// spaces in a row (either ends the account name), no leading or trailing space.
inline std::string journalName(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ':') c = '-';
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A payee text on one line.
inline std::string journalText(std::string_view text) {
  std::string out;
  for (char c : text) out.push_back(c == '\n' || c == '\r' || c == '\t' ? ' ' : c);
  return out;
}

inline std::string journalTypeName(std::string_view accountType) {
  if (accountType == "Asset") return "Assets";
  if (accountType == "Liability") return "Liabilities";
  if (accountType == "Expense") return "Expenses";
  return journalName(accountType);  // "Equity", "Income"
}

// The chart account and the party sub-account of each posting, by account id and party id.
struct JournalNames {
  std::unordered_map<std::string, std::string> accounts;       // id -> "Assets:1300 Accounts ..."
  std::unordered_map<std::string, std::string> codeOfAccount;  // journal account -> "1300"
  std::unordered_map<std::string, std::string> parties;        // id -> "Customer CUS-000001"
  std::string currency;                                        // the base currency code
};

inline JournalNames journalNames(Sql& sql, const std::string& businessId) {
  JournalNames names;
  names.currency = sql.selectSingle("SELECT base_currency_code FROM ledger_businesses WHERE id = ?",
                                    {businessId})
                       .text("base_currency_code");
  sql.forEach("SELECT id, code, name, type FROM ledger_accounts WHERE business_id = ?",
              {businessId}, [&names](const SqlRow& row) {
                const std::string name = journalTypeName(row.text("type")) + ":" +
                                         journalName(row.text("code") + " " + row.text("name"));
                names.accounts[row.text("id")] = name;
                names.codeOfAccount[name] = row.text("code");
              });
  sql.forEach("SELECT id, kind, code FROM ledger_parties WHERE business_id = ?", {businessId},
              [&names](const SqlRow& row) {
                names.parties[row.text("id")] =
                    journalName(row.text("kind") + " " + row.text("code"));
              });
  return names;
}

// The journal account of a party: its sub-account under the control account it is booked on.
inline std::string partyJournalAccount(const JournalNames& names, const std::string& accountId,
                                       const std::string& partyId) {
  return names.accounts.at(accountId) + ":" + names.parties.at(partyId);
}

// Writes every transaction of the business to `path` (through a temporary file that is renamed
// when complete). Returns the number of entries.
inline std::int64_t writeJournal(Sql& sql, const std::string& businessId, const std::string& path) {
  const JournalNames names = journalNames(sql, businessId);
  const std::string partial = path + ".partial";
  std::int64_t entries = 0;
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + partial);
    out << "; Written by bench_ledger_reader: every transaction of one business, base currency "
        << names.currency << ".\n";
    std::string current;
    sql.forEach(
        "SELECT t.id AS tid, t.date, t.number, t.description, t.type, l.account_id, "
        "l.debit_minor, l.credit_minor, l.customer_id, l.supplier_id FROM ledger_transactions t "
        "JOIN ledger_lines l ON l.transaction_id = t.id WHERE t.business_id = ? "
        "ORDER BY t.date, t.created_at, t.id, l.line_number",
        {businessId}, [&](const SqlRow& row) {
          const std::string id = row.text("tid");
          if (id != current) {
            current = id;
            ++entries;
            out << '\n' << row.text("date");
            if (auto number = row.optionalText("number"))
              out << " (" << journalText(*number) << ')';
            const auto description = row.optionalText("description");
            out << ' ' << journalText(description ? *description : row.text("type")) << '\n';
          }
          const std::string account = row.text("account_id");
          std::string name = names.accounts.at(account);
          if (auto customer = row.optionalText("customer_id")) {
            name = partyJournalAccount(names, account, *customer);
          } else if (auto supplier = row.optionalText("supplier_id")) {
            name = partyJournalAccount(names, account, *supplier);
          }
          out << "    " << name << "    "
              << minorText(row.integer("debit_minor") - row.integer("credit_minor")) << ' '
              << names.currency << '\n';
        });
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + partial);
  }
  std::filesystem::rename(partial, path);
  return entries;
}

// One run of ledger-cli: its standard output, exit code and wall time.
struct LedgerRun {
  bool started = false;
  int exitCode = -1;
  std::string output;
  std::string errors;
  double milliseconds = 0;
};

// The ledger-cli program on the PATH, or an empty text.
inline QString ledgerProgram() { return QStandardPaths::findExecutable("ledger"); }

// Runs ledger-cli with exactly these arguments (no shell), ignoring any ~/.ledgerrc and the
// LEDGER_* environment ("--args-only").
inline LedgerRun runLedger(const QString& program, QStringList arguments) {
  arguments.prepend("--args-only");
  LedgerRun run;
  QProcess process;
  const auto started = std::chrono::steady_clock::now();
  process.start(program, arguments, QIODevice::ReadOnly);
  if (!process.waitForStarted()) return run;
  run.started = true;
  process.closeWriteChannel();
  process.waitForFinished(-1);
  run.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.output = process.readAllStandardOutput().toStdString();
  run.errors = process.readAllStandardError().toStdString();
  return run;
}

// Calls `each` with every line of `output` that is not empty.
template <typename Each>
void forEachLine(const std::string& output, Each each) {
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string_view line(output.data() + start, end - start);
    start = end + 1;
    if (!line.empty()) each(line);
  }
}

// "1234.5000 AFN|Assets:1101 Cash" lines of a flat balance report, summed by chart code. A flat
// report lists a chart account only when it has postings of its own, and then with the total of
// its party sub-accounts included; otherwise only the sub-accounts appear. So a code's balance is
// its chart account's line when there is one, else the sum of its sub-accounts' lines. Lines that
// do not parse are counted in `unreadable`.
struct LedgerBalances {
  std::map<std::string, std::int64_t> byCode;
  int unreadable = 0;
};

inline LedgerBalances parseFlatBalance(const std::string& output, const JournalNames& names) {
  LedgerBalances balances;
  std::map<std::string, std::int64_t> own, children;
  forEachLine(output, [&](std::string_view line) {
    const std::size_t bar = line.find('|');
    const std::size_t space = line.find(' ');
    if (bar == std::string_view::npos || space == std::string_view::npos || space > bar) {
      ++balances.unreadable;
      return;
    }
    const auto amount = minorOf(line.substr(0, space));
    std::string_view account = line.substr(bar + 1);
    // The chart account is the first two levels of the journal account.
    const std::size_t first = account.find(':');
    const std::size_t second =
        first == std::string_view::npos ? first : account.find(':', first + 1);
    const bool party = second != std::string_view::npos;
    if (party) account = account.substr(0, second);
    const auto code = names.codeOfAccount.find(std::string(account));
    if (!amount || code == names.codeOfAccount.end()) {
      ++balances.unreadable;
      return;
    }
    (party ? children : own)[code->second] += *amount;
  });
  balances.byCode = children;
  for (const auto& [code, amount] : own) balances.byCode[code] = amount;
  return balances;
}

// The running totals of a register printed with "%(scrub(display_total))\n", one per posting;
// none for a line that does not parse.
inline std::vector<std::optional<std::int64_t>> registerTotals(const std::string& output) {
  std::vector<std::optional<std::int64_t>> totals;
  forEachLine(output, [&](std::string_view line) {
    totals.push_back(minorOf(line.substr(0, line.find(' '))));
  });
  return totals;
}

}  // namespace quenvar::bench
