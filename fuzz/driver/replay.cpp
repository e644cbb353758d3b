// The plain driver: replays every file in the folders (or the files) named
// through a fuzz target, as the fuzzer would, without the fuzzer. Built with
// the project's usual compiler, with or without the sanitizers, it lets the
// test suite run each corpus. Fails on a crash or a failed check (the target
// aborts), and when it found nothing to replay.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "fuzz.h"

namespace fs = std::filesystem;

// Targets that need no set-up do not define it.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *, char ***);

int main(int argc, char **argv) {
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; i++) {
    fs::path p = argv[i];
    if (fs::is_directory(p)) {
      for (const fs::directory_entry &e : fs::directory_iterator(p))
        if (e.is_regular_file())
          inputs.push_back(e.path());
    } else {
      inputs.push_back(p);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    std::fprintf(stderr, "nothing to replay\n");
    return 1;
  }
  if (LLVMFuzzerInitialize)
    LLVMFuzzerInitialize(&argc, &argv);
  for (const fs::path &p : inputs) {
    std::ifstream in(p, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    FUZZ_CHECK(in.good() || in.eof(), "cannot read %s", p.c_str());
    // Named first, so that a crash says which input it was.
    std::fprintf(stderr, "%s\n", p.c_str());
    // A block of exactly its size, as the fuzzer gives: a read one byte past
    // the end is seen (a vector's spare capacity would hide it).
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    LLVMFuzzerTestOneInput(exact.get(), bytes.size());
  }
  std::fprintf(stderr, "%zu inputs replayed\n", inputs.size());
  return 0;
}
