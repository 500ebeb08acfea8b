// The statements for pictures, strings, raw data and names.
#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "bitmap_io.h"
#include "icon_format.h"
#include "script.h"

namespace rescomp {
namespace {

namespace fs = std::filesystem;

// The extension is compared in lower case, so PIC.BMP counts too. Each char passes through
// unsigned char because std::tolower is undefined for negative values other than EOF.
bool is_bmp(const fs::path& file) {
  std::string ext = file.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".bmp";
}

gdi::Image decode_bitmap_file(Parser& p, const fs::path& file, const std::vector<uint8_t>& bytes) {
  gdi::Image image;
  std::string why;
  if (!gdi::decode_bmp(bytes.data(), bytes.size(), image, &why)) p.error(file.string() + ": " + why);
  return image;
}

void bitmap(Parser& p) {
  resources::Name name = p.name();
  fs::path file = p.input_file();
  std::vector<uint8_t> bytes = read_file(p, file);
  // Decoded only as a check, with the image dropped: a broken picture is reported here, while the
  // resource keeps the file's bytes unchanged.
  decode_bitmap_file(p, file, bytes);
  p.add(resources::kBitmap, name, std::move(bytes));
}

// An icon or cursor from its own file format, or from a BMP (every pixel shown).
std::vector<uint8_t> icon_bytes(Parser& p, const fs::path& file, bool cursor, POINT hotspot) {
  std::vector<uint8_t> bytes = read_file(p, file);
  if (is_bmp(file)) {
    gdi::Image image = decode_bitmap_file(p, file, bytes);
    if (image.width > resources::kMaxIconSide || image.height > resources::kMaxIconSide)
      p.error(file.string() + ": an icon is at most 256 x 256 pixels");
    // Hot spots count from 0, so a picture 32 pixels wide takes x from 0 to 31. The 0,0 that
    // icon() passes fits any picture that has pixels.
    if (hotspot.x < 0 || hotspot.y < 0 || hotspot.x >= image.width || hotspot.y >= image.height)
      p.error("the hot spot lies outside the cursor's picture");
    resources::IconImage icon;
    icon.width = image.width;
    icon.height = image.height;
    icon.hotspot = hotspot;
    icon.color = std::move(image.pixels);
    // Sized from icon.color because image.pixels has just been moved away. With every mask value
    // 0, no pixel lets the screen through.
    icon.mask.assign(icon.color.size(), 0);
    return resources::encode_icon(icon, cursor);
  }
  std::string why;
  // Decoding is again only a test; the file's own bytes are returned, with all their sizes and hot
  // spots. The lines below dereference decoded, so they rely on p.error not returning.
  auto decoded = resources::decode_icon(bytes, &why);
  if (!decoded) p.error(file.string() + ": " + why);
  if (decoded->cursor != cursor) p.error(file.string() + (cursor ? ": an icon file, not a cursor" : ": a cursor file, not an icon"));
  return bytes;
}

void icon(Parser& p) {
  resources::Name name = p.name();
  fs::path file = p.input_file();
  p.add(resources::kIcon, name, icon_bytes(p, file, false, POINT{0, 0}));
}

void cursor(Parser& p) {
  resources::Name name = p.name();
  fs::path file = p.input_file();
  POINT hotspot{0, 0};
  // The hot spot may be left out and is then 0,0; once anything follows the file, both numbers are
  // read. It is used for a BMP alone, as a cursor file carries its own.
  if (!p.at_line_end()) {
    hotspot.x = static_cast<LONG>(p.number());
    hotspot.y = static_cast<LONG>(p.number());
  }
  p.add(resources::kCursor, name, icon_bytes(p, file, true, hotspot));
}

void string(Parser& p) {
  // Taken before the number is read, so that the error points at the id itself. The range check
  // also means the cast to 16 bits loses nothing.
  Token at = p.peek();
  long long id = p.number();
  if (id < 1 || id > 65535) p.error_at(at, "a string id is 1 to 65535");
  std::string text = p.string();
  p.add(resources::kString, resources::Name::id(static_cast<uint16_t>(id)),
        std::vector<uint8_t>(text.begin(), text.end()));
}

void data(Parser& p) {
  resources::Name name = p.name();
  fs::path file = p.input_file();
  p.add(resources::kData, name, read_file(p, file));
}

void define(Parser& p) {
  std::string name = p.word();
  // Assignment lets a later define replace an earlier value of the same name, including one put
  // there by an include.
  p.out().symbols[name] = p.number();
}

// The "#define NAME NUMBER" lines of a C header; other lines are passed over.
void include(Parser& p) {
  fs::path file = p.input_file();
  const std::vector<uint8_t> bytes = read_file(p, file);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  static const std::regex line_re(
      R"(^\s*#\s*define\s+([A-Za-z_][A-Za-z0-9_]*)\s+\(?\s*(-?(?:0[xX][0-9A-Fa-f]+|[0-9]+))[uUlL]*\s*\)?\s*(?://.*|/\*.*)?$)");
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, line_re)) continue;
    try {
      p.out().symbols[m[1].str()] = std::stoll(m[2].str(), nullptr, 0);
    } catch (const std::logic_error&) {
      p.error(file.string() + ": the value of " + m[1].str() + " is out of range");
    }
  }
}

const StatementRegistrar kBitmap("bitmap", bitmap);
const StatementRegistrar kIcon("icon", icon);
const StatementRegistrar kCursor("cursor", cursor);
const StatementRegistrar kString("string", string);
const StatementRegistrar kData("data", data);
const StatementRegistrar kDefine("define", define);
const StatementRegistrar kInclude("include", include);

}  // namespace
}  // namespace rescomp
