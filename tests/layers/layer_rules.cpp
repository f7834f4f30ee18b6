/*
 * Turns the layer table of a markdown text into rules and holds a source tree against them.
 * ParseLayerTable splits the table into rows with Cells and takes the names from them with
 * Backticked; the resulting LayerTable is then only read. CheckTree walks the tree, places each
 * source and each header it quotes with LayerOf, and asks MayInclude whether the one layer reaches
 * the other. Layers are handed around as pointers into the table, so it must outlive them and its
 * vector must not change meanwhile.
 */
#include "tests/layers/layer_rules.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

namespace quarn::layers {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A row must begin and end with a bar. Both are cut off before splitting, so "| a | b |" gives "a"
// and "b"; any other line gives no cells, which ParseLayerTable takes as no row. The views point
// into the caller's text.
std::vector<std::string_view> Cells(std::string_view line) {
  std::vector<std::string_view> cells;
  line = Trim(line);
  if (line.size() < 2 || line.front() != '|' || line.back() != '|') return cells;
  line = line.substr(1, line.size() - 2);
  for (size_t start = 0;;) {
    const size_t bar = line.find('|', start);
    cells.push_back(Trim(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start)));
    if (bar == std::string_view::npos) return cells;
    start = bar + 1;
  }
}

// Text outside the backticks is dropped, so "every layer (`*`)" yields just "*". A backtick
// without a partner ends the search.
std::vector<std::string> Backticked(std::string_view cell) {
  std::vector<std::string> names;
  for (size_t open = cell.find('`'); open != std::string_view::npos; open = cell.find('`', open + 1)) {
    const size_t close = cell.find('`', open + 1);
    if (close == std::string_view::npos) break;
    names.emplace_back(cell.substr(open + 1, close - open - 1));
    // Go on behind the closing backtick; otherwise it would be taken as the opening of the next
    // name.
    open = close;
  }
  return names;
}

// A slash is what tells a header path from a layer name in the "may include" column.
bool IsPath(std::string_view name) { return name.find('/') != std::string_view::npos; }

const Layer* Named(const LayerTable& table, std::string_view name) {
  for (const Layer& l : table.layers)
    if (l.name == name) return &l;
  return nullptr;
}

// How many characters of `path` the entry matches; 0 when it does not.
size_t Match(std::string_view entry, std::string_view path) {
  // Three forms: "mid/low_*" matches a prefix, "mid/" a whole folder, anything else just the
  // identical path. For "mid/low_x.h" the first gives 8 and the second 4, which lets LayerOf
  // prefer the narrower entry.
  if (!entry.empty() && entry.back() == '*')
    entry.remove_suffix(1);
  else if (!entry.empty() && entry.back() != '/')
    return entry == path ? entry.size() : 0;
  return path.substr(0, entry.size()) == entry ? entry.size() : 0;
}

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TableOrError ParseLayerTable(std::string_view markdown) {
  LayerTable table;
  bool inTable = false;
  size_t pos = 0;
  while (pos < markdown.size()) {
    const size_t nl = markdown.find('\n', pos);
    const std::string_view line =
        markdown.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? markdown.size() : nl + 1;
    const std::vector<std::string_view> cells = Cells(line);
    if (!inTable) {
      // The head must read exactly so after trimming; further columns, such as "Qt", are allowed
      // and ignored.
      inTable = cells.size() >= 3 && cells[0] == "layer" && cells[1] == "code" && cells[2] == "may include";
      continue;
    }
    if (cells.size() < 3) break;                                                // the table ends
    if (cells[0].find_first_not_of("-: ") == std::string_view::npos) continue;  // the rule under the head
    const std::vector<std::string> name = Backticked(cells[0]);
    if (name.size() != 1) return {std::nullopt, "a row without one layer name: " + std::string(line)};
    table.layers.push_back(Layer{name[0], Backticked(cells[1]), Backticked(cells[2])});
    if (table.layers.back().code.empty()) return {std::nullopt, "layer " + name[0] + " holds no code"};
  }
  if (table.layers.empty()) return {std::nullopt, "no table of layers (| layer | code | may include |)"};
  // Checked after all rows are read, so a row may name a layer defined further down.
  for (const Layer& l : table.layers)
    for (const std::string& n : l.mayInclude)
      if (n != "*" && !IsPath(n) && !Named(table, n))
        return {std::nullopt, "layer " + l.name + " may include " + n + ", which is no layer of the table"};
  return {std::move(table), {}};
}

std::vector<std::string> QuotedIncludes(std::string_view source) {
  std::vector<std::string> names;
  size_t pos = 0;
  while (pos < source.size()) {
    const size_t nl = source.find('\n', pos);
    std::string_view line = Trim(source.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
    pos = nl == std::string_view::npos ? source.size() : nl + 1;
    if (line.empty() || line.front() != '#') continue;
    // Spaces may stand between the hash and the word: "#  include" counts too.
    line = Trim(line.substr(1));
    if (line.substr(0, 7) != "include") continue;
    line = Trim(line.substr(7));
    if (line.empty() || line.front() != '"') continue;
    const size_t close = line.find('"', 1);
    if (close != std::string_view::npos) names.emplace_back(line.substr(1, close - 1));
  }
  return names;
}

// Lengths must be strictly greater, so a non-match (0) never places a file, and of two equally
// long matches the earlier one in the table stays.
const Layer* LayerOf(const LayerTable& table, std::string_view path) {
  const Layer* best = nullptr;
  size_t bestLength = 0;
  for (const Layer& l : table.layers)
    for (const std::string& entry : l.code)
      if (const size_t n = Match(entry, path); n > bestLength) {
        best = &l;
        bestLength = n;
      }
  return best;
}

bool MayInclude(const LayerTable& table, const Layer& from, std::string_view path, const Layer& to) {
  // The layers `from` reaches, itself first; a cycle in the table ends at
  // a layer already seen.
  std::vector<const Layer*> reached{&from};
  std::set<std::string_view> seen{from.name};
  // By index, since the loop body appends to `reached`. With top naming mid and mid naming low,
  // the list grows to top, mid, low, and so top may include low.
  for (size_t i = 0; i < reached.size(); ++i) {
    // Compares addresses, so `from` and `to` must both come from this very table.
    if (reached[i] == &to) return true;
    for (const std::string& n : reached[i]->mayInclude) {
      if (n == "*") return true;
      if (IsPath(n)) {
        // A header path opens that one file and not its layer: nothing is added to `reached`.
        if (n == path) return true;
      } else if (seen.insert(n).second) {
        if (const Layer* next = Named(table, n)) reached.push_back(next);
      }
    }
  }
  return false;
}

std::vector<std::string> CheckTree(const LayerTable& table, const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::vector<std::string> findings;
  std::vector<fs::path> sources;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    if (it->is_directory()) {
      // Keeps the iterator from descending into this folder; the walk goes on with its neighbours.
      if (p.filename().string().front() == '.' || fs::exists(p / "CMakeCache.txt")) it.disable_recursion_pending();
      continue;
    }
    if (p.extension() == ".h" || p.extension() == ".cpp") sources.push_back(p);
  }
  // Directory order is unspecified; sorting makes the findings come out the same on each run.
  std::sort(sources.begin(), sources.end());
  for (const fs::path& p : sources) {
    // Relative and with forward slashes, the form in which the table's entries are written.
    const std::string path = p.lexically_relative(root).generic_string();
    const Layer* from = LayerOf(table, path);
    if (!from) {
      findings.push_back(path + ": in no layer of the table");
      continue;
    }
    for (const std::string& name : QuotedIncludes(ReadText(p))) {
      // As the compiler looks: beside the file first, then from the root.
      fs::path target = (p.parent_path() / name).lexically_normal();
      if (!fs::exists(target)) target = (root / name).lexically_normal();
      if (!fs::exists(target)) continue;  // made by the build (uic, moc)
      // The path is normalized by now: "../top/t.h" included from mid/b.cpp has become "top/t.h",
      // which LayerOf can match.
      const std::string included = target.lexically_relative(root).generic_string();
      const Layer* to = LayerOf(table, included);
      if (!to) continue;  // reported as a file of its own
      if (MayInclude(table, *from, included, *to)) continue;
      std::string finding = path;
      finding += ": #include \"" + name + "\": ";
      finding += from->name + " may not include " + to->name;
      findings.push_back(std::move(finding));
    }
  }
  return findings;
}

}  // namespace quarn::layers
