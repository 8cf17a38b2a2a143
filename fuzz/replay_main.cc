// replay_main.cc: runs a fuzz target without libFuzzer, on files and folders of inputs.
//
//   fuzz_unit_replay fuzz/corpus/unit tests/fuzz_finds/unit crash-1234
//
// Each input goes to LLVMFuzzerTestOneInput once, folders in the order of their file names,
// after LLVMFuzzerInitialize; a target that breaks an invariant aborts, as under the fuzzer.
// Missing folders are passed over (a target may have no finds yet), but the run fails when
// it found no input at all. Options (arguments beginning with "-") are left to the target. What
// the library prints on standard output is dropped.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> InputsOf(const fs::path& path) {
  std::vector<fs::path> inputs;
  std::error_code error;
  if (fs::is_directory(path, error)) {
    for (const auto& entry : fs::directory_iterator(path)) {
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
  } else if (fs::is_regular_file(path, error)) {
    inputs.push_back(path);
  }
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  // The paths first, made absolute: the target may change the current directory.
  std::vector<fs::path> paths;
  for (int k = 1; k < argc; ++k) {
    if (argv[k][0] != '-') paths.push_back(fs::absolute(argv[k]));
  }
  LLVMFuzzerInitialize(&argc, &argv);
  // The library's messages are of no use here, as under the fuzzer's -close_fd_mask=1.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 2;
  size_t total = 0;
  for (const fs::path& path : paths) {
    const std::vector<fs::path> inputs = InputsOf(path);
    for (const fs::path& input : inputs) {
      std::ifstream in(input, std::ios::binary);
      const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
      std::fprintf(stderr, "%s\n", input.c_str());
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::fprintf(stderr, "%zu inputs from %s\n", inputs.size(), path.c_str());
    total += inputs.size();
  }
  if (total == 0) {
    std::fprintf(stderr, "no input found\n");
    return 1;
  }
  return 0;
}
