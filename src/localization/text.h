// The text catalogue: every user text of the application, in English, Dari and Pashto.
//
// A `Text` holds the three forms of one user text as UTF-8 literals. Code never shows a `Text`
// directly: it asks the active localization object (app_localizations.h) for the form of its
// language, `tr(l10n, texts::errors::network)`, at the moment the text is shown, so that a change
// of language shows every later text in the new language.
//
// Where the texts live
//   Texts are grouped by feature in headers under src/localization/texts/, one namespace per
//   group, for example:
//
//     // src/localization/texts/ledger_texts.h
//     #pragma once
//     #include "localization/text.h"
//     namespace quenvar::texts::ledger {
//     QUENVAR_TEXT(saleSaved, "Sale saved", "فروش ذخیره شد", "پلور خوندي شو");
//     QUENVAR_TEXT(partyBalance, "Balance of {name}", "بیلانس {name}", "د {name} بیلانس");
//     }  // namespace quenvar::texts::ledger
//
//   The code that shows them includes that header and writes
//     tr(l10n, texts::ledger::saleSaved)
//     tr(l10n, texts::ledger::partyBalance, {{"name", party.name}})
//
// File names
//   A texts header is named after the feature folder of src/ that shows its texts,
//   `<feature>_texts.h` (more than one per feature is fine: `ledger_party_texts.h`). Every header
//   of src/localization/texts/ is included by the catalogue test through a list the build
//   generates, so adding a header needs no other change; the test fails, naming the file, when
//   any file of src/ defines texts outside that folder.
//
// Rules that the catalogue test checks for every text
//   - English, Dari and Pashto are present and not empty;
//   - when the English text has letters, the Dari and the Pashto text contain Arabic-script
//     letters and no Latin word other than the names of its allow-list (WhatsApp, PDF, ...);
//   - Dari is written with Persian letters (ی and ک, never the Arabic ي and ك) and without the
//     letters of Pashto alone (ټ ډ ړ ښ ږ ڼ ې ۍ ګ ځ څ); Pashto never uses ك or the Persian گ
//     (it writes ګ);
//   - the three forms carry the same placeholders.
//
// Placeholders
//   "{name}" (letters, digits and "_" between braces) stands for a value given at the point of
//   use; `tr` replaces each placeholder that has a value and leaves any other text unchanged.
//   Amounts, dates and numbers are formatted by the caller before they are passed.
//
// Writing texts
//   One word for one thing: src/localization/glossary.txt names the Dari and Pashto word for a
//   thing and the words not used for it; the catalogue test holds every text to it.
//   Dari uses the Persian letters (ی ک گ) and a zero-width non-joiner (U+200C) where Persian
//   writes one ("کسب‌وکار"); Pashto uses its own letters (ټ ډ ړ ښ ږ ڼ ې ۍ ګ). In
//   right-to-left texts an arrow that points along the reading direction is "←" where English has
//   "→".
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenvar {

// One user text in the three languages (UTF-8). A plain constant: copying it copies pointers.
struct Text {
  const char* en;
  const char* fa;
  const char* ps;
};

// A value for the placeholder "{name}" of a text.
using TextArg = std::pair<std::string_view, std::string_view>;

// `pattern` with each "{name}" that has a value in `args` replaced by that value; placeholders
// without a value and every other character stay as written.
std::string substitutePlaceholders(std::string_view pattern, std::initializer_list<TextArg> args);

// The placeholder names of a text form, in order of appearance (with repeats).
std::vector<std::string> placeholderNames(std::string_view pattern);

// The registry of the texts defined with QUENVAR_TEXT in the headers this program includes.
struct RegisteredText {
  const Text* text;
  const char* name;  // the constant's name, e.g. "network"
  const char* file;  // the header that defines it
};

// Every registered text, in registration order.
const std::vector<RegisteredText>& registeredTexts();

class TextRegistration {
 public:
  TextRegistration(const Text& text, const char* name, const char* file);
};

}  // namespace quenvar

// Defines the constant `name` of type `const Text` and registers it in the catalogue. Use it at
// namespace scope in a texts header (see above).
#define QUENVAR_TEXT(name, en, fa, ps)               \
  inline constexpr ::quenvar::Text name{en, fa, ps}; \
  inline const ::quenvar::TextRegistration name##Registration_ { name, #name, __FILE__ }
