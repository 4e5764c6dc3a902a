// F12's picture: the composed screen at the window's whole-number scale, each screen pixel a
// square of scale x scale pixels of the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/screen/graphics.h"
#include "platform/screen/picture.h"
#include "platform/os/temp_folder.h"

namespace {

// PNG stores its integers highest byte first: 00 00 02 80 reads as 2 * 256 + 128 = 640. The caller
// must make sure that at + 3 lies inside bytes.
uint32_t BigEndian(const std::vector<unsigned char>& bytes, size_t at) {
  // The cast comes first because a byte promotes to int, where 0x80 or more shifted by 24 would
  // not fit.
  return static_cast<uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

TEST(PictureTest, IsTheScreenAtTheScale) {
  const testfolder::TempFolder folder("momiro-picture");
  const std::string path = (folder / "picture.png").string();
  for (int scale : {1, 3}) {
    ASSERT_TRUE(SavePicture(path, scale));
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Signature 8, chunk length 4, type 4, width 4 and height 4 make 24 bytes; ASSERT stops here
    // before the reads below could run past the end.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(BigEndian(png, 16), static_cast<uint32_t>(ScreenWidth * scale));
    EXPECT_EQ(BigEndian(png, 20), static_cast<uint32_t>(ScreenHeight * scale));
  }
  std::filesystem::remove(path);
  EXPECT_FALSE(SavePicture("/nonexistent-folder/x.png", 2));
}

}  // namespace
