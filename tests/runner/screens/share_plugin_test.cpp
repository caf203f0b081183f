// The Linux share sheet over real widgets, a real clipboard and real files; only the save dialog's
// answer and the default application (which a headless machine lacks) are given by the test.
#include "runner/plugins/share_plugin.h"

#include "support/screens/screen_harness.h"
#include "ui/forms/file_chooser.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace quenvar::runner {
namespace {

using Json = nlohmann::ordered_json;
using namespace quenvar::testing;

// Presses `key` in the sheet once it shows (the handler runs the sheet's own event loop).
void pressWhenShown(const QString& key) {
  QTimer::singleShot(0, [key] {
    ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("shareSheet")); }));
    tap(key);
  });
}

class SharePluginTest : public ::testing::Test {
 protected:
  SharePluginTest() {
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(Qt::red);
    path_ = dir_.filePath(QStringLiteral("Tolumbra-receipt-1.png"));
    image.save(path_, "PNG");
    handler_ = shareHandler({.chooseSavePath = [this](QWidget*, const QString& suggested) {
                               suggested_ = suggested;
                               return target_;
                             },
                             .openUrl = [this](const QUrl& url) {
                               opened_ = url;
                               return true;
                             }});
  }
  Json files() const {
    return Json{{"files", Json::array({Json{{"path", path_.toStdString()},
                                            {"mimeType", "image/png"},
                                            {"name", "Tolumbra-receipt-1.png"}}})}};
  }

  ScreenWindow window_;
  QTemporaryDir dir_;
  QString path_;
  QString target_;
  QString suggested_;
  QUrl opened_;
  ChannelHandler handler_;
};

TEST_F(SharePluginTest, SavesCopiesAndOpensTheSharedPicture) {
  target_ = dir_.filePath(QStringLiteral("copy.png"));
  pressWhenShown(QStringLiteral("shareSheet.save"));
  EXPECT_EQ(handler_("shareFiles", files()), (Json{{"status", "success"}, {"action", "save"}}));
  EXPECT_TRUE(suggested_.endsWith(QStringLiteral("/Tolumbra-receipt-1.png")));
  QFile saved(dir_.filePath(QStringLiteral("copy.png")));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  QFile original(path_);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), original.readAll());

  pressWhenShown(QStringLiteral("shareSheet.copy"));
  EXPECT_EQ(handler_("shareFiles", files())["action"], "copy");
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(qvariant_cast<QImage>(copied->imageData()).size(), QSize(30, 20));
  EXPECT_EQ(copied->urls().value(0), QUrl::fromLocalFile(path_));

  pressWhenShown(QStringLiteral("shareSheet.open"));
  EXPECT_EQ(handler_("shareFiles", files())["action"], "open");
  EXPECT_EQ(opened_, QUrl::fromLocalFile(path_));

  // A cancelled save dialog and the sheet's Cancel are dismissals.
  target_.clear();
  pressWhenShown(QStringLiteral("shareSheet.save"));
  EXPECT_EQ(handler_("shareFiles", files()), (Json{{"status", "dismissed"}}));
  pressWhenShown(QStringLiteral("shareSheet.cancel"));
  EXPECT_EQ(handler_("shareFiles", files()), (Json{{"status", "dismissed"}}));
}

// Without a stand-in, "Save as…" is the program's own file chooser (one from the desktop would
// stay above the lock's cover): in Documents, offering the file's own kind.
TEST_F(SharePluginTest, SavesThroughTheProgramsOwnChooser) {
  const ChannelHandler handler = shareHandler();
  QString filters;
  // The chooser opens once the sheet has closed, in a loop of its own: answered from that loop.
  std::function<void()> answer = [&] {
    auto* dialog = find<QFileDialog>(QStringLiteral("shareSheet.saveDialog"));
    if (dialog == nullptr || !dialog->isVisible()) {
      QTimer::singleShot(0, answer);
      return;
    }
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(QFileInfo(dialog->directory().absolutePath()), QFileInfo(fileChooserStartFolder()));
    filters = dialog->nameFilters().join(QStringLiteral(" | "));
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
        ->setText(dir_.filePath(QStringLiteral("saved")));
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
  };
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(waitUntil([] { return exists(QStringLiteral("shareSheet")); }));
    tap(QStringLiteral("shareSheet.save"));
    QTimer::singleShot(0, answer);
  });
  EXPECT_EQ(handler("shareFiles", files()), (Json{{"status", "success"}, {"action", "save"}}));
  EXPECT_EQ(filters, QStringLiteral("PNG pictures (*.png *.PNG)"));
  EXPECT_TRUE(QFileInfo::exists(dir_.filePath(QStringLiteral("saved.png"))));
}

TEST_F(SharePluginTest, SharesTextAndRefusesBadArguments) {
  pressWhenShown(QStringLiteral("shareSheet.copy"));
  EXPECT_EQ(handler_("shareText", Json{{"text", "Salam, 100 AFN"}})["action"], "copy");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Salam, 100 AFN"));

  auto code = [this](const std::string& method, const Json& args) {
    try {
      handler_(method, args);
    } catch (const ChannelException& e) {
      return e.code();
    }
    return std::string("none");
  };
  EXPECT_EQ(code("shareFiles", Json::object()), "invalid_arguments");
  EXPECT_EQ(code("shareFiles", Json{{"files", Json::array({Json{{"path", "relative.png"}}})}}),
            "invalid_arguments");
  EXPECT_EQ(code("shareFiles",
                 Json{{"files", Json::array({Json{{"path", dir_.path().toStdString()}}})}}),
            "invalid_arguments");
  EXPECT_EQ(code("shareText", Json::object()), "invalid_arguments");
  EXPECT_EQ(code("vanish", Json::object()), "not_implemented");
}

}  // namespace
}  // namespace quenvar::runner
