// layer_rules ROOT: checks every quoted include under ROOT against the table
// of layers in ROOT/docs/architecture.md; prints each finding, fails on one.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/layers/layer_rules.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: layer_rules SOURCE-ROOT\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  std::ifstream doc(root / "docs/architecture.md", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(doc)), std::istreambuf_iterator<char>());
  const quarn::layers::TableOrError parsed = quarn::layers::ParseLayerTable(text);
  if (!parsed.table) {
    std::fprintf(stderr, "docs/architecture.md: %s\n", parsed.error.c_str());
    return 1;
  }
  const auto findings = quarn::layers::CheckTree(*parsed.table, root);
  for (const std::string& f : findings) std::printf("%s\n", f.c_str());
  std::printf("%zu layers, %zu findings\n", parsed.table->layers.size(), findings.size());
  return findings.empty() ? 0 : 1;
}
