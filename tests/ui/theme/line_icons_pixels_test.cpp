// The line icons pixel for pixel: every glyph, outlined and solid, in both reading directions, at
// the sizes the screens use (16, 18, 20 and 24) and a device pixel ratio of 1 and 2, in an opaque
// and a translucent colour, hashed and compared with the hashes the drawing gave when they were
// recorded. A change to how the glyphs are drawn that is meant to keep every picture keeps them.
//
// The pictures depend on Qt's raster engine and, for the three glyphs made of letters, on the
// bundled Noto Sans: a Qt upgrade may change them all. To record the hashes again (after such an
// upgrade, or when a glyph is meant to look different), build the drawing that is right, run
//   QUENVAR_PRINT_GLYPH_HASHES=1 build/test/tests/tests_ui_screens --gtest_filter='LineIconPixels*'
// and put the rows it prints in place of kRecorded below; a change of how the glyphs are drawn
// that keeps every picture records nothing: the hashes of the drawing before it must still hold.
#include "ui/theme/app_fonts.h"
#include "ui/theme/line_icons.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPixmapCache>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quenvar {
namespace {

struct RecordedGlyph {
  const char* name;
  const char* outline;
  const char* solid;
};

// One row a glyph, in the order of LineGlyph.
constexpr RecordedGlyph kRecorded[] = {
    {"person", "c306442dfd021e94", "d5d8513c906a7baa"},
    {"personAdd", "27d60fbb5d14b5b7", "02e916d43f0fc383"},
    {"personSearch", "cd77cec6851e8f9b", "733141121e83405a"},
    {"personRemove", "9721a201ec55ad14", "1617817f1684f151"},
    {"group", "1a9cf7d88faa4198", "01ec03d0015ece7d"},
    {"badge", "d53c1ade2c049850", "b6c35a7e1ab48b66"},
    {"lock", "7c3c418ff7662f4c", "14bc5bbe53e76ae9"},
    {"lockOpen", "0ab4f0989ab4115a", "176d9e916f3aab51"},
    {"phoneLock", "81cff33825ccfeb6", "7e3608cf7f01521c"},
    {"fingerprint", "719a44795c922bb9", "719a44795c922bb9"},
    {"password", "d853ed816934b31b", "d853ed816934b31b"},
    {"shield", "07b71e26f677d5ac", "100f54c7aa89b956"},
    {"verifiedShield", "5e2f4bed9e478551", "dd6201830f6b25a6"},
    {"eye", "25cb26feb9a48c67", "f9634ef4691d794b"},
    {"eyeOff", "57b3e50d3df49778", "da11c20a096614db"},
    {"login", "da4965302e3fed82", "da4965302e3fed82"},
    {"logout", "9efa1d6688e99632", "9efa1d6688e99632"},
    {"add", "7696bfabd7b192ad", "7696bfabd7b192ad"},
    {"addCircle", "67367e907c7a739b", "95602200189b3916"},
    {"removeCircle", "c201a5b5074e78b3", "18853d8a30a53bd9"},
    {"edit", "dbf9e958466927fe", "f0b8a6a8864a9d46"},
    {"editNote", "d982bcc2a0a3b25a", "3f168d8e01d7e0ce"},
    {"deleteBin", "1aa50ee10f19628d", "1aa50ee10f19628d"},
    {"deleteForever", "9f3e95ab314ad688", "9f3e95ab314ad688"},
    {"search", "e78160685a8c2ab4", "c6d813b097e40a67"},
    {"share", "5dc0ac8a4a7e5e25", "c26261f6258bddde"},
    {"print", "e918a9efa42d3e9e", "fe4ef6f5bfe0d110"},
    {"link", "ead13c9e0f78924f", "f9d18e9a298eb494"},
    {"upload", "b51485f239f67a53", "b51485f239f67a53"},
    {"unarchive", "35b2792510b06af4", "624d319469e4c89d"},
    {"undo", "2ceddc91582514a7", "0f11b3d695d1ec3e"},
    {"swap", "7c09815303613d59", "7c09815303613d59"},
    {"compare", "287dac3c8e4abe9c", "287dac3c8e4abe9c"},
    {"tune", "a5fa6937ed2d6cbf", "a5fa6937ed2d6cbf"},
    {"chevronForward", "cfdde3fb58bb2350", "cfdde3fb58bb2350"},
    {"chevronBack", "a36c20a6dc482358", "a36c20a6dc482358"},
    {"arrowBack", "23fb544731fbd977", "23fb544731fbd977"},
    {"expandMore", "b2016f772ec33dc7", "b2016f772ec33dc7"},
    {"storefront", "90584e83049ab231", "d1085763e29a1681"},
    {"addBusiness", "23014dee30185ccc", "89cf726802f3aec7"},
    {"pointOfSale", "0e88121092d03b74", "34a2e7a98edd673a"},
    {"receipt", "6be83127921ceadf", "90a608810ccadee3"},
    {"cart", "2c495fa451d1bcc3", "e8d6564650d4a1e2"},
    {"payments", "8bca7baaecee6faf", "4b3cbd635c1e8252"},
    {"outbox", "48e52b4ea3ac99b3", "48e52b4ea3ac99b3"},
    {"wallet", "83610a7a90ac33d9", "87adb48afab992d9"},
    {"savings", "cc38dc619b294eb6", "b7b704460a51f70b"},
    {"arrowSouthWest", "e9111b79d8359486", "e9111b79d8359486"},
    {"arrowNorthEast", "a93fd45af8f78181", "a93fd45af8f78181"},
    {"flag", "46b17af1314138ef", "6e2201ed9c05cc48"},
    {"article", "429bc2d287362dce", "eeea3fe9f5b63610"},
    {"accountTree", "a025fbe4542dc2ce", "dd0fb204320b728d"},
    {"balance", "bcf2c23b3bd4717b", "bcf2c23b3bd4717b"},
    {"category", "94566834cbab68bd", "fc6f89da371496fb"},
    {"inventory", "3ab41f22dbdb3f15", "501270689094a907"},
    {"shipping", "3215e44565247e24", "d7e9d57c46a7308f"},
    {"dashboard", "7f62c3a7bb210d9f", "d73c49f76f196ff3"},
    {"barChart", "cb643cee496cd1cc", "ce737b2029c6b08c"},
    {"settings", "a1932a0e87408626", "936759177b8aaa8c"},
    {"calendar", "74b4c5785ac1ae3f", "2858a666997b5011"},
    {"history", "81deef6ff6bdc5c5", "d4c3d772328a37e9"},
    {"server", "6412c8d831330fe2", "a9198c4ce81153ba"},
    {"cloudOff", "44a34837bf91c9fa", "44a34837bf91c9fa"},
    {"cloudDone", "3ed09840f1619209", "3ed09840f1619209"},
    {"globe", "46e5f739ab7dd595", "ab02bc71f18c914c"},
    {"computer", "8a048fdd9df7472e", "dd2c4b2740194b19"},
    {"smartphone", "35c0dfc73be536dc", "d25b97ec897bc1dd"},
    {"devices", "32fe25f32c9e1637", "ab33dbf25b4cf7a2"},
    {"openBook", "189dcbab8b4a364c", "55cb54f63d7d708b"},
    {"bolt", "3a3dd1633e822829", "353e6116a353ae1b"},
    {"school", "601a8c6b3b372503", "3bc27296e7640db3"},
    {"info", "00b19cef939426f1", "0ce04645b4638c85"},
    {"error", "e58c094a30f51b87", "1bb6b6b609660cac"},
    {"theme", "bbef07dc9eed3dc8", "6117d86de91ff961"},
    {"textSize", "d8cc9e3ab9718802", "d8cc9e3ab9718802"},
    {"digits", "52b815ae0377b35d", "52b815ae0377b35d"},
    {"box", "caf50ddb505894c5", "a6932bac40e22c5b"},
    {"handshake", "5c41d37306bb5452", "87c4fc79e48d49dc"},
    {"aeroplane", "a8100f03b27eb285", "2b3a2ff2363c1787"},
    {"briefcase", "22bf8bcd582785eb", "b9e493abc69ceaab"},
    {"barcode", "52f2036eab822f8a", "52f2036eab822f8a"},
    {"listAdd", "faca3287f8cbf06c", "faca3287f8cbf06c"},
    {"download", "fda5287e7202be8d", "fda5287e7202be8d"},
    {"folderOpen", "a91044cecfa29fd5", "53e8469d049a404d"},
    {"save", "426ebb0cfa7985b3", "c1421bae9cf6ac46"},
    {"chat", "8a408657faa3e654", "cfa2195be41fe9a2"},
    {"warning", "2cdd61108d8d0705", "0602077c21e54564"},
    {"check", "3a46df4ec5b40ebc", "3a46df4ec5b40ebc"},
    {"close", "00ec484ece74b8c0", "00ec484ece74b8c0"},
    {"moreVert", "f3c0fc09a49bb76f", "f3c0fc09a49bb76f"},
    {"lightMode", "332884724bf857ac", "c0cf1fce7c768865"},
    {"darkMode", "4c8ed2305422606a", "faf97948d0687bbb"},
};

// The first 16 hex digits of the SHA-256 of every picture of the glyph in one fill.
std::string pixelHash(LineGlyph glyph, GlyphFill fill) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const QColor& colour : {QColor(0x1E, 0x88, 0xE5), QColor(200, 30, 60, 150)}) {
    for (const bool rightToLeft : {false, true}) {
      for (const int size : {16, 18, 20, 24}) {
        for (const qreal ratio : {1.0, 2.0}) {
          const QImage image = lineIcon(glyph, colour, size, rightToLeft, fill)
                                   .pixmap(QSize(size, size), ratio)
                                   .toImage()
                                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
          EXPECT_EQ(image.size(), QSize(size, size) * ratio);
          for (int y = 0; y < image.height(); ++y) {
            hash.addData(QByteArrayView(image.constScanLine(y), image.width() * 4));
          }
        }
      }
    }
  }
  return hash.result().toHex().left(16).toStdString();
}

class LineIconPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    // The letters are drawn in the application's font; the pictures cached by an earlier case
    // may have been drawn in another.
    ASSERT_TRUE(loadBundledFonts(testing::sourceDir() + QStringLiteral("/assets")));
    savedFont_ = QGuiApplication::font();
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
    QPixmapCache::clear();
  }
  void TearDown() override {
    QGuiApplication::setFont(savedFont_);
    QPixmapCache::clear();
  }

 private:
  QFont savedFont_;
};

TEST_F(LineIconPixels, EveryGlyphIsDrawnAsRecorded) {
  const bool print = std::getenv("QUENVAR_PRINT_GLYPH_HASHES") != nullptr;
  constexpr int recorded = static_cast<int>(std::size(kRecorded));
  EXPECT_EQ(recorded, kLineGlyphCount) << "a glyph without recorded hashes, or one too many";
  for (int i = 0; i < kLineGlyphCount; ++i) {
    const auto glyph = static_cast<LineGlyph>(i);
    const std::string name = i < recorded ? kRecorded[i].name : "glyph " + std::to_string(i);
    const std::string outline = pixelHash(glyph, GlyphFill::outline);
    const std::string solid = pixelHash(glyph, GlyphFill::solid);
    if (print) {
      std::printf("    {\"%s\", \"%s\", \"%s\"},\n", name.c_str(), outline.c_str(), solid.c_str());
    }
    if (i >= recorded) continue;
    EXPECT_EQ(outline, kRecorded[i].outline) << name << " outlined";
    EXPECT_EQ(solid, kRecorded[i].solid) << name << " solid";
  }
}

}  // namespace
}  // namespace quenvar
