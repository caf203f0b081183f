// A party statement of 12,745 lines (the busiest customer of the 1,000,000-transaction book;
// --lines=N for another length) shared as a PDF from the share preview, as the party page does:
// the statement laid out on a worker, the preview dialog shown over it, "Share PDF" pressed, and
// the time until the share channel is handed the file.
//
// Goals and what it prints:
//   every line         pdftotext finds every line's running balance, the first and the last
//                      line's amounts and the closing balance in the PDF's text
//   UI thread          the longest wait between two turns of the event loop from the layout's
//                      start to the file handed on (< 50 ms); a timer of 5 ms ticks throughout
//   memory             the growth of the process's peak resident memory over the whole run,
//                      from before the layout (< 100 MB)
//   time               from the layout's start to the file handed on, wall and CPU (< 5 s on one
//                      core: run it under `taskset -c N`)
//
// No Google Benchmark runs in it: a table of its own, one run per start.
//   taskset -c 1 build/bench/bench/bench_statement_pdf [--lines=12745]
#include "core/business_summary.h"
#include "ledger/ledger_display.h"
#include "ledger/screens/sharing/painted_paper.h"
#include "ledger/screens/sharing/receipts.h"
#include "ledger/screens/sharing/share_preview.h"
#include "localization/texts/ledger_share_texts.h"
#include "platform/async.h"
#include "platform/channels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace {

using namespace quenvar;
using Json = nlohmann::ordered_json;

// A figure of /proc/self/status in kB ("VmHWM", "VmRSS").
long statusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  }
  return -1;
}

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

LedgerData statementOf(int lines) {
  LedgerData data;
  data.currencyCode = "AFN";
  data.openingBalance = Decimal::parse("0");
  long long balance = 0;
  const std::chrono::year_month_day first{std::chrono::year{2021}, std::chrono::month{1},
                                          std::chrono::day{1}};
  for (int i = 0; i < lines; ++i) {
    StatementLine line;
    line.date = std::chrono::sys_days{first} + std::chrono::days{i / 4};
    line.transactionId = "t" + std::to_string(i);
    line.number = "S-" + std::to_string(100000 + i);
    const bool sale = i % 3 != 2;
    line.type = sale ? "Sale" : "CustomerPayment";
    const long long amount = 1000 + (i * 37) % 9000;
    line.debit = Decimal::parse(sale ? std::to_string(amount) : "0");
    line.credit = Decimal::parse(sale ? "0" : std::to_string(amount / 2));
    balance += sale ? amount * 100 : -(amount / 2) * 100;
    line.balance = Decimal::parse(std::to_string(balance / 100));
    line.isReversed = i % 97 == 0;
    data.lines.push_back(line);
  }
  data.closingBalance = data.lines.back().balance;
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  int lines = 12745;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--lines=", 8) == 0) lines = std::atoi(argv[i] + 8);
  }
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  const DisplayOptions options{.language = AppLanguage::english, .latinDigits = true};
  const LedgerData statement = statementOf(lines);
  Party party;
  party.id = "c1";
  party.kind = PartyKind::customer;
  party.code = "C1";
  party.name = "Karim Traders";
  party.currencyCode = "AFN";
  const BusinessSummary business = BusinessSummary::device("b1", "Shop", "AFN");
  const auto today = std::chrono::year_month_day{std::chrono::year{2026}, std::chrono::month{1},
                                                 std::chrono::day{1}};

  auto registry = std::make_shared<ChannelRegistry>();
  std::string sharedPath;
  registry->registerChannel(channels::kShare, [&](const std::string&, const Json& args) {
    sharedPath = args["files"][0]["path"].get<std::string>();
    return Json{{"status", "success"}};
  });
  registry->registerChannel(channels::kPrinting,
                            [](const std::string&, const Json&) { return Json{}; });

  // The UI thread's longest wait between two ticks.
  QElapsedTimer sinceTick;
  qint64 longestWait = 0;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longestWait = std::max(longestWait, sinceTick.restart());
  });

  // Start: the peak memory counted from here.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long rssBefore = statusKb("VmRSS");
  QElapsedTimer wall;
  wall.start();
  const double cpuBefore = cpuSeconds();
  sinceTick.start();
  ticker.start();

  std::shared_ptr<const PaintedPaper> paper;
  QCoro::Task<std::shared_ptr<const PaintedPaper>> laying = layOutStatementPaper(
      options, PaperFonts::of(options.language), business, party, statement, today);
  paper = runToCompletion(std::move(laying));
  const qint64 laidOut = wall.elapsed();
  auto* dialog = new SharePreviewDialog(registry, new StatementContent(paper), "Tolumbra-statement-C1.pdf",
                                        texts::ledgerShare::statement, nullptr,
                                        SharePreviewDialog::Format::pdf);
  dialog->show();
  QCoreApplication::processEvents();
  const qint64 shown = wall.elapsed();
  QCoro::Task<void> sharing = dialog->share();  // as "Share PDF" does
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (sharedPath.empty() || dialog->busy()) {
    if (std::chrono::steady_clock::now() > limit) {
      std::fprintf(stderr, "the PDF was not handed on within 5 minutes\n");
      return 2;
    }
    // Sleeps until the next event (the ticker's, at the latest): processEvents with a time limit
    // returns at once when nothing is pending, and a loop around it would spin, taking the one
    // core from the worker that writes the PDF.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  const qint64 written = wall.elapsed();
  const double cpu = cpuSeconds() - cpuBefore;
  ticker.stop();
  const long peakGrowth = statusKb("VmHWM") - rssBefore;

  // Every line in the text layer.
  QProcess process;
  process.start(QStringLiteral("pdftotext"), {QString::fromStdString(sharedPath), "-"});
  process.waitForFinished(300000);
  const QString text = QString::fromUtf8(process.readAllStandardOutput());
  int found = 0;
  for (const StatementLine& line : statement.lines) {
    found += text.contains(QString::fromStdString(formatMoney(options, line.balance, "AFN")));
  }
  const auto has = [&](const Decimal& amount, bool isSigned) {
    return text.contains(QString::fromStdString(formatMoney(options, amount, "AFN", isSigned)));
  };
  const StatementLine& firstLine = statement.lines.front();
  const StatementLine& lastLine = statement.lines.back();
  const auto movement = [](const StatementLine& l) {
    return l.debit.sign() > 0 ? l.debit : -l.credit;
  };
  const bool ends = has(movement(firstLine), true) && has(movement(lastLine), true) &&
                    has(statement.closingBalance, false);
  const qint64 bytes = QFile(QString::fromStdString(sharedPath)).size();

  std::printf("statement of %d lines, shared as a PDF of %lld bytes\n", lines,
              static_cast<long long>(bytes));
  std::printf("  laid out (worker)              %lld ms\n", static_cast<long long>(laidOut));
  std::printf("  preview shown                  %lld ms\n", static_cast<long long>(shown));
  std::printf("  PDF handed on (< 5 s)          %lld ms wall, %.2f s CPU\n",
              static_cast<long long>(written), cpu);
  std::printf("  longest UI wait (< 50 ms)      %lld ms\n", static_cast<long long>(longestWait));
  std::printf("  peak memory growth (< 100 MB)  %.1f MB\n", peakGrowth / 1024.0);
  std::printf("  lines found by pdftotext       %d of %d; first, last and closing amounts: %s\n",
              found, lines, ends ? "found" : "MISSING");
  delete dialog;
  return found == lines && ends ? 0 : 1;
}
