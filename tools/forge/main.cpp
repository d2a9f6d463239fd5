// forge: generates the default data set. Placeholder: writes an empty archive.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  std::string out = ".";
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--out") out = argv[i + 1];
  std::filesystem::create_directories(out);
  std::ofstream(out + "/marovel.yip", std::ios::binary);
  return 0;
}
