// main.cpp: the entry point of `marovel`: parse the command line and run.
#include "app/native/command_line.hpp"
#include "app/native/run.hpp"

int main(int argc, char** argv) {
  const marovel::app::ParseResult parsed = marovel::app::parseCommandLine(argc, argv);
  if (parsed.exitNow) return parsed.exitCode;
  return marovel::app::runProgram(parsed.line);
}
