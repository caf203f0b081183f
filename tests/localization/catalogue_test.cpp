// The catalogue test: every user text of every texts header exists in English, Dari and Pashto,
// the Dari and Pashto texts are written in their own letters, the three carry the same
// placeholders, and no file of src/ defines texts that this test does not see.
#include "all_texts_generated.h"
#include "localization/text.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {
namespace {

// Latin words that may stand in a Dari or Pashto text: names and codes that are written the same
// in every language. Extend it when a text needs another one.
const std::set<std::string, std::less<>> kLatinAllowList = {
    "WhatsApp", "PDF",   "PNG",     "CSV",   "Excel", "PIN", "URL", "HTTP", "HTTPS", "http",
    "https",    "Kelvo", "Windows", "Linux", "AFN",   "USD", "EUR", "SAR",  "ID",    "QR",
    "ISO",      "JPEG"};

// Decodes UTF-8; false when the text is not valid UTF-8.
bool decodeUtf8(std::string_view text, std::u32string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80           ? 0
                : (c >> 5) == 0x6  ? 1
                : (c >> 4) == 0xE  ? 2
                : (c >> 3) == 0x1E ? 3
                                   : -1;
    if (extra < 0 || i + extra >= text.size()) return false;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc >> 6) != 0x2) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return true;
}

bool isArabicLetter(char32_t c) {
  return (c >= 0x0620 && c <= 0x064A) || (c >= 0x066E && c <= 0x06D3) || c == 0x06D5 ||
         (c >= 0x06EE && c <= 0x06EF) || (c >= 0x06FA && c <= 0x06FF) ||
         (c >= 0x0750 && c <= 0x077F);
}

bool isPresentationForm(char32_t c) {
  return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

bool isLatinLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The text without its "{name}" placeholders.
std::string withoutPlaceholders(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') {
      std::size_t close = text.find('}', i);
      if (close != std::string_view::npos) {
        std::string_view inside = text.substr(i + 1, close - i - 1);
        bool isName = !inside.empty() && std::all_of(inside.begin(), inside.end(), [](char c) {
          return isLatinLetter(c) || (c >= '0' && c <= '9') || c == '_';
        });
        if (isName) {
          out += ' ';
          i = close;
          continue;
        }
      }
    }
    out += text[i];
  }
  return out;
}

std::vector<std::string> latinWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (isLatinLetter(c)) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Letters of Pashto alone: ټ ډ ړ ښ ږ ڼ ې ۍ ګ ځ څ.
const std::u32string kPashtoOnly =
    U"\u067C\u0689\u0693\u069A\u0696\u06BC\u06D0\u06CD\u06AB\u0681\u0685";

// The problems of one right-to-left form of a text; empty when it is sound.
std::vector<std::string> problemsOf(std::string_view language, std::string_view form,
                                    bool englishHasLetters) {
  std::vector<std::string> problems;
  std::u32string chars;
  if (!decodeUtf8(form, chars)) return {"is not valid UTF-8"};
  if (chars.empty()) return {"is empty"};
  std::string bare = withoutPlaceholders(form);
  std::u32string bareChars;
  decodeUtf8(bare, bareChars);
  if (englishHasLetters && std::none_of(bareChars.begin(), bareChars.end(), isArabicLetter)) {
    problems.push_back("has no Arabic-script letter");
  }
  // A web address is written the same in every language: its words are not checked.
  static const std::regex webAddress(R"(https?://[^\s]+)");
  const std::string withoutAddresses = std::regex_replace(bare, webAddress, " ");
  for (const std::string& word : latinWords(withoutAddresses)) {
    if (!kLatinAllowList.contains(word)) problems.push_back("has the Latin word \"" + word + "\"");
  }
  if (std::any_of(chars.begin(), chars.end(), isPresentationForm)) {
    problems.push_back("uses Arabic presentation forms instead of letters");
  }
  auto has = [&](char32_t c) { return chars.find(c) != std::u32string::npos; };
  if (has(U'\u0643')) problems.push_back("uses the Arabic kaf \u0643 (write \u06A9)");
  if (language == "Dari") {
    if (has(U'\u064A')) problems.push_back("uses the Arabic yeh \u064A (write \u06CC)");
    for (char32_t c : kPashtoOnly) {
      if (has(c)) {
        problems.push_back(
            "uses a letter of Pashto alone (U+" +
            QString::number(uint(c), 16).toUpper().rightJustified(4, '0').toStdString() + ")");
      }
    }
  } else if (has(U'\u06AF')) {
    problems.push_back("uses the Persian gaf \u06AF (Pashto writes \u06AB)");
  }
  return problems;
}

// The path of a file from its "src/" folder on: "src/localization/texts/core_texts.h".
std::string fromSrc(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.rfind("src/", 0) == 0) return path;
  std::size_t at = path.rfind("/src/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string describe(const RegisteredText& entry) {
  return fromSrc(entry.file) + ": " + entry.name + " (\"" + entry.text->en + "\")";
}

std::vector<std::string> sortedPlaceholders(std::string_view form) {
  std::vector<std::string> names = placeholderNames(form);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

TEST(TextCatalogue, EveryTextIsCompleteInTheThreeLanguages) {
  const std::vector<RegisteredText>& texts = registeredTexts();
  ASSERT_GT(texts.size(), 50u) << "the catalogue's own texts are missing";
  for (const RegisteredText& entry : texts) {
    const Text& text = *entry.text;
    ASSERT_NE(text.en, nullptr) << entry.file << ": " << entry.name;
    ASSERT_NE(text.fa, nullptr) << describe(entry);
    ASSERT_NE(text.ps, nullptr) << describe(entry);
    EXPECT_NE(std::string_view(text.en), "") << describe(entry) << ": English is empty";
    std::string bareEnglish = withoutPlaceholders(text.en);
    bool englishHasLetters = std::any_of(bareEnglish.begin(), bareEnglish.end(), isLatinLetter);
    for (const auto& [language, form] :
         {std::pair<std::string_view, const char*>{"Dari", text.fa}, {"Pashto", text.ps}}) {
      for (const std::string& problem : problemsOf(language, form, englishHasLetters)) {
        ADD_FAILURE() << describe(entry) << ": the " << language << " text \"" << form << "\" "
                      << problem;
      }
    }
    EXPECT_EQ(sortedPlaceholders(text.fa), sortedPlaceholders(text.en))
        << describe(entry) << ": Dari placeholders differ from English";
    EXPECT_EQ(sortedPlaceholders(text.ps), sortedPlaceholders(text.en))
        << describe(entry) << ": Pashto placeholders differ from English";
  }
}

// The words of `form` that look like the product's name but are spelt otherwise. A word is taken
// for the name when its consonants begin as the name's do (t-l-m-b-r: the vowel letters, which
// are what a slip changes, left out), in Latin or Arabic letters.
std::vector<std::string> misspeltNames(std::string_view form) {
  static const std::u32string kLatinName = U"Tolumbra";
  static const std::u32string kArabicName = U"\u062A\u0648\u0644\u0645\u0628\u0631\u0627";
  static const std::u32string kLatinOutline = U"tlmbr";
  static const std::u32string kArabicOutline = U"\u062A\u0644\u0645\u0628\u0631";
  static const std::u32string kLatinVowels = U"aeiouy";
  // alef, waw, yeh (Persian and Arabic), heh, teh marbuta, alef maksura
  static const std::u32string kArabicVowels = U"\u0627\u0648\u06CC\u064A\u0647\u0629\u0649";
  std::u32string chars;
  if (!decodeUtf8(form, chars)) return {};
  std::vector<std::string> wrong;
  auto check = [&](const std::u32string& word, bool latin) {
    if (word.empty()) return;
    std::u32string outline;
    for (char32_t c : word) {
      const char32_t lower = latin ? char32_t(std::tolower(int(c))) : c;
      if ((latin ? kLatinVowels : kArabicVowels).find(lower) == std::u32string::npos) {
        outline.push_back(lower);
      }
    }
    const std::u32string& wanted = latin ? kLatinOutline : kArabicOutline;
    if (outline.rfind(wanted, 0) != 0 || word == (latin ? kLatinName : kArabicName)) return;
    wrong.push_back(QString::fromUcs4(word.data(), qsizetype(word.size())).toStdString());
  };
  std::u32string word;
  bool latin = false;
  for (char32_t c : chars) {
    const bool isLatin = c < 0x80 && isLatinLetter(char(c));
    if ((isLatin || isArabicLetter(c)) && (word.empty() || isLatin == latin)) {
      word.push_back(c);
      latin = isLatin;
      continue;
    }
    check(word, latin);
    word.clear();
    if (isLatin || isArabicLetter(c)) {
      word.push_back(c);
      latin = isLatin;
    }
  }
  check(word, latin);
  return wrong;
}

TEST(TextCatalogue, TheProductNameIsSpeltOneWayInEveryText) {
  // The check itself, on the slips it is there for.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"Reinstall Tolumbra.", {}},
      {"تولمبرا را دوباره نصب کنید", {}},
      {"د تولمبرا سرور", {}},
      {"تولومبرا را نصب کنید", {"تولومبرا"}},
      {"تلمبرا و تولمبره", {"تلمبرا", "تولمبره"}},
      {"Tolumbara, Tolombra and TOLUMBRA", {"Tolumbara", "Tolombra", "TOLUMBRA"}},
      {"tolerance, timber, tumbler", {}},
  };
  for (const auto& [form, expected] : cases) EXPECT_EQ(misspeltNames(form), expected) << form;

  for (const RegisteredText& entry : registeredTexts()) {
    const Text& text = *entry.text;
    for (const auto& [language, form] :
         {std::pair<std::string_view, const char*>{"English", text.en},
          {"Dari", text.fa},
          {"Pashto", text.ps}}) {
      for (const std::string& word : misspeltNames(form)) {
        ADD_FAILURE() << describe(entry) << ": the " << language << " text spells the name \""
                      << word
                      << "\" (write Tolumbra, or \u062A\u0648\u0644\u0645\u0628\u0631\u0627 in "
                      << "Dari and Pashto)";
      }
    }
    if (std::string_view(text.en).find("Tolumbra") != std::string_view::npos) {
      EXPECT_NE(std::string_view(text.fa).find("\u062A\u0648\u0644\u0645\u0628\u0631\u0627"),
                std::string_view::npos)
          << describe(entry) << ": the Dari text leaves the name out";
      EXPECT_NE(std::string_view(text.ps).find("\u062A\u0648\u0644\u0645\u0628\u0631\u0627"),
                std::string_view::npos)
          << describe(entry) << ": the Pashto text leaves the name out";
    }
  }
}

TEST(TextCatalogue, SeesEveryFileThatDefinesTexts) {
  std::set<std::string> registeredFiles;
  for (const RegisteredText& entry : registeredTexts()) registeredFiles.insert(fromSrc(entry.file));

  const QString srcDir = testing::sourceDir() + "/src";
  QDirIterator it(srcDir, {"*.h", "*.cpp", "*.inc"}, QDir::Files, QDirIterator::Subdirectories);
  int filesWithTexts = 0;
  while (it.hasNext()) {
    QString path = it.next();
    std::string relative = "src/" + QDir(srcDir).relativeFilePath(path).toStdString();
    if (relative == "src/localization/text.h") continue;  // defines the macro
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
    if (!file.readAll().contains("QUENVAR_TEXT(")) continue;
    ++filesWithTexts;
    if (registeredFiles.contains(relative)) continue;
    ADD_FAILURE() << relative
                  << " defines texts that the catalogue test does not see: texts belong in a "
                     "header of src/localization/texts/ (see localization/text.h)";
  }
  EXPECT_GE(filesWithTexts, 2);
}

// ---- the glossary ------------------------------------------------------------------------------

// A line of src/localization/glossary.txt: in `language` ("fa" or "ps"), `word` is used and none
// of `refused`. A line with a `scope` ("[delet]") speaks of the texts whose English holds a word
// beginning with it ("Delete", "deleted") only: each of those holds a word beginning with `word`.
struct GlossaryRule {
  std::string language;
  std::string scope;
  std::string word;
  std::vector<std::string> refused;
};

std::string trimmed(std::string text) {
  const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  return text.substr(start);
}

std::vector<GlossaryRule> readGlossary(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  std::vector<GlossaryRule> rules;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const std::string line = trimmed(raw.toStdString());
    if (line.empty() || line.front() == '#') continue;
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    GlossaryRule rule{line.substr(0, space), {}, {}, {}};
    std::string rest = trimmed(line.substr(space + 1));
    if (rest.starts_with('[')) {
      const std::size_t close = rest.find(']');
      if (close == std::string::npos) continue;
      rule.scope = rest.substr(1, close - 1);
      rest = rest.substr(close + 1);
    }
    std::size_t bar = rest.find('|');
    rule.word = trimmed(rest.substr(0, bar));
    while (bar != std::string::npos) {
      rest = rest.substr(bar + 1);
      bar = rest.find('|');
      rule.refused.push_back(trimmed(rest.substr(0, bar)));
    }
    rules.push_back(std::move(rule));
  }
  return rules;
}

bool isWordLetter(char32_t c) { return isArabicLetter(c) || c == 0x200C; }

// Whether `form` holds `word` as a whole word (not inside a longer one: "هم است" is not in
// "هم استفاده").
bool holdsWord(std::string_view form, std::string_view word) {
  std::u32string text, needle;
  if (!decodeUtf8(form, text) || !decodeUtf8(word, needle) || needle.empty()) return false;
  for (std::size_t at = text.find(needle); at != std::u32string::npos;
       at = text.find(needle, at + 1)) {
    const bool startsWord = at == 0 || !isWordLetter(text[at - 1]);
    const std::size_t end = at + needle.size();
    const bool endsWord = end == text.size() || !isWordLetter(text[end]);
    if (startsWord && endsWord) return true;
  }
  return false;
}

// Whether `form` holds a word that begins with `stem` ("ړنګ" in "ړنګ شو" and "ړنګول").
bool holdsWordStartingWith(std::string_view form, std::string_view stem) {
  std::u32string text, needle;
  if (!decodeUtf8(form, text) || !decodeUtf8(stem, needle) || needle.empty()) return false;
  for (std::size_t at = text.find(needle); at != std::u32string::npos;
       at = text.find(needle, at + 1)) {
    if (at == 0 || !isWordLetter(text[at - 1])) return true;
  }
  return false;
}

// Whether the English `text` holds a word beginning with `stem`, in either case.
bool englishHolds(std::string_view text, std::string_view stem) {
  const auto lower = [](std::string_view in) {
    std::string out(in);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
  };
  const std::string haystack = lower(text);
  const std::string needle = lower(stem);
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    if (at == 0 || !std::isalpha(static_cast<unsigned char>(haystack[at - 1]))) return true;
  }
  return false;
}

// The glossary's complaints about one form of a text in `language`, whose English is `english`.
std::vector<std::string> glossaryProblems(const std::vector<GlossaryRule>& rules,
                                          std::string_view language, std::string_view english,
                                          std::string_view form) {
  std::vector<std::string> problems;
  for (const GlossaryRule& rule : rules) {
    if (rule.language != language) continue;
    if (!rule.scope.empty()) {
      if (!englishHolds(english, rule.scope)) continue;
      if (!holdsWordStartingWith(form, rule.word)) {
        problems.push_back("says \"" + rule.scope + "...\" without \"" + rule.word + "\"");
      }
    }
    for (const std::string& refused : rule.refused) {
      if (holdsWord(form, refused)) {
        problems.push_back("uses \"" + refused + "\" where the glossary has \"" + rule.word + "\"");
      }
    }
  }
  return problems;
}

std::vector<GlossaryRule> projectGlossary() {
  return readGlossary(testing::sourceDir() + "/src/localization/glossary.txt");
}

TEST(TextCatalogue, DariAndPashtoTextsFollowTheGlossary) {
  const std::vector<GlossaryRule> rules = projectGlossary();
  ASSERT_FALSE(rules.empty()) << "src/localization/glossary.txt is missing or empty";
  for (const RegisteredText& entry : registeredTexts()) {
    for (const auto& [language, form] :
         {std::pair<std::string_view, const char*>{"fa", entry.text->fa}, {"ps", entry.text->ps}}) {
      for (const std::string& problem : glossaryProblems(rules, language, entry.text->en, form)) {
        ADD_FAILURE() << describe(entry) << ": \"" << form << "\" " << problem;
      }
    }
  }
}

TEST(TextCatalogue, TheGlossaryFindsAWordThatBreaksIt) {
  const std::vector<GlossaryRule> rules = projectGlossary();
  struct Case {
    const char* language;
    const char* english;
    const char* form;
    std::size_t problems;
  };
  const Case cases[] = {
      {"fa", "", "مشاهده تهیه‌کنندگان", 1},
      {"fa", "", "صورت‌حساب تأمین‌کننده", 1},
      {"fa", "", "فروشنده هم است", 1},
      {"fa", "", "از این هم استفاده کنید", 0},  // a longer word that starts the same
      {"fa", "", "پشتیبان‌گیری و بازگردانی", 1},
      {"fa", "", "پشتیبان‌گیری و بازیابی", 0},
      {"ps", "", "عرضه کوونکي ته لګښت", 1},
      {"ps", "", "هم است", 0},  // a Dari rule says nothing of Pashto
      // Deleting, removing and reversing are three acts, each with its word.
      {"ps", "Delete draft", "مسوده ړنګه کړئ", 0},
      {"ps", "Delete draft", "مسوده لرې کړئ", 2},  // neither the word nor another act's
      {"ps", "Entry deleted", "ثبت ړنګ شو", 0},
      {"ps", "Remove line", "کرښه لرې کول", 0},  // removing is not deleting
      {"ps", "Reversed", "بېرته ګرځول شوی", 0},
      {"ps", "Reversed", "ړنګ شوی", 2},
      {"fa", "Reversal", "حذف", 2},
      {"fa", "Reversal", "برگشت", 0},
      // The heads of debit and credit.
      {"ps", "Debit", "پور", 1},
      {"ps", "Debit", "پوروړی", 0},
      {"ps", "Credit", "اعتبار", 1},
      {"ps", "Credit sale", "پور پلور", 0},  // a sale on credit is not the credit side
      {"fa", "Credit", "کردیت", 1},
      // Words left in English and a switch said to be on.
      {"ps", "", "کیرینګ ونه موندل شو", 1},
      {"ps", "App lock is on.", "د اپ قلف چالان شو.", 1},
      {"fa", "App lock is on.", "قفل برنامه روشن شد.", 1},
      {"fa", "Light", "روشن", 0},  // light, not on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    EXPECT_EQ(glossaryProblems(rules, c.language, c.english, c.form).size(), c.problems);
  }
}

}  // namespace
}  // namespace quenvar
