// The README's key and pad tables are the ones the game uses, and the man
// page names every control of a pad.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "in_keys.h"
#include "in_pads.h"

namespace {

// Reads the README's tables and the man page source from the source tree and compares them with
// in_keytable and in_padtable, the arrays compiled into the game. readme_table cuts out the rows
// between two marker lines; the two README tests then match them by index, so the order of the
// rows counts as well as their text. Differences of case are evened out first, by key_title for
// key names and by upper for the rest. The man page test only asks that each pad name occurs
// somewhere in the game pad section.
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

using Rows = std::vector<std::pair<std::string, std::string>>;

// The first two columns of the README's table between <!-- name --> and
// <!-- /name -->.
Rows readme_table(const std::string &name) {
  std::ifstream in(ZARN_SOURCE_DIR "/README.md");
  EXPECT_TRUE(in) << "README.md";
  std::string line;
  // A missing marker runs this loop to the end of the file; the table then comes back empty and
  // the caller's size check fails.
  while (std::getline(in, line) && line != "<!-- " + name + " -->") {
  }
  std::getline(in, line); // header
  std::getline(in, line); // rule
  Rows rows;
  while (std::getline(in, line) && line != "<!-- /" + name + " -->") {
    std::istringstream cells(line);
    std::string empty, first, button;
    // A row opens with a bar, so the text before the first bar is an empty cell to be dropped.
    std::getline(cells, empty, '|');
    std::getline(cells, first, '|');
    std::getline(cells, button, '|');
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(' '));
      s.erase(s.find_last_not_of(' ') + 1);
      return s;
    };
    rows.push_back({trim(first), trim(button)});
  }
  return rows;
}

std::string upper(std::string s) {
  for (char &c : s)
    c = static_cast<char>(std::toupper(c));
  return s;
}

TEST(Docs, ReadmeKeyTableIsTheGamesKeyTable) {
  Rows rows = readme_table("keys");
  ASSERT_EQ(rows.size(), std::size(in_keytable));
  for (size_t i = 0; i < rows.size(); i++) {
    EXPECT_EQ(rows[i].first, key_title(in_keytable[i].keyname)) << i;
    EXPECT_EQ(upper(rows[i].second), in_keytable[i].console) << i;
  }
}

TEST(Docs, ReadmePadTableIsTheGamesPadTable) {
  Rows rows = readme_table("pads");
  ASSERT_EQ(rows.size(), std::size(in_padtable));
  for (size_t i = 0; i < rows.size(); i++) {
    EXPECT_EQ(upper(rows[i].first), in_padtable[i].padname) << i;
    EXPECT_EQ(upper(rows[i].second), in_padtable[i].console) << i;
  }
}

TEST(Docs, ManPageNamesEveryPadControl) {
  std::ifstream in(ZARN_SOURCE_DIR "/dist/zarngolf.6.in");
  ASSERT_TRUE(in) << "dist/zarngolf.6.in";
  std::stringstream text;
  text << in.rdbuf();
  std::string page = text.str();
  size_t from = page.find(".SS \"Game pads\"");
  ASSERT_NE(from, std::string::npos) << "no game pad section";
  // With no later .SH the length is still huge, and substr stops at the end of the page.
  std::string section = upper(page.substr(from, page.find(".SH", from) - from));
  for (const in_pad &p : in_padtable) {
    std::string name = p.padname;
    // Roff wants its hyphens escaped.
    if (size_t dash = name.find('-'); dash != std::string::npos)
      name.insert(dash, "\\");
    EXPECT_NE(section.find(name), std::string::npos) << p.padname;
  }
  EXPECT_NE(section.find("SDL_GAMECONTROLLERCONFIG"), std::string::npos);
}

} // namespace
