// The README's key table is the one the game uses.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "in_keys.h"

namespace {

std::string key_title(const char *name) {
  std::string s = name;
  if (s == "ESC")
    return "Escape";
  if (s == "ENTER")
    return "Enter";
  for (size_t i = 1; i < s.size(); i++)
    s[i] = static_cast<char>(std::tolower(s[i]));
  return s;
}

TEST(Docs, ReadmeKeyTableIsTheGamesKeyTable) {
  std::ifstream in(ZARN_SOURCE_DIR "/README.md");
  ASSERT_TRUE(in) << "README.md";
  std::string line;
  while (std::getline(in, line) && line != "<!-- keys -->") {
  }
  std::getline(in, line); // header
  std::getline(in, line); // rule
  std::vector<std::pair<std::string, std::string>> rows;
  while (std::getline(in, line) && line != "<!-- /keys -->") {
    std::istringstream cells(line);
    std::string empty, key, button;
    std::getline(cells, empty, '|');
    std::getline(cells, key, '|');
    std::getline(cells, button, '|');
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(' '));
      s.erase(s.find_last_not_of(' ') + 1);
      return s;
    };
    rows.push_back({trim(key), trim(button)});
  }
  ASSERT_EQ(rows.size(), std::size(in_keytable));
  for (size_t i = 0; i < rows.size(); i++) {
    std::string button = rows[i].second;
    for (char &c : button)
      c = static_cast<char>(std::toupper(c));
    EXPECT_EQ(rows[i].first, key_title(in_keytable[i].keyname)) << i;
    EXPECT_EQ(button, in_keytable[i].console) << i;
  }
}

} // namespace
