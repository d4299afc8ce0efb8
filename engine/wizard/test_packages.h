#pragma once
// Packages for the wizard's tests, in-process and end to end: a message table whose main-page
// texts read like real ones, icon files, and a package of a header script, its header files
// and a small sound script.

#include <cstdint>
#include <memory>
#include <string>

#include "core/package/package.h"
#include "core/package/package_writer.h"
#include "core/script/header_fields.h"
#include "core/script/setup_script.h"

namespace vantrell::wizard_test {

// Message i is "m<i>" except the ones the main page shows, which read like real texts.
inline std::string WizardMessages() {
  std::string text;
  for (int i = 0; i < 75; ++i) {
    std::string line = "m" + std::to_string(i);
    switch (i) {
      case 0: line = "%s Setup"; break;
      case 1: line = "Welcome to the installation of"; break;
      case 2: line = "on your computer."; break;
      case 3: line = "Released on %s"; break;
      case 4: line = "&Install"; break;
      case 5: line = "Installs %s with the usual parts"; break;
      case 6: line = "&Read me"; break;
      case 7: line = "Shows the readme|Opens the readme in its program"; break;
      case 8: line = "&Components"; break;
      case 9: line = "Choose the parts to install"; break;
      case 10: line = "&Advanced"; break;
      case 11: line = "Folders and file types"; break;
      case 12: line = "E&xit"; break;
      case 13: line = "Leaves the installation"; break;
      case 14: line = "You may not install software on this computer."; break;
      case 15: line = "Ask your administrator."; break;
      case 16: line = "Do you accept the licence?"; break;
      case 17: line = "&Yes"; break;
      case 18: line = "&No"; break;
      case 28: line = "< &Back"; break;
      case 29: line = "&Next >"; break;
      case 30: line = "Cancel"; break;
      case 31: line = "&Application folder"; break;
      case 32: line = "&Common folder"; break;
      case 33: line = "&Program menu"; break;
      case 34: line = "Register these file types:"; break;
      case 38: line = "Show files"; break;
    }
    text += line + "\r\n";
  }
  return text;
}

// A 32 × 32 icon file of one colour.
inline std::string IconFile(uint8_t red, uint8_t green, uint8_t blue) {
  std::string out;
  auto u8 = [&](uint32_t v) { out.push_back(static_cast<char>(v)); };
  auto u16 = [&](uint32_t v) { u8(v & 0xFF); u8(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  const uint32_t pixels = 32 * 32 * 4, mask = 32 * 4;
  u16(0); u16(1); u16(1);                          // icon directory, one image
  u8(32); u8(32); u8(0); u8(0); u16(1); u16(32);   // 32 × 32, 32 bits
  u32(40 + pixels + mask); u32(22);
  u32(40); u32(32); u32(64); u16(1); u16(32);      // the bitmap header (height counts the mask)
  u32(0); u32(pixels + mask); u32(0); u32(0); u32(0); u32(0);
  for (int i = 0; i < 32 * 32; ++i) { u8(blue); u8(green); u8(red); u8(255); }
  out.append(mask, '\0');  // all opaque
  return out;
}

// The content of a test package's header.
struct TestHeader {
  HeaderFields Fields;
  bool Background = false;
  // Contents of the header files named in Fields (used only when the name is set).
  std::string Icon = IconFile(200, 30, 30), Readme = "Read me first.\r\n",
              License = "Licence terms\r\n", Library = "not a library", Picture = "BM";
  // Replaces the encoded header script when set (damaged headers); no script follows then.
  std::string RawScript;
  std::string Messages = WizardMessages();
};

inline HeaderFields SampleFields() {
  HeaderFields f;
  f.PublisherName = "Mirelda";
  f.PublisherUrl = "https://www.mirelda.example/";
  f.ProductName = "Vantrell Demo";
  f.ProductUrl = "https://www.mirelda.example/demo/";
  f.ProductVersion = "1.0";
  f.ReleaseDate = 36526;
  f.InfoLine = "A demo of every feature";
  f.AppFolder = "%PROGRAMFILES%\\Vantrell Demo";
  f.AppCommonFolder = "%COMMONFILES%\\Mirelda";
  f.AppMenuFolder = "%PROGRAMSMENU%\\Vantrell Demo";
  return f;
}

// The package bytes: head, header blocks, one block per header file in reading order, and a
// script of a fixed and an optional component and the uninstaller's data file.
inline std::string EncodeTestPackage(const TestHeader& header) {
  HeaderBlocksImage image;
  image.messages_text = header.Messages;
  image.header_script =
      header.RawScript.empty() ? EncodeHeaderScript(header.Fields, header.Background) : header.RawScript;
  image.background_enabled = header.Background ? 1 : 0;
  if (header.Background) image.background_settings = std::string(kBackgroundSettingsSize, '\0');
  std::string bytes = EncodePackageHead(0) + EncodeHeaderBlocks(image);
  const HeaderFields& f = header.Fields;
  if (!f.IconFile.empty()) bytes += EncodeBlock(header.Icon);
  if (!f.ReadmeFile.empty()) bytes += EncodeBlock(header.Readme);
  if (!f.LicenseFile.empty()) bytes += EncodeBlock(header.License);
  if (!f.LibraryFile.empty()) bytes += EncodeBlock(header.Library);
  if (header.Background && !f.BackgroundFile.empty()) bytes += EncodeBlock(header.Picture);
  if (!header.RawScript.empty()) return bytes;

  SetupScript script;
  for (const char* name : {"Program", "Extras"}) {
    TComponentData component;
    component.Name = name;
    component.Optional = component.Name == "Extras";  // so the components button stays enabled
    component.Selected = true;
    component.Description = std::string("About ") + name;
    component.RootFolder = std::make_unique<TComponentFolder>();
    script.Components.push_back(std::move(component));
  }
  const size_t n = HeaderFileNames(f, header.Background).size() + 1;
  script.DataFiles.DataFileNames = {"UnPentaro.exe"};
  script.DataFiles.DataFilePositions.assign(n, 0);
  script.DataFiles.DataFileDates.assign(n, 0);
  script.DataFiles.DataFileVersions.resize(n);
  script.DataFiles.DataFileSizes.assign(n, 0);
  script.DataFiles.DataFileCrcs.assign(n, 0);
  EncodedScript encoded = EncodeSetupScript(script, [](const std::string& text) { return EncodeBlock(text); });
  return bytes + encoded.BeforeArrays + encoded.Arrays + encoded.AfterArrays;
}

}  // namespace vantrell::wizard_test
