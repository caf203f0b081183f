// The fuzz targets in the normal test run: every file of the fixed corpus, then a fixed number of
// seeded mutations of it (bytes flipped, cut, repeated, spliced from another file of the corpus,
// or tokens the readers care about put in). A finding fails the test with the input that gave it,
// in hex, to be added to the corpus once it is mended. Longer, coverage-guided runs:
// scripts/fuzz.sh.
#include "fuzz_targets.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <random>

namespace quenvar::fuzz {
namespace {

constexpr int kMutationsPerTarget = 10000;

// QDir::Name fixes the order of the files. The test picks corpus files by index, so a changed
// order would give other mutations from the same seed. A missing folder gives an empty list, which
// the caller turns into a failure.
std::vector<std::string> corpusOf(const char* target) {
  const QDir folder(testing::sourceDir() + "/tests/fuzz/corpus/" + target);
  std::vector<std::string> files;
  for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
    QFile file(folder.filePath(name));
    if (file.open(QIODevice::ReadOnly)) files.push_back(file.readAll().toStdString());
  }
  return files;
}

// Works on its own copy of data and draws every choice from the caller's generator, so each call
// moves the seeded sequence on. The corpus must hold at least one file, since the splice takes a
// remainder by its size.
std::string mutated(std::string data, const std::vector<std::string>& corpus,
                    std::mt19937& random) {
  static const char* const tokens[] = {"-",        "+",
                                       ":",        "T",
                                       "Z",        "9999",
                                       "0000",     "\x00",
                                       " ",        "\t",
                                       "\"",       "[",
                                       "{",        "}",
                                       "]",        "1e400",
                                       ".",        "-00",
                                       "+14:00",   "\u06F1",
                                       "\xd9\xab", "SQLite format 3"};
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits; ++e) {
    // One past the last byte is a valid choice: three bytes give 0 to 3, where 3 means append for
    // the inserts and no change for the cut.
    const std::size_t at = data.empty() ? 0 : random() % (data.size() + 1);
    switch (random() % 6) {
      case 0:
        if (!data.empty()) data[random() % data.size()] ^= static_cast<char>(1 << (random() % 8));
        break;
      case 1:
        if (at < data.size()) data.erase(at, 1 + random() % 16);
        break;
      case 2:
        // substr makes a separate string first, so the insert does not read from the buffer it is
        // changing.
        data.insert(at, data.substr(at, 1 + random() % 32));
        break;
      case 3: {
        const std::string& other = corpus[random() % corpus.size()];
        const std::size_t from = other.empty() ? 0 : random() % other.size();
        data.insert(at, other.substr(from, 1 + random() % 64));
        break;
      }
      case 4: {
        const char* token = tokens[random() % std::size(tokens)];
        // The zero-byte token looks empty to a length count that stops at the terminator, so its
        // length of 1 is given by hand.
        data.insert(at, token, token[0] == '\0' ? 1 : std::char_traits<char>::length(token));
        break;
      }
      default:
        data.insert(at, 1 + random() % 64, static_cast<char>(random() % 256));
        break;
    }
  }
  return data;
}

std::string hex(const std::string& data) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // Reading as unsigned char keeps both digit indexes within 0 to 15; byte 0xd9 gives "d9". Input
  // past 512 bytes is cut and marked with dots.
  for (const unsigned char c : data.substr(0, 512)) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return data.size() > 512 ? out + "..." : out;
}

class FuzzCorpusTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FuzzCorpusTest, EveryInputReadsOrIsRefusedWithTheReadersError) {
  const Target* target = findTarget(GetParam());
  ASSERT_NE(target, nullptr);
  const std::vector<std::string> corpus = corpusOf(GetParam());
  ASSERT_FALSE(corpus.empty()) << "no corpus for " << GetParam();
  std::mt19937 random(20261216);
  int findings = 0;
  // Catching here lets the run go on after a finding. Only the first five are printed, but all
  // that are caught are counted for the final check.
  const auto feed = [&](const std::string& input) {
    try {
      target->run(input);
    } catch (const std::exception& e) {
      if (++findings <= 5)
        ADD_FAILURE() << typeid(e).name() << ": " << e.what() << "\n" << hex(input);
    }
  };
  for (const std::string& input : corpus) feed(input);
  // The backup target gets 1,000 rounds and the others 10,000, as one backup input can cost a key
  // derivation and a scratch database.
  const int rounds =
      std::string_view(GetParam()) == "backup" ? kMutationsPerTarget / 10 : kMutationsPerTarget;
  for (int i = 0; i < rounds; ++i) feed(mutated(corpus[random() % corpus.size()], corpus, random));
  EXPECT_EQ(findings, 0);
}

// Each name serves as corpus folder, as key for findTarget and as test name suffix, so it must
// match in all three and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpusTest,
                         ::testing::Values("date_time", "json", "kelvo_date", "kelvo_fields",
                                           "backup"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace quenvar::fuzz
