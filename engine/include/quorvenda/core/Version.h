// SPDX-License-Identifier: AGPL-3.0-or-later
// The library's version, exported so that a host can check what it loaded.
#pragma once

namespace quorvenda {

/// Version of quorvendakit as a number (1.0).
extern const double kitVersionNumber;
/// Version of quorvendakit as text ("1.0").
extern const char kitVersionString[];

} // namespace quorvenda
