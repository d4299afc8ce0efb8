#include "tools/vpack/inspect.h"

#include <cstdio>
#include <functional>
#include <sstream>

#include "core/script/registry_script.h"
#include "core/util/exceptions.h"
#include "tools/vpack/message_table.h"
#include "tools/vpack/text.h"

namespace vantrell::vpack {
namespace {

std::string U(const std::string& ansi) { return Printable(ansi); }
std::string J(const std::string& ansi) { return JsonString(ansi); }

std::string Hex(uint32_t v, int digits = 8) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, v);
  return buffer;
}

const char* ReplaceModeName(uint8_t mode) {
  switch (mode) {
    case 0: return "always";
    case 1: return "older";
    default: return "never";
  }
}

// Walks a component's folders with their full paths (as the engine joins them) and items.
void WalkFolders(const TComponentFolder& folder, const std::string& path,
                 const std::function<void(const std::string&, const std::vector<FolderItem>&)>& visit) {
  for (const TComponentFolderChild& child : folder.Children) {
    std::string p = path;
    if (!p.empty() && p.back() != '\\') p += '\\';
    WalkFolders(*child.Folder, p + child.Entry, visit);
  }
  if (!path.empty() || !folder.Contents.empty()) visit(path, ParseFolderContents(folder.Contents));
}

std::string LnkName(const std::string& target) {
  size_t point = target.rfind('.');
  return (point == std::string::npos ? target : target.substr(0, point)) + ".lnk";
}

}  // namespace

std::string VersionText(const TDataFileVersion& v) {
  if (!v.HasVersion()) return "none";
  return std::to_string(v.MS >> 16) + "." + std::to_string(v.MS & 0xFFFF) + "." + std::to_string(v.LS >> 16) +
         "." + std::to_string(v.LS & 0xFFFF);
}

std::string DosDateText(uint32_t dos) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (dos >> 25), (dos >> 21) & 15,
                (dos >> 16) & 31, (dos >> 11) & 31, (dos >> 5) & 63, (dos & 31) * 2);
  return buffer;
}

// The release date as year-month-day.
std::string ReleaseDateText(int32_t day) {
  CalendarDate date = DateFromDayNumber(day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
  return text;
}

std::string InspectText(const OpenedPackage& p) {
  std::ostringstream out;
  const HeaderFields& f = p.Fields;
  const SetupScript& s = p.Script;
  const TDataFiles& d = s.DataFiles;
  out << "Package " << EscapeControls(p.Reader.Path()) << "\n"
      << "  volume size       " << p.Reader.VolumeSize() << (p.Reader.VolumeSize() > 0 ? "" : " (one file)") << "\n"
      << "  messages          " << p.Messages.size() << "\n"
      << "  code page         " << TableCodePageText(p.Header.messages_text) << "\n\n"
      << "Header\n"
      << "  publisher         " << U(f.PublisherName) << (f.PublisherUrl.empty() ? "" : " <" + U(f.PublisherUrl) + ">") << "\n"
      << "  product           " << U(f.ProductName) << (f.ProductUrl.empty() ? "" : " <" + U(f.ProductUrl) + ">") << "\n"
      << "  version           " << U(f.ProductVersion) << "\n"
      << "  release date      " << ReleaseDateText(f.ReleaseDate) << " (day " << f.ReleaseDate << ")\n"
      << "  info              " << U(f.InfoLine) << "\n"
      << "  title             " << U(ProductTitle(f)) << "\n"
      << "  icon              " << U(f.IconFile) << "\n"
      << "  readme            " << U(f.ReadmeFile) << "\n"
      << "  licence           " << U(f.LicenseFile) << "\n"
      << "  support library   " << U(f.LibraryFile) << "\n"
      << "  %APPFOLDER%       " << U(f.AppFolder) << "\n"
      << "  %APPCOMMONFOLDER% " << U(f.AppCommonFolder) << "\n"
      << "  %APPMENU%         " << U(f.AppMenuFolder) << "\n";
  if (p.Background) {
    const TBackgroundSettings& b = *p.Background;
    auto font = [](const FontRecord& r) {
      return U(r.Name) + " " + std::to_string(r.Size) + "pt colour " + Hex(r.Color) +
             ((r.Style & kFontBold) ? " bold" : "") + ((r.Style & kFontItalic) ? " italic" : "") +
             ((r.Style & kFontUnderline) ? " underline" : "") + ((r.Style & kFontStrikeOut) ? " strikeout" : "");
    };
    out << "\nBackground\n"
        << "  colours           top " << Hex(b.BackgroundTopColor) << ", bottom " << Hex(b.BackgroundBottomColor) << "\n"
        << "  picture           " << U(f.BackgroundFile) << (b.ImageTransparent ? " (transparent)" : "") << "\n"
        << "  top text          " << U(f.TopText) << "\n"
        << "  top font          " << font(b.TopFont) << "\n"
        << "  top shadow        " << (b.TopShadowVisible ? "shown" : "hidden") << ", colour " << Hex(b.TopShadowColor) << "\n"
        << "  bottom text       " << U(f.BottomText) << "\n"
        << "  bottom font       " << font(b.BottomFont) << "\n"
        << "  bottom shadow     " << (b.BottomShadowVisible ? "shown" : "hidden") << ", colour " << Hex(b.BottomShadowColor) << "\n";
  } else {
    out << "\nBackground          none\n";
  }

  out << "\nComponents (" << s.Components.size() << ")\n";
  for (size_t i = 0; i < s.Components.size(); ++i) {
    const TComponentData& c = s.Components[i];
    out << "  " << i << " " << U(c.Name) << (c.Optional ? " [optional]" : " [required]")
        << (c.Selected ? " [selected]" : "") << "\n";
    if (!c.Description.empty()) out << "      " << U(c.Description) << "\n";
    if (!c.Dependencies.empty()) {
      out << "      depends on";
      for (uint8_t dep : c.Dependencies)
        out << " " << int(dep) << (dep < s.Components.size() ? " (" + U(s.Components[dep].Name) + ")" : " (missing)");
      out << "\n";
    }
    if (!c.RootFolder) continue;
    WalkFolders(*c.RootFolder, "", [&](const std::string& path, const std::vector<FolderItem>& items) {
      out << "      " << (path.empty() ? "(root)" : U(path)) << "\n";
      for (const FolderItem& item : items) {
        switch (item.Kind) {
          case FolderItemKind::File:
            out << "        file      " << U(DataFileNameOf(p, item.DataFile)) << "  #" << item.DataFile
                << ", replace " << ReplaceModeName(item.ReplaceMode) << (item.SelfRegister ? ", self-register" : "")
                << "\n";
            break;
          case FolderItemKind::Shortcut:
            out << "        shortcut  "
                << U(item.Name.empty() ? LnkName(DataFileNameOf(p, item.DataFile)) : item.Name + ".lnk") << " -> #"
                << item.DataFile << " " << U(DataFileNameOf(p, item.DataFile)) << ", icon " << int(item.IconIndex)
                << (item.Arguments.empty() ? "" : ", arguments " + U(item.Arguments))
                << (item.Description.empty() ? "" : ", \"" + U(item.Description) + "\"") << "\n";
            break;
          case FolderItemKind::Url:
            out << "        internet  " << U(item.Name) << ".url -> " << U(item.URL) << "\n";
            break;
          case FolderItemKind::Other:
            out << "        (kind byte " << Hex(item.KindByte, 2) << ", ignored)\n";
            break;
        }
      }
    });
  }

  out << "\nData files (" << d.Count() << ", " << p.HeaderFiles.size() << " in the header)\n"
      << "  #     size        CRC-32    version          date                 where          name\n";
  for (size_t i = 0; i < d.Count(); ++i) {
    std::string where = "header";
    if (d.DataFilePositions[i] >= 0) {
      auto [volume, offset] = VolumeOffset(p.Reader.VolumeSize(), static_cast<uint32_t>(d.DataFilePositions[i]));
      where = std::to_string(volume) + ":" + std::to_string(offset);
    }
    char line[160];
    std::snprintf(line, sizeof line, "  %-5zu %-11u %s  %-16s %s  %-14s ", i, d.DataFileSizes[i],
                  Hex(d.DataFileCrcs[i]).c_str(), VersionText(d.DataFileVersions[i]).c_str(),
                  DosDateText(d.DataFileDates[i]).c_str(), where.c_str());
    out << line << U(DataFileNameOf(p, i)) << (i + 1 == d.Count() ? "  (uninstaller)" : "") << "\n";
  }

  std::vector<RegistryAction> actions = RegistryActions(ParseRegistryScript(s.RegistryScript));
  out << "\nRegistry (" << s.RegistryScript.size() << " bytes)\n";
  for (const RegistryAction& a : actions) {
    switch (a.Kind) {
      case RegistryAction::OpenKey: out << "  key     " << U(a.KeyPath) << "\n"; break;
      case RegistryAction::String:
        out << "  string  " << U(a.KeyPath) << " [" << U(a.ValueName) << "] = \"" << U(a.Text) << "\"\n";
        break;
      case RegistryAction::DWord:
        out << "  dword   " << U(a.KeyPath) << " [" << U(a.ValueName) << "] = " << a.Number << "\n";
        break;
      case RegistryAction::RecordOnly:
        out << "  record  " << U(a.KeyPath) << " [" << U(a.ValueName) << "]\n";
        break;
    }
  }

  out << "\nFile types (" << s.FileTypes.size() << ")\n";
  for (const TFileType& t : s.FileTypes) {
    out << "  " << U(FileTypeDisplayText(t)) << "\n";
    if (t.IconFile != kNoDataFile)
      out << "      icon " << U(DataFileNameOf(p, t.IconFile)) << " #" << t.IconFile << ", index " << int(t.IconIndex) << "\n";
    for (const auto& [verb, a] : t.Actions)
      out << "      " << U(a.Verb) << ": "
          << (a.Program == kNoDataFile ? std::string("(no program)") : "#" + std::to_string(a.Program) + " " + U(DataFileNameOf(p, a.Program)))
          << " " << U(a.Parameters) << "\n";
  }

  const TFinishOptions& o = s.Finish;
  out << "\nFinishing\n"
      << "  restart                " << ((o.InstallFlags & kFlagRestart) ? "yes" : "no") << "\n"
      << "  open program menu      " << ((o.InstallFlags & kFlagOpenProgramMenu) ? "yes" : "no") << "\n"
      << "  show completion page   " << ((o.InstallFlags & kFlagShowCompletionPage) ? "yes" : "no") << "\n"
      << "  run at the end         "
      << ((o.InstallFlags & kFlagRunAfterInstall)
              ? "#" + std::to_string(o.RunAfterInstall) + " " + U(DataFileNameOf(p, o.RunAfterInstall)) + " " + U(o.RunAfterParameters)
              : std::string("no"))
      << "\n"
      << "  log program            "
      << (o.LogProgramIndex ? "#" + std::to_string(o.LogProgramIndex) + " " + U(DataFileNameOf(p, o.LogProgramIndex)) + " " + U(o.LogProgramParameters)
                            : std::string("none"))
      << "\n"
      << "  uninstaller shortcut   " << (o.UninstallShortcut ? "yes" : "no") << "\n";
  return out.str();
}

std::string InspectJson(const OpenedPackage& p) {
  std::ostringstream out;
  const HeaderFields& f = p.Fields;
  const SetupScript& s = p.Script;
  const TDataFiles& d = s.DataFiles;
  out << "{\n  \"path\": " << J(p.Reader.Path()) << ",\n  \"volume_size\": " << p.Reader.VolumeSize()
      << ",\n  \"message_count\": " << p.Messages.size()
      << ",\n  \"message_code_page\": " << JsonString(TableCodePageText(p.Header.messages_text))
      << ",\n  \"header\": {"
      << "\"publisher\": " << J(f.PublisherName) << ", \"publisher_url\": " << J(f.PublisherUrl)
      << ", \"product\": " << J(f.ProductName) << ", \"product_url\": " << J(f.ProductUrl)
      << ", \"version\": " << J(f.ProductVersion) << ", \"release_date\": \"" << ReleaseDateText(f.ReleaseDate)
      << "\", \"release_day\": " << f.ReleaseDate << ", \"info\": " << J(f.InfoLine)
      << ", \"title\": " << J(ProductTitle(f)) << ", \"icon\": " << J(f.IconFile) << ", \"readme\": " << J(f.ReadmeFile)
      << ", \"license\": " << J(f.LicenseFile) << ", \"support_library\": " << J(f.LibraryFile)
      << ", \"application_folder\": " << J(f.AppFolder) << ", \"common_folder\": " << J(f.AppCommonFolder)
      << ", \"program_menu_folder\": " << J(f.AppMenuFolder) << "},\n  \"background\": ";
  if (p.Background) {
    const TBackgroundSettings& b = *p.Background;
    auto font = [](const FontRecord& r) {
      return "{\"name\": " + J(r.Name) + ", \"size\": " + std::to_string(r.Size) + ", \"color\": " +
             std::to_string(r.Color) + ", \"style\": " + std::to_string(r.Style) + "}";
    };
    out << "{\"top_color\": " << b.BackgroundTopColor << ", \"bottom_color\": " << b.BackgroundBottomColor
        << ", \"top_shadow_color\": " << b.TopShadowColor << ", \"bottom_shadow_color\": " << b.BottomShadowColor
        << ", \"picture\": " << J(f.BackgroundFile) << ", \"picture_transparent\": " << (b.ImageTransparent ? "true" : "false")
        << ", \"top_shadow\": " << (b.TopShadowVisible ? "true" : "false")
        << ", \"bottom_shadow\": " << (b.BottomShadowVisible ? "true" : "false") << ", \"top_text\": " << J(f.TopText)
        << ", \"bottom_text\": " << J(f.BottomText) << ", \"top_font\": " << font(b.TopFont)
        << ", \"bottom_font\": " << font(b.BottomFont) << "}";
  } else {
    out << "null";
  }
  out << ",\n  \"components\": [";
  for (size_t i = 0; i < s.Components.size(); ++i) {
    const TComponentData& c = s.Components[i];
    out << (i ? "," : "") << "\n    {\"name\": " << J(c.Name) << ", \"description\": " << J(c.Description)
        << ", \"optional\": " << (c.Optional ? "true" : "false") << ", \"selected\": " << (c.Selected ? "true" : "false")
        << ", \"depends\": [";
    for (size_t k = 0; k < c.Dependencies.size(); ++k) out << (k ? ", " : "") << int(c.Dependencies[k]);
    out << "], \"folders\": [";
    bool first_folder = true;
    if (c.RootFolder)
      WalkFolders(*c.RootFolder, "", [&](const std::string& path, const std::vector<FolderItem>& items) {
        out << (first_folder ? "" : ",") << "\n      {\"path\": " << J(path) << ", \"items\": [";
        first_folder = false;
        for (size_t k = 0; k < items.size(); ++k) {
          const FolderItem& item = items[k];
          out << (k ? ", " : "");
          switch (item.Kind) {
            case FolderItemKind::File:
              out << "{\"kind\": \"file\", \"data_file\": " << item.DataFile << ", \"replace_mode\": " << int(item.ReplaceMode)
                  << ", \"self_register\": " << (item.SelfRegister ? "true" : "false") << "}";
              break;
            case FolderItemKind::Shortcut:
              out << "{\"kind\": \"shortcut\", \"target\": " << item.DataFile << ", \"name\": " << J(item.Name)
                  << ", \"description\": " << J(item.Description) << ", \"arguments\": " << J(item.Arguments)
                  << ", \"icon\": " << int(item.IconIndex) << "}";
              break;
            case FolderItemKind::Url:
              out << "{\"kind\": \"url\", \"url\": " << J(item.URL) << ", \"name\": " << J(item.Name) << "}";
              break;
            case FolderItemKind::Other:
              out << "{\"kind\": \"other\", \"byte\": " << int(item.KindByte) << "}";
              break;
          }
        }
        out << "]}";
      });
    out << "]}";
  }
  out << "\n  ],\n  \"data_files\": [";
  for (size_t i = 0; i < d.Count(); ++i) {
    out << (i ? "," : "") << "\n    {\"index\": " << i << ", \"name\": " << J(DataFileNameOf(p, i))
        << ", \"header\": " << (i < p.HeaderFiles.size() ? "true" : "false") << ", \"position\": " << d.DataFilePositions[i];
    if (d.DataFilePositions[i] >= 0) {
      auto [volume, offset] = VolumeOffset(p.Reader.VolumeSize(), static_cast<uint32_t>(d.DataFilePositions[i]));
      out << ", \"volume\": " << volume << ", \"offset\": " << offset;
    }
    out << ", \"size\": " << d.DataFileSizes[i] << ", \"crc32\": \"" << Hex(d.DataFileCrcs[i]) << "\", \"version\": "
        << (d.DataFileVersions[i].HasVersion() ? "\"" + VersionText(d.DataFileVersions[i]) + "\"" : std::string("null"))
        << ", \"date\": \"" << DosDateText(d.DataFileDates[i]) << "\"}";
  }
  out << "\n  ],\n  \"registry\": [";
  std::vector<RegistryAction> actions = RegistryActions(ParseRegistryScript(s.RegistryScript));
  for (size_t i = 0; i < actions.size(); ++i) {
    const RegistryAction& a = actions[i];
    static const char* kKinds[] = {"key", "string", "dword", "record"};
    out << (i ? "," : "") << "\n    {\"kind\": \"" << kKinds[a.Kind] << "\", \"root\": \"" << RegistryRootName(a.Root)
        << "\", \"key\": " << J(a.KeyPath);
    if (a.Kind != RegistryAction::OpenKey) out << ", \"name\": " << J(a.ValueName);
    if (a.Kind == RegistryAction::String) out << ", \"text\": " << J(a.Text);
    if (a.Kind == RegistryAction::DWord) out << ", \"number\": " << a.Number;
    out << "}";
  }
  out << "\n  ],\n  \"file_types\": [";
  for (size_t i = 0; i < s.FileTypes.size(); ++i) {
    const TFileType& t = s.FileTypes[i];
    out << (i ? "," : "") << "\n    {\"extension\": " << J(t.Extension) << ", \"description\": " << J(t.Description)
        << ", \"icon_file\": " << (t.IconFile == kNoDataFile ? std::string("null") : std::to_string(t.IconFile))
        << ", \"icon_index\": " << int(t.IconIndex) << ", \"display\": " << J(FileTypeDisplayText(t)) << ", \"actions\": [";
    for (size_t k = 0; k < t.Actions.size(); ++k) {
      const TFileTypeAction& a = t.Actions[k].second;
      out << (k ? ", " : "") << "{\"verb\": " << J(a.Verb) << ", \"program\": "
          << (a.Program == kNoDataFile ? std::string("null") : std::to_string(a.Program))
          << ", \"parameters\": " << J(a.Parameters) << "}";
    }
    out << "]}";
  }
  const TFinishOptions& o = s.Finish;
  out << "\n  ],\n  \"finish\": {\"install_flags\": " << int(o.InstallFlags)
      << ", \"restart\": " << ((o.InstallFlags & kFlagRestart) ? "true" : "false")
      << ", \"open_program_menu\": " << ((o.InstallFlags & kFlagOpenProgramMenu) ? "true" : "false")
      << ", \"show_completion_page\": " << ((o.InstallFlags & kFlagShowCompletionPage) ? "true" : "false")
      << ", \"run\": "
      << ((o.InstallFlags & kFlagRunAfterInstall)
              ? "{\"data_file\": " + std::to_string(o.RunAfterInstall) + ", \"parameters\": " + J(o.RunAfterParameters) + "}"
              : std::string("null"))
      << ", \"log_program\": "
      << (o.LogProgramIndex ? "{\"data_file\": " + std::to_string(o.LogProgramIndex) + ", \"parameters\": " +
                                  J(o.LogProgramParameters) + "}"
                            : std::string("null"))
      << ", \"uninstaller_shortcut\": " << (o.UninstallShortcut ? "true" : "false") << "}\n}\n";
  return out.str();
}

}  // namespace vantrell::vpack
