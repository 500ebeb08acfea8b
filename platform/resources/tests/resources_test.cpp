// The resource block, the blocks compiled into a program, icon files and
// the resource compiler.
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>
#include <winuser.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <random>

#include "bitmap_io.h"
#include "icon_format.h"
#include "module_resources.h"
#include "resource_format.h"
#include "script.h"

namespace {

namespace fs = std::filesystem;
using resources::Name;

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Covers an ordinal and a string name, one id shared by two types, and an entry with no data. The
// damage cases below patch fixed offsets, so they need the ordinal bitmap first and the
// string-named one second, in the order of add().
std::vector<uint8_t> sample_block() {
  resources::Writer w;
  EXPECT_TRUE(w.add(resources::kBitmap, Name::id(139), bytes("skin")));
  EXPECT_TRUE(w.add(resources::kBitmap, Name::string("Gold Skin"), bytes("gold")));
  EXPECT_TRUE(w.add(resources::kString, Name::id(139), bytes("a string of the same id")));
  EXPECT_TRUE(w.add(resources::kData, Name::id(1), {}));
  return w.finish();
}

TEST(ResourceBlock, EntriesAreFoundByTypeAndNameWithoutRegardToCase) {
  std::vector<uint8_t> block = sample_block();
  auto d = resources::Directory::open(block);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->entries().size(), 4u);
  auto text = [](const resources::Entry* e) { return std::string(e->data.begin(), e->data.end()); };
  EXPECT_EQ(text(d->find(resources::kBitmap, Name::id(139))), "skin");
  // Built without Name::string, so the text stays lower case and the match has to come from find()
  // itself.
  EXPECT_EQ(text(d->find(resources::kBitmap, Name{0, "gold skin"})), "gold");
  EXPECT_EQ(text(d->find(resources::kString, Name::id(139))), "a string of the same id");
  EXPECT_TRUE(d->find(resources::kData, Name::id(1))->data.empty());
  EXPECT_EQ(d->find(resources::kBitmap, Name::id(140)), nullptr);
  EXPECT_EQ(d->find(resources::kIcon, Name::id(139)), nullptr);

  resources::Writer w;
  EXPECT_TRUE(w.add(resources::kIcon, Name::string("x"), {}));
  std::string why;
  EXPECT_FALSE(w.add(resources::kIcon, Name::string("X"), {}, &why)) << "names are one regardless of case";
  EXPECT_NE(why.find("twice"), std::string::npos);
  EXPECT_FALSE(w.add(resources::kIcon, Name::string(""), {}));
  EXPECT_FALSE(w.add(0, Name::id(1), {}));
}

TEST(ResourceBlock, DamagedBlocksAreRefusedWithAReason) {
  std::vector<uint8_t> good = sample_block();
  // Takes the block by value, so each case damages a fresh copy of the good one; the value is
  // stored little-endian, as the format asks.
  auto put32 = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
  };
  std::vector<uint8_t> bad_magic = good;
  bad_magic[0] = 'X';
  // Entries start at bytes 16 and 32; within one, the name offset is at +4, the data offset at +8
  // and the size at +12. A count of 0x10000000 times 16 bytes is 2^32, which wraps to 0 in 32
  // bits, and 0xFFFFFFF0 added to a data offset wraps to 16 below it, so these two catch checks
  // done in 32-bit sums. The last case gives ordinal 139 a string offset as well.
  const Case cases[] = {
      {"no mark", bad_magic},
      {"other version", put32(good, 4, 2)},
      {"total past the bytes", put32(good, 8, static_cast<uint32_t>(good.size() + 1))},
      {"more entries than room", put32(good, 12, 0x10000000)},
      {"data past the end", put32(good, 16 + 8, static_cast<uint32_t>(good.size()))},
      {"data size past the end", put32(good, 16 + 12, 0xFFFFFFF0)},
      {"string name outside", put32(good, 16 + 16 + 4, static_cast<uint32_t>(good.size() - 1))},
      {"both name kinds", put32(good, 16 + 4, 20)},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(resources::Directory::open(c.block, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
  // Every proper prefix must fail, from no bytes at all to one byte short, since the header states
  // the full size.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(resources::Directory::open(std::span(good.data(), n))) << "truncated to " << n;

  // Random damage never reads outside the block: each entry it accepts lies inside.
  std::mt19937 random(7);
  // The fixed seed repeats the same damage in each run. Up to three bytes change per round, and a
  // block may still open when they fall in a name or in data.
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> b = good;
    for (int k = 0; k < 3; ++k) b[random() % b.size()] = static_cast<uint8_t>(random());
    if (auto d = resources::Directory::open(b))
      for (const auto& e : d->entries()) {
        // The entries view b, so their addresses compare with its ends; even an entry without data
        // has to point into the block, not to null.
        EXPECT_GE(e.data.data(), b.data());
        EXPECT_LE(e.data.data() + e.data.size(), b.data() + b.size());
      }
  }
}

TEST(ProgramResources, TheProgramsOwnBlockAnswersByModule) {
  for (HMODULE module : {static_cast<HMODULE>(nullptr), GetModuleHandleA(nullptr)}) {
    DWORD error = 0;
    auto bmp = resources::find(module, resources::kBitmap, Name::id(139), &error);
    ASSERT_TRUE(bmp) << "error " << error;
    gdi::Image image;
    ASSERT_TRUE(gdi::decode_bmp(bmp->data(), bmp->size(), image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.pixels[0], 0xFF0000u) << "top left is red";
  }
  DWORD error = 0;
  auto named = resources::find(nullptr, resources::kBitmap, *resources::name_from("NAMED SKIN"), &error);
  EXPECT_TRUE(named);
  auto hello = resources::find(nullptr, resources::kString, *resources::name_from(MAKEINTRESOURCEA(57344)), &error);
  ASSERT_TRUE(hello);
  EXPECT_EQ(std::string(hello->begin(), hello->end()), "Hello,\tworld\n");
  EXPECT_TRUE(resources::find(nullptr, resources::kString, *resources::name_from("#7"), &error));

  // Bitmaps exist, so a wrong id is a missing name; no block holds a dialog, so that lookup is a
  // missing type. A handle of no loaded module fails before the blocks are searched.
  EXPECT_FALSE(resources::find(nullptr, resources::kBitmap, Name::id(138), &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_FALSE(resources::find(nullptr, resources::kDialog, Name::id(139), &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_FALSE(resources::find(reinterpret_cast<HMODULE>(0x7654000), resources::kBitmap, Name::id(139), &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  EXPECT_FALSE(resources::name_from(nullptr));
  EXPECT_FALSE(resources::name_from(MAKEINTRESOURCEA(0)));
  EXPECT_FALSE(resources::name_from(""));
  EXPECT_EQ(resources::name_from("#12x")->text, "#12X") << "not a number: a string name";
}

TEST(ProgramResources, TheWindowsCallsFindLoadAndSizeThem) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(139), RT_BITMAP);
  ASSERT_NE(found, nullptr);
  // "#139" parses to the same ordinal, and records are kept by data address, so both lookups give
  // one handle.
  EXPECT_EQ(FindResourceA(GetModuleHandleA(nullptr), "#139", RT_BITMAP), found) << "one handle per resource";
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* bytes = LockResource(loaded);
  ASSERT_NE(bytes, nullptr);
  auto direct = resources::find(nullptr, resources::kBitmap, Name::id(139), nullptr);
  ASSERT_TRUE(direct);
  EXPECT_EQ(bytes, direct->data());
  EXPECT_EQ(SizeofResource(nullptr, found), direct->size());

  struct Miss {
    LPCSTR name, type;
    DWORD error;
  };
  // The named type "SKINS" and the null name are turned away by FindResourceA before the blocks
  // are searched; the first two rows get their codes from find().
  const Miss misses[] = {
      {MAKEINTRESOURCEA(138), RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEA(139), RT_DIALOG, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {MAKEINTRESOURCEA(139), "SKINS", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {nullptr, RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const Miss& m : misses) {
    SetLastError(0);
    EXPECT_EQ(FindResourceA(nullptr, m.name, m.type), nullptr);
    EXPECT_EQ(GetLastError(), m.error);
  }
  EXPECT_EQ(FindResourceA(reinterpret_cast<HMODULE>(0x7654000), MAKEINTRESOURCEA(139), RT_BITMAP), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

TEST(IconFiles, ACursorRoundTripsAndDamageIsRefused) {
  resources::IconImage image;
  image.width = 3;
  image.height = 2;
  image.hotspot = POINT{2, 1};
  // The two rows differ in colour and mask, so a picture read upside down would not compare equal.
  // Three pixels a row also leave padding in the mask rows, and the hot spot is the last column
  // and row.
  image.color = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0, 0x808080};
  image.mask = {0, 1, 0, 1, 0, 1};
  std::vector<uint8_t> file = resources::encode_icon(image, true);
  auto decoded = resources::decode_icon(file);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->cursor);
  const auto& got = decoded->best(32, 32);
  EXPECT_EQ(got.color, image.color);
  EXPECT_EQ(got.mask, image.mask);
  EXPECT_EQ(got.hotspot.x, 2);
  EXPECT_EQ(got.hotspot.y, 1);

  for (size_t n = 0; n < file.size(); ++n) EXPECT_FALSE(resources::decode_icon(std::span(file.data(), n)));
  std::vector<uint8_t> png = file;
  // The image starts at byte 22, after a 6-byte header and one 16-byte directory entry; the eight
  // bytes written there are the PNG signature.
  std::memcpy(png.data() + 22, "\x89PNG\r\n\x1a\n", 8);
  std::string why;
  EXPECT_FALSE(resources::decode_icon(png, &why));
  EXPECT_NE(why.find("PNG"), std::string::npos);
  std::vector<uint8_t> huge = file;
  huge[22 + 4] = 0;
  huge[22 + 5] = 0x10;  // 4096 pixels wide
  EXPECT_FALSE(resources::decode_icon(huge));
}

// Scripts written to a folder of their own and compiled there.
class Compiler : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/rescomp-test-XXXXXX";
    dir_ = mkdtemp(pattern);
    fs::copy_file(fs::path(SOURCE_DATA) / "three_by_two.bmp", dir_ / "pic.bmp");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path write(const std::string& name, const std::string& text) {
    // The stream is a temporary that closes at the semicolon, so the text is written out before
    // the path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  // The compiler's error for a script, or "" when it compiles.
  std::string compile(const std::string& text, rescomp::Compilation* out = nullptr) {
    rescomp::Compilation local;
    try {
      rescomp::compile_script(write("script.rsc", text), out ? *out : local);
    } catch (const rescomp::Error& e) {
      return e.what();
    }
    return "";
  }
  fs::path dir_;
};

TEST_F(Compiler, AScriptBuildsItsBlockWithNamesFromAHeader) {
  // Covers a hexadecimal value with a suffix, a plain one, one in parentheses and a line that is
  // no define, which must not stop the script.
  write("ids.h", "#define IDB_ONE 0x10L\n#define STYLE_A 1\n#define STYLE_B (4)\nint not_a_define;\n");
  rescomp::Compilation c;
  ASSERT_EQ(compile("include \"ids.h\"\n"
                    "bitmap IDB_ONE \"pic.bmp\"  // the skin\n"
                    "\n"
                    "icon \"APP\" \"pic.bmp\"\n"
                    "define IDS_X STYLE_A | STYLE_B + 2\n"
                    "string IDS_X \"tab\\tquote\\\"hex\\x41\"\n",
                    &c),
            "");
  // STYLE_A is 1 and STYLE_B is 4, so the value is 1 | (4 + 2) = 7, the ordinal the string is
  // found under below.
  EXPECT_EQ(c.symbols.at("IDS_X"), 7);
  std::vector<uint8_t> block = c.block.finish();
  auto d = resources::Directory::open(block);
  ASSERT_TRUE(d);
  ASSERT_TRUE(d->find(resources::kBitmap, Name::id(16)));
  ASSERT_TRUE(d->find(resources::kIcon, Name::string("app")));
  // The script named a BMP here; decoding the entry as an icon shows that the compiler converted
  // it.
  EXPECT_TRUE(resources::decode_icon(d->find(resources::kIcon, Name::string("app"))->data));
  const auto* s = d->find(resources::kString, Name::id(7));
  ASSERT_TRUE(s);
  EXPECT_EQ(std::string(s->data.begin(), s->data.end()), "tab\tquote\"hexA");
  EXPECT_EQ(c.inputs.size(), 4u) << "the script, the header and the picture twice";
}

TEST_F(Compiler, BadScriptsFailNamingTheLine) {
  write("broken.bmp", "BM not really");
  write("pic.ico", "not an icon");
  struct Case {
    const char* script;
    const char* expected;  // part of the message
  };
  // 70000 would become 4464 if cut to 16 bits, so the range has to be checked before narrowing.
  // The picture is three pixels wide, columns 0 to 2, which puts a hot spot at column 3 just
  // outside.
  const Case cases[] = {
      {"picture 1 \"pic.bmp\"", ":1: unknown statement 'picture'"},
      {"\nbitmap 1 \"missing.bmp\"", ":2: cannot read"},
      {"bitmap 1 \"broken.bmp\"", "broken.bmp"},
      {"icon 1 \"pic.ico\"", "not an icon or cursor file"},
      {"bitmap 1 \"pic.bmp\"\nbitmap 1 \"pic.bmp\"", "defined twice"},
      {"bitmap 0 \"pic.bmp\"", "1 to 65535"},
      {"bitmap 70000 \"pic.bmp\"", "1 to 65535"},
      {"bitmap IDB_NOWHERE \"pic.bmp\"", "'IDB_NOWHERE' is not defined"},
      {"string 1 \"bad \\q escape\"", "unknown escape"},
      {"string 1 \"runs on\n", "runs to the end of its line"},
      {"string 1 \"two\" \"strings\"", "at the end of the statement"},
      {"cursor 1 \"pic.bmp\" 3 0", "hot spot"},
      {"bitmap 1 picture", "expected a quoted string"},
      {"bitmap 0x \"pic.bmp\"", "bad number"},
      {"@", "unexpected character"},
  };
  for (const Case& c : cases) {
    // A script that compiles gives "", in which no expected text is found, so a wrongly accepted
    // one fails here as well.
    std::string error = compile(c.script);
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.script << "\n gave: " << error;
  }
}

}  // namespace
