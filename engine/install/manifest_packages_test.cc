#include "engine/install/manifest_packages.h"

#include "tools/vpack/builder.h"
#include "tools/vpack/manifest.h"

namespace vantrell::install_test {

std::string BuildManifestPackage(const std::string& toml, const std::string& base_folder, const std::string& output) {
  vpack::BuildOptions options;
  options.Output = output;
  options.Threads = 1;
  vpack::BuildPackage(vpack::ParseManifest(toml, base_folder + "setup.toml", base_folder), options);
  return output;
}

}  // namespace vantrell::install_test
