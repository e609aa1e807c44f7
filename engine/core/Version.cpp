// SPDX-License-Identifier: AGPL-3.0-or-later
#include "quorvenda/core/Version.h"

namespace quorvenda {

const double kitVersionNumber = 1.0;
const char kitVersionString[] = "1.0";

} // namespace quorvenda
