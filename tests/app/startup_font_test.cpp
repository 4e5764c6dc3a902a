// The font check of the start: a font that lacks the glyphs of the program's own texts (one
// with only ASCII glyphs, as other hex files have) is refused with the character it lacks,
// where it would otherwise leave every Japanese caption blank.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/startup.h"
#include "platform/screen/font.h"

namespace {

TEST(FontCheck, AFontWithoutTheJapaneseGlyphsIsRefused) {
  const std::string path = std::string(MOMIRO_BINARY_DIR) + "/ascii_only_font.hex";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_TRUE(f);
  for (int c = 0x20; c < 0x7F; ++c) std::fprintf(f, "%04X:%s\n", c, std::string(32, '0').c_str());
  std::fclose(f);
  ASSERT_TRUE(LoadFontFile(path)) << LastFailure();
  EXPECT_FALSE(FontCoversOwnTexts());
  EXPECT_NE(LastFailure().find("U+"), std::string::npos) << LastFailure();
  EXPECT_NE(LastFailure().find("unifont"), std::string::npos) << LastFailure();

  // The table the Windows program carries holds them too.
  if (LoadBuiltinFont()) {
    EXPECT_TRUE(FontCoversOwnTexts()) << LastFailure();
  }

  ASSERT_TRUE(LoadFontFile("/usr/share/unifont/unifont_jp.hex")) << LastFailure();
  EXPECT_TRUE(FontCoversOwnTexts()) << LastFailure();
}

}  // namespace
