#pragma once
// The registry phase of the installation: the publisher's registry script, the engine's value
// that points at the log, the uninstall entry, and the log's registry section.

#include <cstddef>
#include <functional>
#include <string>

#include "core/install/log_sink.h"
#include "core/install/registry.h"
#include "core/util/sorted_strings.h"
#include "core/util/function_ref.h"

namespace vantrell {

// Walks `script` from its first byte: per root section a marker, the root name and its key body.
// Keys are created and values written through `registry` (failures pass unnoticed), text values
// after `expand` (folder variables); each value's "key path TAB name" line goes to
// `registry_log`, the path beginning with the root's name as the script spells it. `progress`
// gets the 1-based script position of every key body's closing byte, inner bodies first. A root
// other than HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE is passed over with its whole body.
// Throws what `expand` throws, and EPackageDamaged for a script that cannot be walked (the
// package reader refuses those already) before anything is written.
void ApplyRegistryScript(const std::string& script, Registry& registry,
                         FunctionRef<std::string(const std::string&)> expand,
                         TSortedStrings& registry_log, FunctionRef<void(size_t)> progress);

// HKLM\Software\Mirelda\Harlune, value `product_name` = `log_path`, and its line.
void WriteMakerValue(Registry& registry, const std::string& product_name, const std::string& log_path,
                     TSortedStrings& registry_log);

// HKLM\...\Uninstall\<product_name>: DisplayName = `product_title`, UninstallString =
// `uninstaller_path` + " \"" + `log_path` + "\"", and both lines.
void WriteUninstallEntry(Registry& registry, const std::string& product_name,
                         const std::string& product_title, const std::string& uninstaller_path,
                         const std::string& log_path, TSortedStrings& registry_log);

// Every line of `registry_log` in order, then "%%%".
void WriteRegistrySection(LogSink& log, const TSortedStrings& registry_log);

}  // namespace vantrell
