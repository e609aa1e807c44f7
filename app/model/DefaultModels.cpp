// SPDX-License-Identifier: AGPL-3.0-or-later
// The model on the real engine and the history at its default place. Kept apart so
// that programs built on fakes link no engine road.
#include "model/AppModel.h"

namespace quorvenda {

AppModel* AppModel::create(QObject* parent) {
  return new AppModel(EngineServices::real(), RegistryStore{RegistryStore::defaultURL()}, parent);
}

} // namespace quorvenda
