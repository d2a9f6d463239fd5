// main.cpp: the entry point of `marovel`: ready the process, parse the command line and run.
#include "app/native/command_line.hpp"
#include "app/native/native_process.hpp"
#include "app/native/run.hpp"

int main(int argc, char** argv) {
  marovel::app::ProgramStart process(argc, argv);
  const marovel::app::ParseResult parsed = marovel::app::parseCommandLine(process.argc(), process.argv());
  if (parsed.exitNow) return parsed.exitCode;
  return marovel::app::runProgram(parsed.line);
}
