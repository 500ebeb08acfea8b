// BMP decoding (every depth, both row orders, RLE) and rejection of damaged
// files; PNG pictures of bitmaps.
#include <gtest/gtest.h>
#include <png.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "bitmap_io.h"

namespace {

// Little-endian writer for hand-made files.
struct Bytes {
  std::vector<uint8_t> v;
  // Returns the writer itself, so a header can be written as one chain of calls.
  Bytes& u8(uint8_t x) {
    v.push_back(x);
    return *this;
  }
  // Low byte first: 0x1234 is stored as 34 12, and u32 builds on the same order.
  Bytes& u16(uint16_t x) { return u8(x & 0xFF).u8(x >> 8); }
  Bytes& u32(uint32_t x) { return u16(x & 0xFFFF).u16(x >> 16); }
  Bytes& raw(std::initializer_list<uint8_t> xs) {
    v.insert(v.end(), xs);
    return *this;
  }
};

// The defaults describe a 3x2, 24-bit, uncompressed, bottom-up picture, so a case sets just the
// fields it changes. The sizes and the colour count in the headers are worked out from the vectors
// when file() runs.
struct Bmp {
  int32_t width = 3, height = 2;
  uint16_t bpp = 24, planes = 1;
  uint32_t compression = BI_RGB;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint8_t> bits;
  int32_t offset_delta = 0;  // added to bfOffBits

  std::vector<uint8_t> file() const {
    Bytes h;
    // Negative widths and heights convert to uint32_t modulo 2^32, which writes their two's
    // complement bytes: -2 becomes FE FF FF FF.
    h.u32(40).u32(width).u32(height).u16(planes).u16(bpp).u32(compression).u32(static_cast<uint32_t>(bits.size()));
    h.u32(2835).u32(2835).u32(static_cast<uint32_t>(palette.size())).u32(0);
    for (uint32_t c : palette) h.u32(c);
    Bytes f;
    // The pixels follow the 14-byte file header, the 40-byte info header and the colour table, so
    // three colours give 14 + 40 + 12 = 66. offset_delta falsifies this field without moving the
    // pixels.
    uint32_t off = 14 + static_cast<uint32_t>(h.v.size()) + offset_delta;
    f.u8('B').u8('M').u32(static_cast<uint32_t>(14 + h.v.size() + bits.size())).u16(0).u16(0).u32(off);
    f.v.insert(f.v.end(), h.v.begin(), h.v.end());
    f.v.insert(f.v.end(), bits.begin(), bits.end());
    return f.v;
  }
};

constexpr uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0;

TEST(Bmp, DecodesEveryDepthAndRowOrder) {
  struct Case {
    const char* name;
    Bmp bmp;
    std::vector<uint32_t> expected;  // top row first
    bool mono;
  };
  std::vector<Case> cases;
  {
    Bmp b;  // 24-bit bottom-up: the first row in the file is the bottom row
    // Pixels are stored blue, green, red. Three of them take 9 bytes, and rows are padded to a
    // multiple of 4, hence the 3 zero bytes.
    b.bits = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,   // bottom: R G B + pad
              255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0};  // top: W K R + pad
    cases.push_back({"24-bit bottom-up", b, {W, K, R, R, G, B}, false});
  }
  {
    Bmp b;  // 32-bit top-down
    b.bpp = 32;
    // A negative height means the first row in the file is the top one.
    b.height = -2;
    b.bits = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0};
    cases.push_back({"32-bit top-down", b, {R, G, B, W, K, R}, false});
  }
  {
    Bmp b;  // 16-bit 5-5-5
    b.bpp = 16;
    b.height = 1;
    // Little-endian words 0x7C00, 0x03E0 and 0x001F: full red, green and blue. The last two bytes
    // pad the row from 6 to 8.
    b.bits = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0, 0};
    // Five bits of 31 are 248: the channel's bits become the colour's high bits.
    cases.push_back({"16-bit 5-5-5", b, {0xF80000, 0x00F800, 0x0000F8}, false});
  }
  {
    Bmp b;  // 8-bit with a 3-entry colour table
    b.bpp = 8;
    b.palette = {R, G, B};
    // One index per pixel and one pad byte per row. The bottom row 2 1 0 is B G R and the top row
    // 0 0 2 is R R B.
    b.bits = {2, 1, 0, 0, 0, 0, 2, 0};
    cases.push_back({"8-bit palette", b, {R, R, B, B, G, R}, false});
  }
  {
    Bmp b;  // 4-bit
    b.bpp = 4;
    b.height = 1;
    b.palette = {K, W, R};
    // The high nibble is the left pixel, so 0x21 0x00 reads as indices 2, 1, 0.
    b.bits = {0x21, 0x00, 0, 0};
    cases.push_back({"4-bit palette", b, {R, W, K}, false});
  }
  {
    Bmp b;  // 1-bit black and white: a monochrome bitmap
    b.bpp = 1;
    b.palette = {K, W};
    // The highest bit is the left pixel: 0xA0 starts 101, giving W K W at the bottom, and 0x40
    // starts 010, giving K W K on top.
    b.bits = {0xA0, 0, 0, 0, 0x40, 0, 0, 0};
    cases.push_back({"1-bit mono", b, {K, W, K, W, K, W}, true});
  }
  {
    Bmp b;  // 1-bit with colours: not monochrome
    b.bpp = 1;
    b.height = 1;
    b.palette = {R, B};
    b.bits = {0x40, 0, 0, 0};
    cases.push_back({"1-bit colour", b, {R, B, R}, false});
  }
  {
    Bmp b;  // RLE8: a run, an absolute run, end of line, end of bitmap
    b.bpp = 8;
    b.compression = BI_RLE8;
    b.palette = {K, R, G};
    // 2,1 is two pixels of index 1 and 1,2 one of index 2; 0,0 ends the bottom row. 0,3 introduces
    // three literal indices, 2 1 2, plus a pad byte to keep codes on even offsets, and 0,1 ends
    // the bitmap.
    b.bits = {2, 1, 1, 2, 0, 0, 0, 3, 2, 1, 2, 0, 0, 1};
    cases.push_back({"RLE8", b, {G, R, G, R, R, G}, false});
  }
  for (const Case& c : cases) {
    auto data = c.bmp.file();
    gdi::Image image;
    std::string error;
    ASSERT_TRUE(gdi::decode_bmp(data.data(), data.size(), image, &error)) << c.name << ": " << error;
    EXPECT_EQ(image.pixels, c.expected) << c.name;
    EXPECT_EQ(image.mono, c.mono) << c.name;
    // Also as a packed DIB (the header straight away, as resources keep them).
    std::vector<uint8_t> packed(data.begin() + 14, data.end());
    // Cutting off the file header also removes bfOffBits, so the pixels must be found from the
    // info header and the colour table size.
    ASSERT_TRUE(gdi::decode_bmp(packed.data(), packed.size(), image, &error)) << c.name << ": " << error;
    EXPECT_EQ(image.pixels, c.expected) << c.name << " (packed)";
  }
}

TEST(Bmp, RejectsDamagedAndAbsurdFiles) {
  Bmp good;
  good.bits.assign(16, 0);
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases;
  auto with = [&](const char* name, auto change) {
    // Works on a copy, so changes do not carry over from one case to the next.
    Bmp b = good;
    change(b);
    cases.push_back({name, b.file()});
  };
  with("zero width", [](Bmp& b) { b.width = 0; });
  with("negative width", [](Bmp& b) { b.width = -3; });
  with("zero height", [](Bmp& b) { b.height = 0; });
  with("too wide", [](Bmp& b) { b.width = 16385; });
  with("too tall", [](Bmp& b) { b.height = -20000; });
  with("two planes", [](Bmp& b) { b.planes = 2; });
  with("7 bits", [](Bmp& b) { b.bpp = 7; });
  with("unknown compression", [](Bmp& b) { b.compression = 9; });
  with("RLE8 on 24 bits", [](Bmp& b) { b.compression = BI_RLE8; });
  with("truncated pixels", [](Bmp& b) { b.bits.resize(10); });
  with("offset past the end", [](Bmp& b) { b.offset_delta = 1000; });
  with("huge colour table", [](Bmp& b) {
    b.bpp = 8;
    // Eight bits can index 256 colours at most, while the header announces 300 and the file really
    // holds them.
    b.palette.assign(300, 0);
  });
  with("RLE without an end", [](Bmp& b) {
    b.bpp = 8;
    b.compression = BI_RLE8;
    b.palette = {0};
    // A run of two pixels and an end of line, after which the data stops without the 0,1 code.
    b.bits = {2, 0, 0, 0};
  });
  cases.push_back({"empty", {}});
  cases.push_back({"magic only", {'B', 'M'}});
  // The size field agrees with the 30 bytes written here; the 99 stands where the info header
  // gives its own size.
  cases.push_back({"bad header size", Bytes().u8('B').u8('M').u32(30).u32(0).u32(26).u32(99).u32(0).u32(0).u32(0).v});
  for (const Case& c : cases) {
    gdi::Image image;
    std::string error;
    EXPECT_FALSE(gdi::decode_bmp(c.data.data(), c.data.size(), image, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    // Clears the code left by the previous case, so the value checked below has to come from this
    // call.
    SetLastError(0);
    EXPECT_EQ(gdi::load_bitmap(c.data.data(), c.data.size()), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.name;
  }
  // Every prefix of good files either decodes or is rejected; none crashes.
  Bmp rle;
  rle.bpp = 8;
  rle.compression = BI_RLE8;
  rle.palette = {K, R};
  // A run, a literal run with its pad byte, an end of line, a 0,2 move and the end code, so that
  // prefixes stop inside different kinds of code.
  rle.bits = {2, 1, 0, 3, 1, 0, 1, 0, 0, 0, 0, 2, 1, 0, 0, 1};
  for (const Bmp& b : {good, rle}) {
    auto data = b.file();
    for (size_t n = 0; n < data.size(); ++n) {
      gdi::Image image;
      gdi::decode_bmp(data.data(), n, image);
    }
  }
}

TEST(Bmp, LoadsAsDisplayOrMonochromeBitmaps) {
  Bmp colour;
  colour.bits = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0};
  auto data = colour.file();
  HBITMAP b = gdi::load_bitmap(data.data(), data.size());
  ASSERT_TRUE(b);
  BITMAP bm;
  GetObjectA(b, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  // Row 1 is the bottom of the bitmap, which is the first row in the file.
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0));

  // A screenshot of it reads back as the same pixels.
  auto file = std::filesystem::temp_directory_path() / ("gdi_png_" + std::to_string(::getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(gdi::save_bitmap_png(b, file, &error)) << error;
  png_image image{};
  // libpng's simplified API needs the version set, and the rest of the struct zeroed, before
  // reading begins.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
  // Must come after the begin call, which fills in the file's own format, and before
  // PNG_IMAGE_SIZE, which depends on it: 3 x 2 pixels of 3 bytes make 18.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ((std::vector<uint8_t>(rgb.begin(), rgb.begin() + 6)), (std::vector<uint8_t>{255, 255, 255, 0, 0, 0}));
  // Rows are 9 bytes and come top first, so byte 9 is the left pixel of the bottom row.
  EXPECT_EQ((std::vector<uint8_t>(rgb.begin() + 9, rgb.begin() + 12)), (std::vector<uint8_t>{255, 0, 0}));
  std::filesystem::remove(file);
  EXPECT_FALSE(gdi::write_png("/nonexistent-dir/x.png", nullptr, 1, 1, 1, &error));

  // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(b);

  Bmp mono;
  mono.bpp = 1;
  mono.palette = {K, W};
  mono.bits = {0xA0, 0, 0, 0, 0x40, 0, 0, 0};
  data = mono.file();
  HBITMAP m = gdi::load_bitmap(data.data(), data.size());
  GetObjectA(m, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  DeleteObject(m);
  DeleteDC(dc);
  EXPECT_EQ(gdi::load_bitmap_file("/nonexistent/skin.bmp", &error), nullptr);
}

}  // namespace
