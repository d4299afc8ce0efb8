#include "core/script/registry_script.h"

#include <gtest/gtest.h>

#include "core/util/exceptions.h"
#include "core/package/stored_block_test_support.h"
#include "core/script/script_source.h"

namespace vantrell {
namespace {

RegistryOperation Op(uint8_t opcode, std::string name = {}, uint32_t number = 0) {
  RegistryOperation op;
  op.Opcode = opcode;
  op.Name = std::move(name);
  op.Number = number;
  return op;
}

RegistryOperation Key(std::string name, std::vector<RegistryOperation> ops) {
  RegistryOperation op = Op(kRegistryOpenKey, std::move(name));
  op.Subkey = std::make_unique<RegistryKeyBody>();
  op.Subkey->Operations = std::move(ops);
  return op;
}

std::vector<RegistryRoot> Sample() {
  std::vector<RegistryRoot> roots(1);
  roots[0].Name = "HKEY_CURRENT_USER";
  std::vector<RegistryOperation> settings;
  settings.push_back(Op(kRegistryValueName, "Path"));
  settings.push_back(Op(kRegistryString, "%APPFOLDER%\\bin"));
  settings.push_back(Op(kRegistryValueName, ""));
  settings.push_back(Op(kRegistryDWord, "", 0xFFFFFF05));  // bytes 0xFF inside the number
  settings.push_back(Op(kRegistryValueName, "Old"));
  settings.push_back(Op(kRegistryRecordOnly));
  std::vector<RegistryOperation> vendor;
  vendor.push_back(Key("Settings", std::move(settings)));
  vendor.push_back(Op(kRegistryDWord, "", 7));  // after a subkey its name is the current name
  roots[0].Body.Operations.push_back(Key("Software", {}));
  roots[0].Body.Operations[0].Subkey->Operations.push_back(Key("Vendor", std::move(vendor)));
  return roots;
}

TEST(RegistryScript, RoundTripAndActions) {
  std::string script = EncodeRegistryScript(Sample());
  std::vector<RegistryRoot> roots = ParseRegistryScript(script);
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots[0].Root, RegistryHive::CurrentUser);
  EXPECT_TRUE(roots[0].Body.Closed);
  EXPECT_EQ(roots[0].Body.EndPosition, script.size());
  EXPECT_EQ(EncodeRegistryScript(roots), script);

  std::vector<RegistryAction> a = RegistryActions(roots);
  ASSERT_EQ(a.size(), 7u);
  EXPECT_EQ(a[0].Kind, RegistryAction::OpenKey);
  EXPECT_EQ(a[0].KeyPath, "HKEY_CURRENT_USER\\Software");
  EXPECT_EQ(a[2].KeyPath, "HKEY_CURRENT_USER\\Software\\Vendor\\Settings");
  EXPECT_EQ(a[3].Kind, RegistryAction::String);
  EXPECT_EQ(a[3].ValueName, "Path");
  EXPECT_EQ(a[3].Text, "%APPFOLDER%\\bin");
  EXPECT_EQ(a[4].Kind, RegistryAction::DWord);
  EXPECT_EQ(a[4].ValueName, "");
  EXPECT_EQ(a[4].Number, 0xFFFFFF05u);
  EXPECT_EQ(a[5].Kind, RegistryAction::RecordOnly);
  EXPECT_EQ(a[5].ValueName, "Old");
  EXPECT_EQ(a[6].KeyPath, "HKEY_CURRENT_USER\\Software\\Vendor");
  EXPECT_EQ(a[6].ValueName, "Settings");
}

TEST(RegistryScript, UnknownRootIsSkippedToItsClosingByte) {
  std::string script = std::string("\x00HKEY_USERS\x01Sub\x02N\x04T\xFF\xFF", 21) +
                       std::string("\x00hkey_local_machine\x02V\x05\x01\x00\x00\x00\xFF", 27);
  std::vector<RegistryRoot> roots = ParseRegistryScript(script);
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0].Root, std::nullopt);
  EXPECT_EQ(roots[1].Root, RegistryHive::LocalMachine);
  std::vector<RegistryAction> a = RegistryActions(roots);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].Number, 1u);
  EXPECT_EQ(a[0].KeyPath, "hkey_local_machine");
}

TEST(RegistryScript, OddScripts) {
  // Empty, and one byte alone: no root (the walk runs while the position is below the length).
  EXPECT_TRUE(ParseRegistryScript("").empty());
  EXPECT_TRUE(ParseRegistryScript("x").empty());
  // A body cut off by the end of the script ends there.
  std::vector<RegistryRoot> roots = ParseRegistryScript(std::string("\x00HKEY_CURRENT_USER\x02N", 20));
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_FALSE(roots[0].Body.Closed);
  // Unknown opcodes consume only themselves.
  roots = ParseRegistryScript(std::string("\x00HKEY_CURRENT_USER\x09\x03\xFF", 21));
  EXPECT_EQ(roots[0].Body.Operations.size(), 2u);
}

TEST(RegistryScript, DamagedScripts) {
  EXPECT_THROW(ParseRegistryScript(std::string("\x00HKEY_CURRENT_USER\x05\x01\x02", 21)), EPackageDamaged);
  std::string deep = std::string("\x00HKEY_CURRENT_USER", 18) + std::string(100000, '\x01');
  EXPECT_THROW(ParseRegistryScript(deep), EPackageDamaged);
}

TEST(RegistryScript, FaultsOfUnusableScripts) {
  EXPECT_TRUE(FindRegistryScriptFaults(EncodeRegistryScript(Sample())).empty());
  EXPECT_TRUE(FindRegistryScriptFaults("").empty());
  struct Case {
    const char* name;
    std::string script;
    const char* fault;
  } cases[] = {
      {"unknown root", std::string("\x00HKEY_CURRENT_USER\xFF\x00HKEY_USERS\x02N\xFF", 33),
       "root section 1 of the registry script names the key 'HKEY_USERS'"},
      {"cut double word", std::string("\x00HKEY_LOCAL_MACHINE\x05\x01", 21), "the double word at byte 21"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> faults = FindRegistryScriptFaults(c.script);
    ASSERT_EQ(faults.size(), 1u) << c.name;
    EXPECT_NE(faults[0].find(c.fault), std::string::npos) << c.name << ": " << faults[0];
  }
}

TEST(RegistryScript, EncoderRefusesSeparatorsInNames) {
  for (std::string bad : {std::string("a\tb"), std::string("a\xFF"), std::string("a\nb")}) {
    std::vector<RegistryRoot> roots = Sample();
    roots[0].Body.Operations.push_back(Op(kRegistryString, bad));
    EXPECT_THROW(EncodeRegistryScript(roots), Exception);
  }
}

TEST(RegistryScript, SectionFromItsBytes) {
  using namespace std::string_literals;
  const std::string script =
      "\x07" "hkey_local_machine"s                // marker (any value), root name in any case
      "\x01" "Software" "\x01" "Vendor"s          // two nested keys
      "\x02" "Path" "\x04" "%APPFOLDER%\\bin"s     // a string value
      "\x02" "\x05\x05\xFF\xFF\xFF"s               // the default value: the number 0xFFFFFF05
      "\x02" "Old" "\x03"                         // recorded only
      "\x09"                                      // another opcode: nothing
      "\xFF" "\xFF"s                               // closes Vendor, then Software
      "\x05\x07\x00\x00\x00" "\xFF"s;              // in the root: a number, then the root's end
  MemoryScriptSource source(testing::StoredBlock(script) + "after");
  EXPECT_EQ(ReadRegistryScript(source), script);
  EXPECT_EQ(source.ReadBytes(5), "after");

  const std::vector<RegistryRoot> roots = ParseRegistryScript(script);
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots[0].Marker, 7);
  EXPECT_EQ(roots[0].Root, RegistryHive::LocalMachine);
  const std::vector<RegistryOperation>& root_ops = roots[0].Body.Operations;
  ASSERT_EQ(root_ops.size(), 2u);
  EXPECT_EQ(root_ops[0].Opcode, kRegistryOpenKey);
  EXPECT_EQ(root_ops[0].Name, "Software");
  EXPECT_EQ(root_ops[1].Opcode, kRegistryDWord);
  EXPECT_EQ(root_ops[1].Number, 7u);
  const std::vector<RegistryOperation>& software = root_ops[0].Subkey->Operations;
  ASSERT_EQ(software.size(), 1u);
  EXPECT_EQ(software[0].Name, "Vendor");
  const std::vector<RegistryOperation>& vendor = software[0].Subkey->Operations;
  ASSERT_EQ(vendor.size(), 7u);
  const uint8_t opcodes[] = {2, 4, 2, 5, 2, 3, 9};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(vendor[i].Opcode, opcodes[i]) << i;
  EXPECT_EQ(vendor[0].Name, "Path");
  EXPECT_EQ(vendor[1].Name, "%APPFOLDER%\\bin");
  EXPECT_EQ(vendor[2].Name, "");
  EXPECT_EQ(vendor[3].Number, 0xFFFFFF05u);
  EXPECT_EQ(vendor[4].Name, "Old");
}

}  // namespace
}  // namespace vantrell
