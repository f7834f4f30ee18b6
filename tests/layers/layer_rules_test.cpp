#include "tests/layers/layer_rules.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace quarn::layers {
namespace {

// Five layers, the shape of the real table: a file prefix inside a folder of
// another layer, a header that a higher layer may include alone, and tests
// that may include everything.
constexpr std::string_view kDoc = R"(# Architecture

| library | folder |
|---|---|
| `not` | `a layer table` |

| layer | code | may include | Qt |
|---|---|---|---|
| `low` | `low/`, `mid/low_*` | | none |
| `mid` | `mid/` | `low` | none |
| `top` | `top/` | `mid`, `side/ids.h` | Widgets |
| `side` | `side/` | `low` | none |
| `tests` | `tests/` | every layer (`*`) | |

After the table.
)";

LayerTable Table() {
  TableOrError t = ParseLayerTable(kDoc);
  EXPECT_TRUE(t.table) << t.error;
  return t.table.value_or(LayerTable{});
}

TEST(LayerRules, ReadsTheTableOfLayers) {
  const LayerTable t = Table();
  ASSERT_EQ(t.layers.size(), 5u);
  EXPECT_EQ(t.layers[0].name, "low");
  EXPECT_EQ(t.layers[0].code, (std::vector<std::string>{"low/", "mid/low_*"}));
  EXPECT_TRUE(t.layers[0].mayInclude.empty());
  EXPECT_EQ(t.layers[2].mayInclude, (std::vector<std::string>{"mid", "side/ids.h"}));
  EXPECT_EQ(t.layers[4].mayInclude, (std::vector<std::string>{"*"}));
}

TEST(LayerRules, RefusesATableItCannotTrust) {
  const struct {
    const char* what;
    std::string_view doc;
  } cases[] = {
      {"no table", "# Architecture\n\nText only.\n"},
      {"an unknown layer", "| layer | code | may include |\n|---|---|---|\n| `a` | `a/` | `b` |\n"},
      {"a row without code", "| layer | code | may include |\n|---|---|---|\n| `a` | | |\n"},
      {"a row without a name", "| layer | code | may include |\n|---|---|---|\n| a | `a/` | |\n"},
  };
  for (const auto& c : cases) EXPECT_FALSE(ParseLayerTable(c.doc).table) << c.what;
}

TEST(LayerRules, FindsQuotedIncludesOnly) {
  EXPECT_EQ(QuotedIncludes("#include \"a/b.h\"\n"
                           "#include <vector>\n"
                           "  #  include \"c.h\"  // why\n"
                           "// #include \"commented.h\"\n"
                           "x = \"#include \\\"in a string\\\"\";\n"
                           "#include \"unclosed.h\n"
                           "#pragma once\n"
                           "#include \"last.h\""),
            (std::vector<std::string>{"a/b.h", "c.h", "last.h"}));
}

TEST(LayerRules, TheLongestEntryPlacesAFile) {
  const LayerTable t = Table();
  const struct {
    const char* path;
    const char* layer;  // null: in no layer
  } cases[] = {
      {"low/a.h", "low"},     {"mid/a.cpp", "mid"},   {"mid/low_x.h", "low"},  // the file prefix beats its folder
      {"mid/lowx.h", "mid"},  {"top/sub/a.h", "top"}, {"side/ids.h", "side"},
      {"other/a.h", nullptr}, {"lowx/a.h", nullptr},  // a folder matches whole
  };
  for (const auto& c : cases) {
    const Layer* l = LayerOf(t, c.path);
    EXPECT_EQ(l ? l->name : "(none)", c.layer ? c.layer : "(none)") << c.path;
  }
}

TEST(LayerRules, EdgesPointDownwardsOnly) {
  const LayerTable t = Table();
  const struct {
    const char* from;
    const char* path;
    bool allowed;
  } cases[] = {
      {"mid/a.cpp", "mid/b.h", true},         // within a layer
      {"mid/a.cpp", "low/a.h", true},         // downwards
      {"top/a.cpp", "low/a.h", true},         // through the layer below
      {"top/a.cpp", "mid/low_x.h", true},     // the prefix belongs to low
      {"low/a.cpp", "mid/a.h", false},        // upwards
      {"mid/low_x.cpp", "mid/a.h", false},    // upwards, though in the same folder
      {"mid/a.cpp", "top/a.h", false},        // upwards
      {"top/a.cpp", "side/ids.h", true},      // the one header allowed
      {"top/a.cpp", "side/other.h", false},   // but not the rest of its layer
      {"mid/a.cpp", "side/ids.h", false},     // a header edge is not inherited downwards
      {"side/a.cpp", "mid/a.h", false},       // sideways
      {"tests/a_test.cpp", "top/a.h", true},  // tests see everything
      {"top/a.cpp", "tests/a.h", false},      // and nothing sees them
  };
  for (const auto& c : cases) {
    const Layer* from = LayerOf(t, c.from);
    const Layer* to = LayerOf(t, c.path);
    ASSERT_TRUE(from && to) << c.from << " " << c.path;
    EXPECT_EQ(MayInclude(t, *from, c.path, *to), c.allowed) << c.from << " -> " << c.path;
  }
}

TEST(LayerRules, ChecksEveryFileOfATree) {
  std::string dir = (std::filesystem::temp_directory_path() / "layer-rules.XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(dir.data()));
  const std::filesystem::path root = dir;
  const auto put = [&](const std::string& path, const std::string& text) {
    std::filesystem::create_directories((root / path).parent_path());
    std::ofstream(root / path) << text;
  };
  put("low/a.h", "#pragma once\n#include \"mid/a.h\"\n");           // upwards
  put("mid/a.h", "#pragma once\n#include \"low/a.h\"\n");           // fine
  put("mid/b.cpp", "#include \"a.h\"\n#include \"../top/t.h\"\n");  // beside it, then upwards
  put("top/t.h", "#include \"ui_generated.h\"\n");                  // made by the build
  put("stray/s.cpp", "\n");                                         // in no layer
  put("build/CMakeCache.txt", "");                                  // a build tree: not read
  put("build/low/x.cpp", "#include \"top/t.h\"\n");
  put(".hidden/low/x.cpp", "#include \"top/t.h\"\n");
  EXPECT_EQ(CheckTree(Table(), root), (std::vector<std::string>{
                                          "low/a.h: #include \"mid/a.h\": low may not include mid",
                                          "mid/b.cpp: #include \"../top/t.h\": mid may not include top",
                                          "stray/s.cpp: in no layer of the table",
                                      }));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace quarn::layers
