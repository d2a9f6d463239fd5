// main.cpp: the yip program's entry point.
#include <iostream>
#include <string>
#include <vector>

#include "yip.hpp"

// Passes the arguments after the program name to runYip on the standard streams, then flushes
// stdout and returns runYip's exit code.
int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  const int code = marovel::yip::runYip(args, std::cout, std::cerr);
  std::cout.flush();
  return code;
}
