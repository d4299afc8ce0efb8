#include "core/script/finish_options.h"

#include "core/script/script_source.h"
#include "core/util/byte_order.h"
#include "core/util/function_ref.h"

namespace vantrell {

void ReadFinishOptions(ScriptSource& source, TFinishOptions& o) {
  o.InstallFlags = source.ReadByte();
  if (o.InstallFlags & kFlagRunAfterInstall) {
    o.RunAfterInstall = source.ReadU16();
    o.RunAfterParameters = source.ReadBlock();
  }
}

void ReadLogProgram(ScriptSource& source, TFinishOptions& o) {
  o.LogProgramIndex = source.ReadU16();
  if (o.LogProgramIndex != 0) o.LogProgramParameters = source.ReadBlock();
  o.UninstallShortcut = source.ReadByte();
}

std::string EncodeFinishOptions(const TFinishOptions& o,
                                FunctionRef<std::string(const std::string&)> encode_block) {
  std::string out;
  out.push_back(static_cast<char>(o.InstallFlags));
  if (o.InstallFlags & kFlagRunAfterInstall) {
    AppendU16(out, o.RunAfterInstall);
    out += encode_block(o.RunAfterParameters);
  }
  AppendU16(out, o.LogProgramIndex);
  if (o.LogProgramIndex != 0) out += encode_block(o.LogProgramParameters);
  out.push_back(static_cast<char>(o.UninstallShortcut));
  return out;
}

}  // namespace vantrell
