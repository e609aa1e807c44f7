// The models on the real engine and the history at its default place. Kept apart so
// that programs built on fakes link neither.
#include "model/AppModel.h"
#include "model/VerifyModel.h"

namespace quorvenda {

AppModel::AppModel(QObject* parent)
    : AppModel(EngineServices::real(), RegistryStore{RegistryStore::defaultURL()}, parent) {}

VerifyModel::VerifyModel(QObject* parent)
    : VerifyModel(EngineServices::real(), RegistryStore{RegistryStore::defaultURL()}, parent) {}

} // namespace quorvenda
