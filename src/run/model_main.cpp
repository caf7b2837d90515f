#include "run/model_main.h"

#include "core/stop.h"

namespace tav {

int model_main(const std::vector<std::string>& args, const Console& console) {
  console_attach(console);
  try {
    con(" tav2d");
  } catch (const RunStop& s) {
    return s.status;
  }
  return 0;
}

}  // namespace tav
