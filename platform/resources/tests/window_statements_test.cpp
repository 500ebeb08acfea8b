// The compiler's statements for dialog templates, menus and accelerator tables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <windows.h>
#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "resource_format.h"
#include "resource_templates.h"
#include "script.h"

namespace fs = std::filesystem;
namespace res = user32::res;
using resources::Name;

namespace {

class WindowStatements : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/rescomp-window-test-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The compiler's error for a script, or "" when it compiles (into `out`).
  std::string compile(const std::string& text, rescomp::Compilation* out = nullptr) {
    rescomp::Compilation local;
    std::ofstream(dir_ / "script.rsc", std::ios::binary) << text;
    try {
      rescomp::compile_script(dir_ / "script.rsc", out ? *out : local);
    } catch (const rescomp::Error& e) {
      return e.what();
    }
    return "";
  }
  // The resources of a script that compiles; none, with the compiler's error
  // reported, when it does not.
  std::optional<resources::Directory> resources_of(const std::string& text) {
    rescomp::Compilation c;
    std::string error = compile(text, &c);
    EXPECT_EQ(error, "");
    if (!error.empty()) return std::nullopt;
    block_ = c.block.finish();
    return resources::Directory::open(block_);
  }
  fs::path dir_;
  std::vector<uint8_t> block_;  // what resources_of's directory views
};

TEST_F(WindowStatements, ADialogKeepsItsControlsStylesAndItems) {
  auto dir = resources_of("define IDD_ABOUT 100\n"
                          "dialog IDD_ABOUT, 0, 0, 174, 151 {\n"
                          "  caption \"    About Nova\"\n"
                          "  style WS_POPUP | WS_SYSMENU | DS_MODALFRAME\n"
                          "  font 8, \"MS Sans Serif\"\n"
                          "  ltext \"Vireo Nova A \", 1075, 10, 10, 100, 8\n"
                          "  combobox 1015 10 30 80 60 CBS_DROPDOWNLIST {\n"
                          "    \"Analog\" \"ADAT\"\n"
                          "  }\n"
                          "  control \"\" 1227 \"SysTabControl32\" WS_TABSTOP 5 50 160 60\n"
                          "  autoradiobutton \"&44.1\" 2085 10 120 40 10 WS_GROUP | WS_TABSTOP\n"
                          "  bitmap 139 -1 120 5\n"
                          "  defpushbutton \"OK\" IDOK 118 130 50 14\n"
                          "  control \"\" 1131 \"{9A905420-364F-11CF-8377-F5ABEBDFD918}\" WS_TABSTOP 5 5 30 30 {\n"
                          "    \"8=239\" \"18=255\"\n"
                          "  }\n"
                          "}\n");
  ASSERT_TRUE(dir);
  const resources::Entry* e = dir->find(resources::kDialog, Name::id(100));
  ASSERT_NE(e, nullptr);
  auto d = res::decode_dialog(e->data.data(), e->data.size());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->title, "    About Nova");
  EXPECT_EQ(d->style, static_cast<uint32_t>(WS_POPUP | WS_SYSMENU | DS_MODALFRAME | WS_CAPTION | DS_SETFONT));
  EXPECT_EQ(d->cx, 174);
  EXPECT_EQ(d->point_size, 8);
  ASSERT_EQ(d->items.size(), 7u);
  EXPECT_EQ(d->items[0].class_name, "Static");
  EXPECT_EQ(d->items[0].style, static_cast<uint32_t>(SS_LEFT | WS_GROUP | WS_CHILD | WS_VISIBLE));
  EXPECT_EQ(d->items[0].text.text, "Vireo Nova A ");
  EXPECT_EQ(d->items[1].list, (std::vector<std::string>{"Analog", "ADAT"}));
  EXPECT_EQ(d->items[1].style & 3u, static_cast<uint32_t>(CBS_DROPDOWNLIST));
  EXPECT_EQ(d->items[2].class_name, "SysTabControl32");
  EXPECT_EQ(d->items[2].id, 1227);
  EXPECT_EQ(d->items[3].style & (WS_GROUP | WS_TABSTOP), static_cast<uint32_t>(WS_GROUP | WS_TABSTOP));
  EXPECT_EQ(d->items[4].text.ordinal, 139) << "a picture names its bitmap";
  EXPECT_EQ(d->items[4].id, 0xFFFF);
  EXPECT_EQ(d->items[4].style & SS_TYPEMASK, static_cast<uint32_t>(SS_BITMAP));
  EXPECT_EQ(d->items[5].style & BS_TYPEMASK, static_cast<uint32_t>(BS_DEFPUSHBUTTON));
  EXPECT_EQ(d->items[6].list, (std::vector<std::string>{"8=239", "18=255"})) << "a hosted control's creation data";
}

TEST_F(WindowStatements, MenusAndAcceleratorsKeepTheirFlags) {
  auto dir = resources_of("menu 128 {\n"
                          "  popup \"&File\" {\n"
                          "    item \"&Export Presets...\" 32786\n"
                          "    separator\n"
                          "    item \"E&xit\" 57665\n"
                          "  }\n"
                          "  popup \"&Card select\" { item \"&1: Add Card\" 32772 GRAYED }\n"
                          "  item \"&Help\" 57664 help\n"
                          "}\n"
                          "accelerators 128 {\n"
                          "  VK_F1, 57664, virtkey\n"
                          "  \"^X\" 57665\n"
                          "  \"q\" 1 alt\n"
                          "  65 2 virtkey shift control\n"
                          "}\n");
  ASSERT_TRUE(dir);
  const resources::Entry* m = dir->find(resources::kMenu, Name::id(128));
  ASSERT_NE(m, nullptr);
  auto items = res::decode_menu(m->data.data(), m->data.size());
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[0].children.size(), 3u);
  EXPECT_EQ((*items)[0].children[1].flags & MF_SEPARATOR, static_cast<uint16_t>(MF_SEPARATOR));
  EXPECT_EQ((*items)[1].children[0].flags & MF_GRAYED, static_cast<uint16_t>(MF_GRAYED));
  EXPECT_EQ((*items)[2].flags & MF_HELP, static_cast<uint16_t>(MF_HELP));
  EXPECT_EQ((*items)[2].id, 57664);
  const resources::Entry* a = dir->find(resources::kAccelerator, Name::id(128));
  ASSERT_NE(a, nullptr);
  auto table = res::decode_accelerators(a->data.data(), a->data.size());
  ASSERT_TRUE(table);
  ASSERT_EQ(table->size(), 4u);
  EXPECT_EQ((*table)[0].key, VK_F1);
  EXPECT_EQ((*table)[0].virt, FVIRTKEY);
  EXPECT_EQ((*table)[1].key, 24) << "^X is the control character";
  EXPECT_EQ((*table)[2].virt, FALT);
  EXPECT_EQ((*table)[3].virt, FVIRTKEY | FSHIFT | FCONTROL);
}

TEST_F(WindowStatements, BadTemplatesFailNamingTheLine) {
  struct Case {
    const char* script;
    const char* expected;
  };
  const Case cases[] = {
      {"dialog 1 0 0 -5 10 {\n}", "size is not negative"},
      {"dialog 1 0 0 10 10 {\n  wobble 1 2 3\n}", ":2: 'wobble' is no statement of a dialog"},
      {"dialog 1 0 0 10 10 {\n  pushbutton \"OK\" 70000 0 0 10 10\n}", "control id is -1 to 65535"},
      {"dialog 1 0 0 10 10 {\n  pushbutton \"OK\" 1 0 0 40000 10\n}", "-32768 to 32767"},
      {"dialog 1 0 0 10 10 {\n  font 200 \"Arial\"\n}", "1 to 72 points"},
      {"dialog 1 0 0 10 10 {\n  control \"x\" 1 \"\" 0 0 0 1 1\n}", "needs a window class"},
      {"dialog 1 0 0 10 10 {\n  ltext \"x\" 1 0 0 1 1 NO_SUCH_STYLE\n}", "'NO_SUCH_STYLE' is not defined"},
      {"dialog 1 0 0 10 10\n", "expected '{'"},
      {"menu 1 {\n  item \"\" 5\n}", "needs a text"},
      {"menu 1 {\n  item \"x\" 5 bold\n}", "'bold' is no menu item option"},
      {"menu 1 {\n  wibble\n}", "no statement of a menu"},
      {"accelerators 1 {\n}", "no keys"},
      {"accelerators 1 {\n  \"ab\" 1\n}", "one character"},
      {"accelerators 1 {\n  \"a\" 1 shift\n}", "virtkey keys only"},
      {"accelerators 1 {\n  VK_F1 1 virtkey sideways\n}", "no accelerator option"},
      {"dialog 1 0 0 10 10 {\n}\ndialog 1 0 0 10 10 {\n}", "defined twice"},
  };
  // The loop goes on after a mismatch, so one run reports each script whose message differs.
  for (const Case& c : cases) {
    std::string error = compile(c.script);
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.script << "\n gave: " << error;
  }
}

}  // namespace
