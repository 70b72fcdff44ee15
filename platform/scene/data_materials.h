#pragma once
// Materials defined in data/*.json ("materials": {"Car3Body": {...}}), made on first request
// and then kept by the AssetLibrary like any generated asset: every scene, template and script
// that names one shares the same instance, whichever loaded first.
#include "platform/scene/data_files.h"
#include "platform/engine/asset.h"

#include <memory>

namespace scene {

// A material definition that does not fit throws DataError naming the data file and material.
engine::AssetLibrary::Generator<engine::Material> dataMaterialGenerator(std::shared_ptr<DataFiles> files);

} // namespace scene
