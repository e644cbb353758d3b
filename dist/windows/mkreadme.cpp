// Writes the zip's README.txt from its template, with the key and pad tables
// the game itself uses (in_keys.h, in_pads.h) where the template says @KEYS@
// and @PADS@, as --help lists them, and the version for @VERSION@. Lines end
// in CR LF, as Windows' own editors want them. Built and run on the build
// machine.
//   mkreadme TEMPLATE OUT VERSION
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "in_keys.h"
#include "in_pads.h"

namespace {

std::string row(const char *control, const char *console) {
  char line[128];
  std::snprintf(line, sizeof line, "  %-18s %s\n", control, console);
  return line;
}

void replace(std::string &text, const std::string &word,
             const std::string &with) {
  for (size_t at = text.find(word); at != std::string::npos;
       at = text.find(word, at + with.size()))
    text.replace(at, word.size(), with);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mkreadme TEMPLATE OUT VERSION\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream template_text;
  template_text << in.rdbuf();
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  std::string keys, pads;
  for (const in_key &k : in_keytable)
    keys += row(k.keyname, k.console);
  keys += row("F11, ALT+ENTER", "full screen or window");
  for (const in_pad &p : in_padtable)
    pads += row(p.padname, p.console);

  std::string text = template_text.str();
  replace(text, "@KEYS@\n", keys);
  replace(text, "@PADS@\n", pads);
  replace(text, "@VERSION@", argv[3]);
  replace(text, "\n", "\r\n");
  std::ofstream out(argv[2], std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
