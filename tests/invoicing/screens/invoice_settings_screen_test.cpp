// The invoice settings screen over a real database file: a save writes all eight rows, a picture
// above 512 KiB is refused, and a stored logo that cannot be decoded leaves the screen usable.
#include "ledger/screens/ledger_fixture.h"

#include "invoicing/invoice_settings.h"
#include "invoicing/screens/invoice_settings_screen.h"
#include "platform/sql.h"
#include "ui/forms/file_chooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>

namespace quenvar::testing {
namespace {

// The form is driven as a person would use it, and the result is read back with
// `InvoiceSettingsStore` through a second connection to the application's database file, so the
// checks see what was stored and not what the screen remembers. That connection opens at the first
// call of `file()`, which comes after `start()`, and is shared by the rest of the test. `TearDown`
// closes it before the base class clears up.
class InvoiceSettingsScreenTest : public LedgerScreenTest {
 protected:
  Sql& file() {
    if (!file_) file_ = std::make_unique<Sql>(dir_.filePath("quenvar.sqlite").toStdString());
    return *file_;
  }
  void TearDown() override {
    file_.reset();
    LedgerScreenTest::TearDown();
  }
  std::unique_ptr<Sql> file_;
};

TEST_F(InvoiceSettingsScreenTest, SaveWritesEveryRowAndABadStoredLogoReadsAsNone) {
  start();
  // Stored before the screen opens, so the form meets the bad value while loading.
  file().execute("INSERT INTO local_settings (key, value) VALUES (?, ?)",
                 {InvoiceSettingsStore::keyOf(businessId_, "logo"), std::string("%%% not base64")});
  go(QStringLiteral("/settings/invoices"));
  ASSERT_TRUE(waitUntil([] { return exists("invoiceSettings.save"); }));
  EXPECT_FALSE(exists("invoiceSettings.removeLogo"));  // no picture
  EXPECT_FALSE(exists("invoiceSettings.taxRate"));

  auto* form = findOfType<InvoiceSettingsForm>();
  ASSERT_NE(form, nullptr);
  // The limit is 512 * 1024 = 524288 bytes: one byte more is refused and leaves no logo, exactly
  // that many are taken. The bytes are no picture, so this call goes by size here, not by content.
  EXPECT_FALSE(form->setLogoFile(QByteArray(524289, 'x')));
  EXPECT_FALSE(exists("invoiceSettings.removeLogo"));
  EXPECT_TRUE(form->setLogoFile(QByteArray(524288, 'x')));
  EXPECT_TRUE(exists("invoiceSettings.removeLogo"));

  tap("invoiceSettings.type.travel");
  pickInCombo(find<QComboBox>("invoiceSettings.paper"), 3);
  // Blanks alone count as no address. The row is still written, with an empty value, and reads
  // back as no address; both sides are checked below.
  typeText("invoiceSettings.address", "   ");
  find<QCheckBox>("invoiceSettings.tax")->click();
  ASSERT_TRUE(waitUntil([] { return exists("invoiceSettings.taxRate"); }));
  // Persian digits with the Arabic decimal separator, which must be stored as 5.5.
  typeText("invoiceSettings.taxRate", QStringLiteral("۵٫۵"));
  tap("invoiceSettings.save");
  // The save finishes after the tap returns, so the stored business type is polled until it
  // changes; the other values are then read afresh.
  ASSERT_TRUE(waitUntil([this] {
    return InvoiceSettingsStore::readWith(file(), businessId_).businessType == BusinessType::travel;
  }));
  const InvoiceSettings stored = InvoiceSettingsStore::readWith(file(), businessId_);
  EXPECT_EQ(stored.paper, PaperSize::receipt58);
  EXPECT_FALSE(stored.address.has_value());
  EXPECT_TRUE(stored.taxEnabled);
  EXPECT_EQ(stored.taxRate, Decimal::parse("5.5"));
  EXPECT_EQ(stored.logo, std::string(524288, 'x'));
  EXPECT_EQ(file()
                .selectSingle("SELECT value FROM local_settings WHERE key = ?",
                              {InvoiceSettingsStore::keyOf(businessId_, "address")})
                .text("value"),
            "");
}

// The logo is picked in the program's own file chooser (a desktop one would stay above the lock's
// cover), which starts in Documents and offers pictures.
TEST_F(InvoiceSettingsScreenTest, TheLogoIsPickedInTheProgramsOwnChooser) {
  start();
  go(QStringLiteral("/settings/invoices"));
  ASSERT_TRUE(waitUntil([] { return exists("invoiceSettings.logo"); }));
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(Qt::darkBlue);
  // The picture lies in the test's folder, not where the chooser starts, so its full path is typed
  // below.
  const QString path = dir_.filePath("logo.png");
  ASSERT_TRUE(picture.save(path, "PNG"));

  tap("invoiceSettings.logo");
  auto* dialog = find<QFileDialog>("invoiceSettings.logoPicker");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
  // Compared as file locations, not as path texts.
  EXPECT_EQ(QFileInfo(dialog->directory().absolutePath()), QFileInfo(fileChooserStartFolder()));
  EXPECT_TRUE(dialog->nameFilters().value(0).startsWith("Pictures (*.png *.jpg *.jpeg"));
  // This is the name Qt gives the field inside its own dialog. A native dialog has no such child,
  // so this line depends on the option checked above.
  dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path);
  // `done` is protected in `QFileDialog`, so it is called by name. The direct connection runs it
  // before the next line.
  QMetaObject::invokeMethod(dialog, "done", Qt::DirectConnection, Q_ARG(int, QDialog::Accepted));
  ASSERT_TRUE(waitUntil([] { return exists("invoiceSettings.removeLogo"); }));
}

}  // namespace
}  // namespace quenvar::testing
