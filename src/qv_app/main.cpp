// The qv executable: hands the command line to the application.
#include <string>
#include <vector>

#include "qv_game/app/cli.h"

int main(int argc, char** argv) {
  qv::app::prepare_process();
  std::vector<std::string> args(argv, argv + argc);
  return qv::app::cli_main(args);
}
