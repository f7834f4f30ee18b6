// The layout loader's snapshot: each question reaches the store once, and
// the answers are the store's own, reals included.
#include "settings/settings_snapshot.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quarn::settings {
namespace {

// Answers from a map and counts the questions that reach it.
class CountingReader final : public SettingsReader {
 public:
  std::map<std::string, std::string, std::less<>> values;
  mutable int asked = 0;

  int32_t GetInt(std::string_view key, int32_t fallback) const override {
    ++asked;
    const auto it = values.find(key);
    return it == values.end() ? fallback : std::stoi(it->second);
  }
  std::string GetString(std::string_view key, std::string_view fallback) const override {
    ++asked;
    const auto it = values.find(key);
    return it == values.end() ? std::string(fallback) : it->second;
  }
};

TEST(SettingsSnapshot, AsksEachQuestionOnceAndAnswersAsTheStore) {
  CountingReader store;
  store.values = {{"Steps0", "1250.5"}, {"Units", "1"}, {"Bad", "x"}};
  const SettingsSnapshot snapshot(store);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(snapshot.GetReal("Steps0", "2000"), 1250.5);
    EXPECT_EQ(snapshot.GetReal("Steps1", "2000"), 2000.0);  // absent: the default
    EXPECT_EQ(snapshot.GetReal("Bad", "2000"), 0.0);        // not a number: 0, as the store reads it
    EXPECT_EQ(snapshot.GetInt("Units", 0), 1);
    EXPECT_EQ(snapshot.GetString("Steps0", ""), "1250.5");
  }
  EXPECT_EQ(store.asked, 5);
  // Another default is another question: the key may be absent.
  EXPECT_EQ(snapshot.GetReal("Steps1", "10"), 10.0);
  EXPECT_EQ(snapshot.GetInt("Missing", 7), 7);
  EXPECT_EQ(snapshot.GetInt("Missing", 8), 8);
  EXPECT_EQ(store.asked, 8);
}

}  // namespace
}  // namespace quarn::settings
