// Invoice settings rows in a real database file.
#include "database/app_database.h"
#include "invoicing/invoice_settings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace quenvar {
namespace {

// Checks how invoice settings are kept as key and value rows, one per field, under a prefix
// holding the business id. Each test gets a fresh, migrated database file and calls the store on
// that connection; some also write or read raw rows to see the stored form or to plant values the
// store has to cope with. Together they cover a full round trip, unreadable values, separation
// between businesses and the first filling of address and phone.
class InvoiceSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    sql_ = std::make_unique<Sql>(dir_.filePath("quenvar.sqlite").toStdString());
    AppDatabase::migrate(*sql_);
  }
  // Goes round the store, so a test can plant text that writeWith would not produce. An existing
  // row with the same key is replaced.
  void put(const std::string& key, const std::string& value) {
    sql_->execute("INSERT OR REPLACE INTO local_settings (key, value) VALUES (?, ?)", {key, value});
  }
  std::string stored(const std::string& key) {
    return sql_->selectSingle("SELECT value FROM local_settings WHERE key = ?", {key}).text("value");
  }

  // Must stay above sql_: members are destroyed in reverse order, so the connection is closed
  // before the directory is deleted.
  QTemporaryDir dir_;
  std::unique_ptr<Sql> sql_;
};

TEST_F(InvoiceSettingsTest, NoRowsReadAsDefaultsAndAWriteStoresAllEightRows) {
  EXPECT_EQ(InvoiceSettingsStore::readWith(*sql_, "b1"), InvoiceSettings{});

  InvoiceSettings s;
  s.paper = PaperSize::receipt58;
  s.address = "Kabul, Shar-e Naw";
  s.taxEnabled = true;
  s.taxRate = Decimal::parse("5.5");
  s.businessType = BusinessType::travel;
  // A logo of the largest size, made of a byte that is not valid text in UTF-8, so the round trip
  // also proves that binary data survives storage.
  s.logo = std::string(kMaxInvoiceLogoBytes, '\x89');
  InvoiceSettingsStore::writeWith(*sql_, "b1", s);
  EXPECT_EQ(InvoiceSettingsStore::readWith(*sql_, "b1"), s);
  EXPECT_EQ(sql_->selectSingle("SELECT count(*) AS n FROM local_settings WHERE key LIKE 'invoice.b1.%'")
                .integer("n"),
            8);
  EXPECT_EQ(stored("invoice.b1.paper"), "receipt58");
  // A field that was never set still gets a row, holding an empty text; that is why the count
  // above is 8 although fewer fields were filled.
  EXPECT_EQ(stored("invoice.b1.phone"), "");
  EXPECT_EQ(stored("invoice.b1.taxRate"), "5.5");
  EXPECT_EQ(stored("invoice.b1.businessType"), "travel");

  EXPECT_TRUE(isLogoSizeAccepted(524288));
  EXPECT_FALSE(isLogoSizeAccepted(524289));
}

TEST_F(InvoiceSettingsTest, ValuesThatDoNotReadFallBack) {
  struct Case {
    const char* field;
    const char* value;
    std::function<bool(const InvoiceSettings&)> check;
  };
  // A value that does not parse gives the field's default, and "TRUE" does not count as true
  // because case matters. A negative rate does parse, so it is returned as it is and not replaced.
  const std::vector<Case> cases{
      {"paper", "letter", [](auto& s) { return s.paper == PaperSize::a4; }},
      {"paper", "A5", [](auto& s) { return s.paper == PaperSize::a4; }},
      {"businessType", "hotel", [](auto& s) { return s.businessType == BusinessType::shop; }},
      {"taxEnabled", "TRUE", [](auto& s) { return !s.taxEnabled; }},
      {"taxEnabled", "true", [](auto& s) { return s.taxEnabled; }},
      {"taxRate", "abc", [](auto& s) { return !s.taxRate; }},
      {"taxRate", "-2", [](auto& s) { return s.taxRate == Decimal(-2); }},
      {"address", "", [](auto& s) { return !s.address; }},
      // A logo that is not Base64 reads as no logo instead of failing the whole read.
      {"logo", "not base64 !!", [](auto& s) { return !s.logo && s.taxRate == std::nullopt; }},
      {"logo", "iVBORw0KGgo=", [](auto& s) { return s.logo == std::string("\x89PNG\r\n\x1a\n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.value);
    // All cases use the same business id, so a row left by the previous case would otherwise be
    // read along with the new one.
    sql_->execute("DELETE FROM local_settings");
    put(std::string("invoice.b1.") + c.field, c.value);
    EXPECT_TRUE(c.check(InvoiceSettingsStore::readWith(*sql_, "b1")));
  }
}

TEST_F(InvoiceSettingsTest, ABusinessNeverReadsAnotherBusinessesRows) {
  // "_" and "%" are LIKE wildcards and LIKE ignores case: none of these may reach "a_1".
  InvoiceSettings other;
  other.taxEnabled = true;
  other.footer = "not yours";
  // As a LIKE pattern, a_1 would also match ab1, AB1 and a%1. The id a_1x catches a prefix
  // compared without its closing dot, and a_1.extra gives keys that do start with "invoice.a_1."
  // but name no field of that business.
  for (const char* id : {"ab1", "AB1", "a%1", "a_1x", "a_1.extra"}) {
    InvoiceSettingsStore::writeWith(*sql_, id, other);
  }
  put("invoice.a_1.unknownField", "ignored");
  EXPECT_EQ(InvoiceSettingsStore::readWith(*sql_, "a_1"), InvoiceSettings{});
  EXPECT_EQ(InvoiceSettingsStore::readWith(*sql_, "a%"), InvoiceSettings{});
  EXPECT_EQ(InvoiceSettingsStore::readWith(*sql_, "AB1").footer, "not yours");
}

// The address and phone a business was made with fill only what is unset, trimmed; a blank one
// writes nothing, and a second seed never replaces the first or what the person saved.
TEST_F(InvoiceSettingsTest, TheNewBusinesssContactFillsOnlyUnsetFields) {
  struct Case {
    const char* name;
    InvoiceSettings before;  // written first unless default
    const char* address;
    const char* phone;
    std::optional<std::string> wantAddress;
    std::optional<std::string> wantPhone;
    bool writes;
  };
  InvoiceSettings chosen;
  chosen.address = "Shar-e Naw, Kabul";
  chosen.taxEnabled = true;
  const Case cases[] = {
      {"fresh", {}, "  کارته سه، کابل ", " ۰۷۰۰ ۱۲۳ ۴۵۶ ", "کارته سه، کابل", "۰۷۰۰ ۱۲۳ ۴۵۶", true},
      {"blank", {}, "   ", "", std::nullopt, std::nullopt, false},
      {"phone only", {}, "", "0700", std::nullopt, "0700", true},
      {"address chosen", chosen, "Other street", "0799", "Shar-e Naw, Kabul", "0799", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own id, b1 to b4, so the rows of one cannot count as already set for the
    // next.
    const std::string id = "b" + std::to_string(++n);
    if (!(c.before == InvoiceSettings{})) InvoiceSettingsStore::writeWith(*sql_, id, c.before);
    EXPECT_EQ(InvoiceSettingsStore::seedContactWith(*sql_, id, c.address, c.phone), c.writes);
    InvoiceSettings read = InvoiceSettingsStore::readWith(*sql_, id);
    EXPECT_EQ(read.address, c.wantAddress);
    EXPECT_EQ(read.phone, c.wantPhone);
    EXPECT_EQ(read.taxEnabled, c.before.taxEnabled);  // the rest is kept
    // The second seed may fill only what the first left unset. In "phone only" the address becomes
    // "again" while the phone stays "0700"; in "blank" both become "again".
    InvoiceSettingsStore::seedContactWith(*sql_, id, "again", "again");
    const InvoiceSettings again = InvoiceSettingsStore::readWith(*sql_, id);
    EXPECT_EQ(again.address, read.address.value_or("again"));
    EXPECT_EQ(again.phone, read.phone.value_or("again"));
  }
}

}  // namespace
}  // namespace quenvar
