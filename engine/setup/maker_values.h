#pragma once
// The engine's own values under the maker's key in HKEY_LOCAL_MACHINE: "Setup", the path of the
// program that last ran, and one value per installed product naming the product's log.

#include <string>

namespace vantrell {

// Records `program_path` as the "Setup" value, creating the key when it is missing. False when
// either fails: the installation is not possible then.
bool WriteSetupValue(const std::string& program_path);

// The log path that the installation of `product_name` recorded; empty when there is none.
std::string RecordedLogPath(const std::string& product_name);

}  // namespace vantrell
