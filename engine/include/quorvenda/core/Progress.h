// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <functional>

namespace quorvenda {

/// Progress report (steps done, step count), called on the working thread.
using Progress = std::function<void(int done, int total)>;

} // namespace quorvenda
