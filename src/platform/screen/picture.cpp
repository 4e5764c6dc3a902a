/*
 * Turns the composed screen into PNG bytes in memory and, on request, puts them in a file.
 * SavePicture composes the frame, hands it to EncodePicture and opens the file only once there are
 * bytes to write. An empty string carries an encoding failure along that path. No state is kept
 * between calls.
 */
#include "platform/screen/picture.h"

#include <algorithm>
#include <cstdio>

#include "platform/os/appendfile.h"
#include "platform/os/paths.h"
#include "platform/screen/compose.h"
#include "platform/screen/graphics.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO  // the bytes are written by the callers
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

std::string EncodePicture(const std::vector<uint32_t>& screen, int scale) {
  scale = std::clamp(scale, 1, MaxPictureScale);
  const int width = ScreenWidth * scale, height = ScreenHeight * scale;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    // Each source pixel becomes a scale x scale block: at scale 2, output rows 798 and 799 both
    // read source row 399.
    const uint32_t* row = screen.data() + static_cast<size_t>(y / scale) * ScreenWidth;
    uint8_t* out = rgb.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = row[x / scale];
      // 0x00FF8000 is stored as the bytes FF, 80, 00.
      out[x * 3] = static_cast<uint8_t>(pixel >> 16);
      out[x * 3 + 1] = static_cast<uint8_t>(pixel >> 8);
      out[x * 3 + 2] = static_cast<uint8_t>(pixel);
    }
  }
  std::string png;
  if (!stbi_write_png_to_func(AppendBytes, &png, width, height, 3, rgb.data(), width * 3)) png.clear();
  return png;
}

bool SavePicture(const std::string& path, int scale) {
  const std::string png = EncodePicture(ComposeScreen(), scale);
  std::FILE* f = png.empty() ? nullptr : OpenFileForWriting(path);
  if (!f) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose stands first in the test so that the file is closed even after a short write; buffered
  // bytes may also fail only here.
  if (std::fclose(f) == 0 && written) return true;
  RemoveFile(path);
  return false;
}

bool SaveScreenshot(const std::string& path) { return SavePicture(path, 1); }
