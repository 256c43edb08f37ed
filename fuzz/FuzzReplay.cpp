// fuzz/FuzzReplay.cpp — the main() of a fuzz target's replay program: runs
// every file named on the command line, or found in a folder named there,
// through the target's LLVMFuzzerTestOneInput, so that the seed corpus is
// replayed by ctest in builds without libFuzzer.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize);

int main(int argc, char** argv) {
  std::vector<std::string> arrFiles;
  for (int i = 1; i < argc; i++) {
    std::error_code ec;
    if (std::filesystem::is_directory(argv[i], ec)) {
      for (const auto& entry : std::filesystem::directory_iterator(argv[i], ec))
        if (entry.is_regular_file()) arrFiles.push_back(entry.path().string());
    } else {
      arrFiles.push_back(argv[i]);
    }
  }
  std::sort(arrFiles.begin(), arrFiles.end());
  if (arrFiles.empty()) {
    fprintf(stderr, "no input files\n");
    return 1;
  }
  for (const std::string& strFile : arrFiles) {
    std::ifstream in(strFile, std::ios::binary);
    std::string strData((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(strData.data()), strData.size());
  }
  printf("replayed %zu inputs\n", arrFiles.size());
  return 0;
}
