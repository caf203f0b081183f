// The business profile against the business endpoints on a loopback server: editing and saving,
// the financial-data lock, read-only users, the currency list and the logo's checks.
#include "administration/screens/business_profile_screen.h"
#include "support/screens/account_app_test.h"
#include "ui/forms/file_chooser.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quenvar {
namespace {

using namespace quenvar::testing;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// Drives the profile page through its widgets and compares what it shows with the requests the
// loopback server recorded. Most tests begin with open(), which fills the server, starts the
// application, signs in, selects the business and waits for the form; the last test calls the logo
// check directly, without an application. These two permissions make the form editable, and the
// read-only test passes "business.read" alone.
const std::vector<std::string> kManager{"business.read", "business.manage"};

// Gives a real PNG padded with zero bytes to exactly `size`; a picture already that long is
// returned unpadded. With kMaxLogoBytes + 1 the content is still a picture, so its size is the
// only ground for refusing it.
QByteArray pngOfSize(qsizetype size) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // Bytes after the end chunk are not read as picture data.
  if (bytes.size() < size) bytes.append(QByteArray(size - bytes.size(), '\0'));
  return bytes;
}

class BusinessProfileTest : public AccountAppTest {
 protected:
  // The server's data must be in place before the start, and the sign-in must come before the
  // business is selected and its page opened. The assertions in here leave only open() itself:
  // after a failure the calling test still goes on.
  void open(const std::string& currency = "AFN", std::vector<std::string> permissions = kManager,
            FakeBusinessProfiles::Extra extra = {}) {
    accounts_.addAccount({.id = "user-1", .userName = "sara", .fullName = "Sara"}, "Secret-Pass-1");
    // USD has its own code as its name, which the list shows once as "USD", while AFN becomes "AFN
    // — Afghani". With the catalogue the list has two entries, or three for a business in SAR;
    // before it there is just the business's own currency, hence the wait for more than one.
    accounts_.setCatalogue(Json::array(
        {Json{{"code", "AFN"}, {"name", "Afghani"}, {"symbol", "؋"}, {"decimalPlaces", 2}},
         Json{{"code", "USD"}, {"name", "USD"}, {"symbol", "$"}, {"decimalPlaces", 2}}}));
    profiles_.add(FakeAccountsServer::business("b-1", "Kabul Store", currency, "Owner",
                                               std::move(permissions)),
                  extra);
    start(english());
    signIn("sara", "Secret-Pass-1");
    update([](const AppSettings& s) { return s.withSelectedBusinessId(std::string("b-1")); });
    go("/settings/business");
    ASSERT_EQ(location(), "/settings/business");
    ASSERT_TRUE(waitUntil([&] { return exists("profile.name"); }));
    // The catalogue arrives on its own.
    waitUntil([&] { return find<QComboBox>("profile.currency")->count() > 1; }, 60s);
    pump();
  }
  BusinessProfileForm* form() { return find<BusinessProfileScreen>("businessProfile")->form(); }
  QStringList comboTexts(const char* key) {
    QStringList texts;
    auto* combo = find<QComboBox>(key);
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
  }
  // Picks `path` in the logo's file dialog.
  void pickLogo(const QString& path) {
    tap("profile.logo");
    auto* dialog = find<QFileDialog>("profile.logoPicker");
    ASSERT_NE(dialog, nullptr);
    // The steps below need Qt's own dialog: a native one has no child widgets to find or type
    // into.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    // Compared as QFileInfo, so two spellings of the same folder count as equal.
    EXPECT_EQ(QFileInfo(dialog->directory().absolutePath()), QFileInfo(fileChooserStartFolder()));
    // Typed into the dialog's file name field, as a person would (selectFile leaves a focused
    // field alone).
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(path);
    // Checks that the dialog took the typed path before it is accepted; otherwise a later failure
    // would seem to come from the logo check.
    ASSERT_EQ(dialog->selectedFiles(), QStringList{path});
    // QFileDialog makes done() protected, so it is called by name. The direct connection runs it
    // before the next line.
    QMetaObject::invokeMethod(dialog, "done", Qt::DirectConnection,
                              Q_ARG(int, QDialog::Accepted));
    pump();
  }
  // The file is closed when `file` goes out of scope, so its bytes are written out before the
  // dialog gets the path.
  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
};

TEST_F(BusinessProfileTest, AManagerEditsAndSavesTheProfile) {
  open();
  EXPECT_EQ(textOf("page.title"), "Business profile");
  EXPECT_EQ(textOf("profile.name"), "Kabul Store");
  EXPECT_EQ(comboTexts("profile.currency"), (QStringList{"AFN — Afghani", "USD"}));
  EXPECT_EQ(find<QComboBox>("profile.currency")->currentData().toString(), "AFN");
  EXPECT_FALSE(exists("profile.locked.currency"));

  // Two faults at once: both fields must show their error after one tap, and no request may be
  // sent.
  find<QLineEdit>("profile.name")->clear();
  typeText("profile.email", "not-an-email");
  tap("profile.save");
  EXPECT_EQ(textOf("profile.name.error"), "This field is required");
  EXPECT_EQ(textOf("profile.email.error"), "Enter a valid email address");
  EXPECT_EQ(server_.count("PUT", "/api/v1/businesses/b-1"), 0u);

  typeText("profile.name", "Kabul Store 2");
  find<QLineEdit>("profile.email")->clear();
  // The spaces at both ends must be gone from the request, while those inside the number stay.
  typeText("profile.phone", " 0700 111 222 ");
  pickInCombo(find<QComboBox>("profile.currency"), "USD");
  // Picks by position, counted from zero: position 3 is the fourth month, so the request must
  // carry 4.
  pickInCombo(find<QComboBox>("profile.month"), 3);
  // Opening the page has already read both addresses, so the counts are taken before the save and
  // the waits below look for a higher one.
  const std::size_t listReads = server_.count("GET", "/api/v1/businesses");
  const std::size_t detailReads = server_.count("GET", "/api/v1/businesses/b-1");
  tap("profile.save");
  ASSERT_TRUE(waitUntil([&] { return message() == "Changes saved"; }));
  const Json body = server_.requests("PUT", "/api/v1/businesses/b-1").back().json();
  EXPECT_EQ(body.at("name"), "Kabul Store 2");
  EXPECT_EQ(body.at("baseCurrencyCode"), "USD");
  EXPECT_EQ(body.at("fiscalYearStartMonth"), 4);
  EXPECT_EQ(body.at("phone"), "0700 111 222");
  // A cleared field is sent as null, not as an empty text.
  EXPECT_TRUE(body.at("email").is_null());
  // The list is read again (so the new name reaches it) and the form keeps what was typed.
  ASSERT_TRUE(waitUntil([&] { return server_.count("GET", "/api/v1/businesses") > listReads; }));
  // The details are read again too (the logo waits on them); the test ends after that answer.
  ASSERT_TRUE(
      waitUntil([&] { return server_.count("GET", "/api/v1/businesses/b-1") > detailReads; }));
  // Lets the answers just read reach the form before checking that they did not overwrite the
  // typed name.
  pump();
  EXPECT_EQ(textOf("profile.name"), "Kabul Store 2");
}

TEST_F(BusinessProfileTest, FinancialDataLocksTheCurrencyAndTheMonthEvenForAManager) {
  // The user holds the manage permission, so only the financial data can be what disables the two
  // lists. They still show the stored values, here month 3, and the other fields can still be
  // saved.
  open("AFN", kManager, {.fiscalYearStartMonth = 3, .hasFinancialData = true});
  const QString line = "Cannot be changed after transactions or exchange rates have been recorded";
  EXPECT_EQ(textOf("profile.locked.currency"), line);
  EXPECT_EQ(textOf("profile.locked.month"), line);
  EXPECT_FALSE(find<QComboBox>("profile.currency")->isEnabled());
  EXPECT_FALSE(find<QComboBox>("profile.month")->isEnabled());
  EXPECT_EQ(find<QComboBox>("profile.month")->currentData().toInt(), 3);
  EXPECT_TRUE(find<QLineEdit>("profile.name")->isEnabled());
  EXPECT_TRUE(exists("profile.save"));
}

TEST_F(BusinessProfileTest, WithoutTheManagePermissionEverythingIsReadOnly) {
  open("AFN", {"business.read"});
  for (const char* key : {"profile.name", "profile.phone", "profile.email", "profile.tax",
                          "profile.registration"}) {
    // Adds the key to a failure's message, which would otherwise not tell which field of the loop
    // failed.
    SCOPED_TRACE(key);
    EXPECT_FALSE(find<QLineEdit>(key)->isEnabled());
  }
  EXPECT_FALSE(find<QComboBox>("profile.currency")->isEnabled());
  EXPECT_FALSE(exists("profile.save"));
  EXPECT_FALSE(exists("profile.logo"));
  // The currency is disabled here for want of a permission, so the line about recorded
  // transactions must not appear.
  EXPECT_FALSE(exists("profile.locked.currency"));
}

TEST_F(BusinessProfileTest, TheBusinessCurrencyIsAnEntryEvenWhenTheCatalogueLacksIt) {
  open("SAR");
  // The missing currency comes after the catalogue's entries and shows its code alone.
  EXPECT_EQ(comboTexts("profile.currency"), (QStringList{"AFN — Afghani", "USD", "SAR"}));
  EXPECT_EQ(find<QComboBox>("profile.currency")->currentText(), "SAR");
  // Without a catalogue the business's own currency is the one entry.
  const auto entries = profileCurrencyEntries(std::nullopt, "EUR");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.front().first, "EUR");
}

TEST_F(BusinessProfileTest, TheLogoIsCheckedOnTheDeviceBeforeItIsSent) {
  open();
  // One byte over the limit: refused, nothing sent.
  pickLogo(writeFile("big.png", pngOfSize(kMaxLogoBytes + 1)));
  ASSERT_TRUE(waitUntil([&] { return !message().isEmpty(); }));
  EXPECT_EQ(message(), "The file is too large");
  EXPECT_TRUE(messageIsError());
  // Not a picture: refused, nothing sent.
  pickLogo(writeFile("fake.png", QByteArray("this is no picture")));
  // Waits for the exact text, because the message of the first refusal may still be showing.
  ASSERT_TRUE(waitUntil([&] { return message() == "The file is not a PNG or JPEG picture"; }));
  // Covers both refusals above: neither file reached the server.
  EXPECT_EQ(server_.count("PUT", "/api/v1/businesses/b-1/logo"), 0u);

  // Exactly the limit is sent, and the new logo is fetched.
  const QByteArray exact = pngOfSize(kMaxLogoBytes);
  pickLogo(writeFile("logo.png", exact));
  ASSERT_TRUE(waitUntil([&] { return message() == "Changes saved"; }));
  const auto upload = server_.requests("PUT", "/api/v1/businesses/b-1/logo").back();
  ASSERT_EQ(upload.parts.size(), 1u);
  EXPECT_EQ(upload.parts.front().name, "file");
  EXPECT_EQ(upload.parts.front().fileName, "logo.png");
  EXPECT_EQ(upload.parts.front().contentType, "image/png");
  // The limit itself is allowed, and the padding arrives too: the file is sent byte for byte, not
  // encoded again.
  EXPECT_EQ(upload.parts.front().content.size(), static_cast<std::size_t>(kMaxLogoBytes));
  EXPECT_TRUE(waitUntil([&] { return server_.count("GET", "/api/v1/businesses/b-1/logo") == 1; }))
      << server_.count("GET", "/api/v1/businesses/b-1/logo");

  // Cancelling the dialog changes nothing.
  tap("profile.logo");
  QMetaObject::invokeMethod(find<QFileDialog>("profile.logoPicker"), "reject",
                            Qt::DirectConnection);
  pump();
  // The one upload counted is the accepted logo from before.
  EXPECT_EQ(server_.count("PUT", "/api/v1/businesses/b-1/logo"), 1u);
}

// The size cases use real pictures, so only their length decides. A GIF signature is refused
// although it starts a known picture format, and empty input counts as no picture rather than
// passing as small enough.
TEST(LogoCheck, AcceptsPngAndJpegUpToTheLimitOnly) {
  EXPECT_EQ(checkLogo(pngOfSize(100)), std::nullopt);
  EXPECT_EQ(checkLogo(pngOfSize(kMaxLogoBytes + 1)), LogoProblem::tooLarge);
  EXPECT_EQ(checkLogo(QByteArray("GIF89a....")), LogoProblem::notAPicture);
  EXPECT_EQ(checkLogo(QByteArray()), LogoProblem::notAPicture);
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  EXPECT_EQ(checkLogo(jpeg), std::nullopt);
}

}  // namespace
}  // namespace quenvar
