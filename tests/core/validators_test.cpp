/*
 * Pins the form-field rules and the phone-number rewriting of Validators with tables of inputs and
 * results. A field rule returns no message for accepted text and otherwise a message in the
 * language its object was built with; the tables use the English wording, and one driver runs
 * whichever rule it is handed. The phone functions are static and return the number itself,
 * differing in what they do with text they cannot read. The last test compares the messages across
 * the three languages.
 */
#include "core/validators.h"

#include <gtest/gtest.h>

#include <set>

namespace quenvar {
namespace {

using Message = Validators::Message;

// The wordings are written out here instead of being taken from Validators, so an accidental
// change of a text fails the tests.
constexpr const char* kRequired = "This field is required";
constexpr const char* kUserName = "Username may contain only English letters, digits and . _ -";
constexpr const char* kLength = "Password must be at least 10 characters";
constexpr const char* kComposition =
    "Password must contain upper-case and lower-case letters and a digit";
constexpr const char* kEmail = "Enter a valid email address";
constexpr const char* kMobileRequired = "A mobile number is required";
constexpr const char* kMobileInvalid = "Enter a valid mobile number (7–15 digits)";

// Absent text stands for a field that was never filled in, as distinct from ""; an absent
// expectation means the rule accepts the text.
struct FieldCase {
  std::optional<std::string> text;
  std::optional<std::string> expected;
};

// Takes the rule as a pointer to a const member function, so one loop serves every rule of this
// signature.
void expectField(Message (Validators::*rule)(Validators::Text) const,
                 const std::vector<FieldCase>& cases) {
  const Validators english(AppLanguage::english);
  for (const auto& c : cases) {
    // The view points into the case's own string, which outlives the call; an absent text is
    // passed on as nullopt.
    const Validators::Text text =
        c.text ? Validators::Text(std::string_view(*c.text)) : std::nullopt;
    EXPECT_EQ((english.*rule)(text), c.expected) << (c.text ? "\"" + *c.text + "\"" : "absent");
  }
}

TEST(ValidatorsTest, RequiredTreatsBlankAsEmpty) {
  expectField(&Validators::required, {
                                         {std::nullopt, kRequired},
                                         {"", kRequired},
                                         {"   ", kRequired},
                                         {"\t\n ", kRequired},
                                         {"a", std::nullopt},
                                         {"  a  ", std::nullopt},
                                     });
}

TEST(ValidatorsTest, UserNameAllowsThreeToSixtyFourPlainCharacters) {
  // Blank is tested before the pattern, so "  " gives the required message. Outer spaces are
  // trimmed before counting: "  abc  " passes as three characters, while the inner space of "ab c"
  // is refused. Both ends of the range are covered: 3 and 64 pass, 2 and 65 fail.
  expectField(&Validators::userName, {
                                         {std::nullopt, kRequired},
                                         {"  ", kRequired},
                                         {"abc", std::nullopt},
                                         {"A.b_c-9", std::nullopt},
                                         {std::string(64, 'x'), std::nullopt},
                                         {"  abc  ", std::nullopt},
                                         {"ab", kUserName},
                                         {std::string(65, 'x'), kUserName},
                                         {"ab c", kUserName},
                                         {"علیرضا", kUserName},
                                         {"abc@", kUserName},
                                     });
}

TEST(ValidatorsTest, NewPasswordChecksPresenceLengthThenComposition) {
  // The first rule broken decides the message: three spaces are present but too short, ten spaces
  // are long enough but lack letters and a digit. "Abcdefg12" has nine characters, one too few.
  // With the emoji, 3 + 4 × 2 = 11 units pass and 3 + 3 × 2 = 9 do not; counting code points would
  // give 7 and 6 and refuse both.
  expectField(&Validators::newPassword,
              {
                  {std::nullopt, kRequired},
                  {"", kRequired},
                  {"   ", kLength},  // not trimmed: spaces count as characters
                  {std::string(10, ' '), kComposition},
                  {"Abcdefgh12", std::nullopt},
                  {" Abcdefg1 ", std::nullopt},
                  {"Abcdefg12", kLength},
                  {"abcdefgh12", kComposition},
                  {"ABCDEFGH12", kComposition},
                  {"Abcdefghij", kComposition},
                  {"Abcdefghi\u06F1", kComposition},  // a Persian digit is not a digit here
                  {"ÄbcdéfghiJ1", std::nullopt},
                  // Length counts UTF-16 code units: each emoji is two.
                  {"Aa1\U0001F600\U0001F600\U0001F600\U0001F600", std::nullopt},
                  {"Aa1\U0001F600\U0001F600\U0001F600", kLength},
              });
}

TEST(ValidatorsTest, OptionalEmailAcceptsBlankOrAPlainAddress) {
  // Blank is a valid answer here, unlike in the other field rules. Otherwise the trimmed text
  // needs exactly one @ with something before it, and a dot with something after it in the domain:
  // "a@b" and "a@b." both fail.
  expectField(&Validators::optionalEmail, {
                                              {std::nullopt, std::nullopt},
                                              {"", std::nullopt},
                                              {"   ", std::nullopt},
                                              {"a@b.c", std::nullopt},
                                              {" owner@shop.example.af ", std::nullopt},
                                              {"a@b", kEmail},
                                              {"a b@c.d", kEmail},
                                              {"a@b@c.d", kEmail},
                                              {"a@@b.c", kEmail},
                                              {"@b.c", kEmail},
                                              {"a@b.", kEmail},
                                          });
}

TEST(ValidatorsTest, MobileNeedsANumberThatNormalises) {
  // Blank has a message of its own, not the general required one. Other text is valid exactly when
  // it can be normalised: "123456" is one digit short of seven.
  expectField(&Validators::mobile, {
                                       {std::nullopt, kMobileRequired},
                                       {"  ", kMobileRequired},
                                       {"123456", kMobileInvalid},
                                       {"phone", kMobileInvalid},
                                       {"0700 123 456", std::nullopt},
                                       {"+1 202 555 0100", std::nullopt},
                                   });
}

TEST(ValidatorsTest, NormalizeMobile) {
  struct Case {
    std::string input;
    std::optional<std::string> expected;
  } cases[] = {
      {"0700 123 456", "+93700123456"},
      {"\u06F0\u06F7\u06F0\u06F0\u06F1\u06F2\u06F3\u06F4\u06F5\u06F6", "+93700123456"},
      {"\u0660\u0667\u0660\u0660\u0661\u0662\u0663\u0664\u0665\u0666", "+93700123456"},
      {"0501234567", "+966501234567"},
      {"+93 (700) 123-456", "+93700123456"},
      {"  0700.123.456  ", "+93700123456"},
      {"0612345678", "0612345678"},
      {"0093700123456", "0093700123456"},
      {"7123456", "+937123456"},
      {"+12025550100", "+12025550100"},
      {"123456789012345", "123456789012345"},
      {"1234567890123456", std::nullopt},
      {"0511111111111111", std::nullopt},  // +966 and 15 digits: 18 in all
      {"123456", std::nullopt},
      {"93+700", std::nullopt},
      {"++93700123456", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
      {"5", std::nullopt},  // +9665: four digits
      {"0700\t123456", std::nullopt},
      {"0700/123456", std::nullopt},
      {"07001234a6", std::nullopt},
      {"\u0967\u0968\u0969\u096A\u096B\u096C\u096D", std::nullopt},  // Devanagari digits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Validators::normalizeMobile(c.input), c.expected) << c.input;
  }
}

TEST(ValidatorsTest, WithCountryCode) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"0700123456", "+93700123456"},
      {"700123456", "+93700123456"},
      {"0501234567", "+966501234567"},
      {"501234567", "+966501234567"},
      {"+93700123456", "+93700123456"},
      {"00700123456", "00700123456"},
      {"0612345678", "0612345678"},
      {"612345678", "612345678"},
      {"0", "0"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Validators::withCountryCode(c.input), c.expected) << c.input;
  }
}

// Blank becomes nullopt, but text that does not normalise is kept, trimmed, so a note typed into
// an optional phone field is not lost. "123" is too short for a number and is therefore returned
// as typed.
TEST(ValidatorsTest, NormalizeOptionalPhoneKeepsWhatItCannotRead) {
  EXPECT_EQ(Validators::normalizeOptionalPhone(std::nullopt), std::nullopt);
  EXPECT_EQ(Validators::normalizeOptionalPhone("   "), std::nullopt);
  EXPECT_EQ(Validators::normalizeOptionalPhone(" 0700 123 456 "), "+93700123456");
  EXPECT_EQ(Validators::normalizeOptionalPhone("  call Ahmad ext 12 "), "call Ahmad ext 12");
  EXPECT_EQ(Validators::normalizeOptionalPhone("123"), "123");
}

TEST(ValidatorsTest, MessagesFollowTheLanguage) {
  const Validators dari(AppLanguage::dari);
  const Validators pashto(AppLanguage::pashto);
  // "Ab1" has three characters, so the length message comes before any about composition.
  EXPECT_EQ(dari.newPassword("Ab1"), "رمز عبور باید حداقل ۱۰ حرف باشد");
  EXPECT_EQ(dari.mobile("12"), "یک شمارهٔ موبایل معتبر وارد کنید (۷ تا ۱۵ رقم)");
  EXPECT_EQ(pashto.newPassword("Ab1"), "پټنوم باید لږ تر لږه ۱۰ توري ولري");
  EXPECT_EQ(pashto.mobile("12"), "سمه ګرځنده شمېره ولیکئ (۷ تر ۱۵ عددونه)");

  // Every message exists in each language, and no language borrows another's.
  for (AppLanguage language : {AppLanguage::english, AppLanguage::dari, AppLanguage::pashto}) {
    const Validators v(language);
    // One input for each of the seven messages. "a" is too short for a password while "abcdefghij"
    // has the ten characters and fails on composition; mobile("") is missing and mobile("1") is
    // invalid.
    const std::vector<Message> messages{
        v.required(""),       v.userName("a"), v.newPassword("a"), v.newPassword("abcdefghij"),
        v.optionalEmail("a"), v.mobile(""),    v.mobile("1"),
    };
    std::set<std::string> distinct;
    for (const auto& message : messages) {
      // Stops the test at a missing message, since the next lines dereference it.
      ASSERT_TRUE(message);
      EXPECT_FALSE(message->empty());
      distinct.insert(*message);
    }
    // Fewer than seven distinct texts means that two rules share a message in this language.
    EXPECT_EQ(distinct.size(), messages.size()) << languageTag(language);
  }
  // The too-short password and invalid mobile texts are not compared here, because the literals
  // above already hold them apart.
  EXPECT_NE(dari.required(""), Validators(AppLanguage::english).required(""));
  EXPECT_NE(pashto.required(""), dari.required(""));
  EXPECT_NE(pashto.userName("a"), dari.userName("a"));
  EXPECT_NE(pashto.newPassword("abcdefghij"), dari.newPassword("abcdefghij"));
  EXPECT_NE(pashto.optionalEmail("a"), dari.optionalEmail("a"));
  EXPECT_NE(pashto.mobile(""), dari.mobile(""));
}

}  // namespace
}  // namespace quenvar
