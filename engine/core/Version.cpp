#include "core/Version.h"

namespace quorvenda {

const double kitVersionNumber = 1.0;
const char kitVersionString[] = "1.0";

} // namespace quorvenda
