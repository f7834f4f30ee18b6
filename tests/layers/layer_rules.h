#pragma once
// The layer rules of the tree, checked from its sources: the table of
// layers in docs/architecture.md (what code each layer holds and which
// layers and headers it may include) against every quoted include.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::layers {

struct Layer {
  std::string name;
  // Folders ("engine/"), files, or file-name prefixes ("widgets/bitmap24.*").
  std::vector<std::string> code;
  // Layer names and header paths; a named layer brings what it may include.
  std::vector<std::string> mayInclude;
};

struct LayerTable {
  std::vector<Layer> layers;
};

// The first markdown table whose head reads "| layer | code | may include |
// ...": one row a layer, each cell's names in backticks; `*` in the last
// column allows every layer. A reason when there is none or it names a
// layer it does not define.
struct TableOrError {
  std::optional<LayerTable> table;
  std::string error;
};
TableOrError ParseLayerTable(std::string_view markdown);

// The quoted names of the source's #include lines, in order.
std::vector<std::string> QuotedIncludes(std::string_view source);

// The layer whose code holds `path` (relative to the source root): the
// longest matching entry wins. Null when no layer holds it.
const Layer* LayerOf(const LayerTable& table, std::string_view path);

// Whether code of `from` may include the file `path`, which `to` holds.
bool MayInclude(const LayerTable& table, const Layer& from, std::string_view path, const Layer& to);

// One line per include that breaks the rules and per source file of no
// layer, as "path: reason". Reads every .h and .cpp under `root` except
// hidden folders and build trees (a folder with a CMakeCache.txt).
std::vector<std::string> CheckTree(const LayerTable& table, const std::filesystem::path& root);

}  // namespace quarn::layers
