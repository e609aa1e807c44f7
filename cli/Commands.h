// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace quorvenda::cli {

// Entry points of the sub-commands: each takes its own words and returns an exit status.
int runWatermark(std::vector<std::string> arguments);
int runVerify(std::vector<std::string> arguments);
int runHistory(std::vector<std::string> arguments);

} // namespace quorvenda::cli
