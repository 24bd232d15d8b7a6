// The qv executable: hands the command line to the application.
#include <string>
#include <vector>

#include "qv_base/process_start.h"
#include "qv_game/app/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  qv::process::prepare(qv::app::screen_of(args));
  return qv::app::cli_main(args);
}
