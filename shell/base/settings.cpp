#include "shell/base/settings.h"

namespace crvn {

BaseSettings gBaseSettings;

}  // namespace crvn
