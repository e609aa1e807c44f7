// SPDX-License-Identifier: AGPL-3.0-or-later
// The one rule of every model setter: an equal value notifies nobody.
#pragma once

#include <utility>

namespace quorvenda {

/// Stores value in field when they differ; true when it did, so the caller notifies.
template <class T, class U> bool assignIfChanged(T& field, U&& value) {
  if (field == value)
    return false;
  field = std::forward<U>(value);
  return true;
}

} // namespace quorvenda
