#include "tools/vpack/manifest.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 1
#include <toml++/toml.h>

#include "core/files/file_names.h"
#include "core/install/registry_keys.h"
#include "core/script/header_fields.h"
#include "tools/vpack/code_page.h"
#include "tools/vpack/default_uninstaller.h"
#include "tools/vpack/message_table.h"
#include "tools/vpack/text.h"

namespace fs = std::filesystem;

namespace vantrell::vpack {

namespace {

const std::vector<const char*>& AllowedKeys(const char* label) {
  for (const ManifestTable& table : ManifestTables())
    if (std::string_view(table.Label) == label) return table.Keys;
  throw std::logic_error(std::string("no manifest table ") + label);
}

std::string JoinProblems(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& p : problems) text += (text.empty() ? "" : "\n") + p;
  return text;
}

class Reader {
 public:
  Reader(std::string path, std::string base) : path_(std::move(path)), base_(std::move(base)) {
    file_label_ = fs::path(path_).filename().string();
  }

  std::vector<std::string> problems;

  // "manifest.toml:12: component 'Tools': " + message
  void Problem(const toml::node* node, const std::string& where, const std::string& message) {
    std::string place = file_label_;
    if (node && node->source().begin.line > 0) place += ":" + std::to_string(node->source().begin.line);
    problems.push_back(place + ": " + (where.empty() ? "" : where + ": ") + message);
  }

  // The keys that ManifestTables() allows in the table named `label`.
  void CheckKeys(const toml::table& table, const char* label, const std::string& where) {
    const std::vector<const char*>& allowed = AllowedKeys(label);
    for (auto&& [key, node] : table) {
      bool known = false;
      for (const char* a : allowed) known |= key.str() == a;
      if (!known) Problem(&node, where, "unknown key '" + std::string(key.str()) + "'");
    }
  }

  // The package's code page: that of its language, for every text, so that the engine shows them
  // alike on a system of that code page.
  int code_page = kWestern;

  // An ANSI text; `utf8` tells that the bytes came from UTF-8 input.
  std::string Ansi(const toml::node* node, const std::string& where, const std::string& what,
                   const std::string& utf8) {
    std::string missing;
    std::optional<std::string> ansi = EncodeInCodePage(utf8, code_page, &missing);
    if (!ansi) {
      Problem(node, where, what + " holds a character that the Windows-" + std::to_string(code_page) + " code page lacks" +
                               (missing.empty() ? "" : " (\"" + missing + "\")"));
      return {};
    }
    return *ansi;
  }

  // [package] language, read before every other text since it chooses their code page.
  void ReadLanguage(const toml::table& root, Manifest& m) {
    const toml::table* t = root["package"].as_table();
    const toml::node* v = t ? t->get("language") : nullptr;
    if (!v) return;
    const ShippedLanguage* language = v->is_string() ? FindShippedLanguage(v->as_string()->get()) : nullptr;
    if (!language) {
      std::string known;
      for (const ShippedLanguage& l : ShippedLanguages()) known += (known.empty() ? "" : ", ") + l.Code;
      Problem(v, "[package]", "'language' must be one of " + known);
      return;
    }
    m.Language = language->Code;
    code_page = m.CodePage = language->CodePage;
  }

  std::string Text(const toml::table& t, const char* key, const std::string& where,
                   const std::string& fallback = {}) {
    const toml::node* node = t.get(key);
    if (!node) return fallback;
    if (!node->is_string()) {
      Problem(node, where, std::string("'") + key + "' must be a text");
      return fallback;
    }
    return Ansi(node, where, std::string("'") + key + "'", node->as_string()->get());
  }

  bool Bool(const toml::table& t, const char* key, const std::string& where, bool fallback) {
    const toml::node* node = t.get(key);
    if (!node) return fallback;
    if (!node->is_boolean()) {
      Problem(node, where, std::string("'") + key + "' must be true or false");
      return fallback;
    }
    return node->as_boolean()->get();
  }

  int64_t Integer(const toml::table& t, const char* key, const std::string& where, int64_t fallback,
                  int64_t low, int64_t high) {
    const toml::node* node = t.get(key);
    if (!node) return fallback;
    if (!node->is_integer()) {
      Problem(node, where, std::string("'") + key + "' must be a whole number");
      return fallback;
    }
    int64_t v = node->as_integer()->get();
    if (v < low || v > high) {
      Problem(node, where, std::string("'") + key + "' must lie between " + std::to_string(low) +
                               " and " + std::to_string(high));
      return fallback;
    }
    return v;
  }

  // Colour as "#RRGGBB" or a raw 32-bit colour value.
  uint32_t Colour(const toml::table& t, const char* key, const std::string& where, uint32_t fallback) {
    const toml::node* node = t.get(key);
    if (!node) return fallback;
    if (node->is_integer()) {
      int64_t v = node->as_integer()->get();
      if (v >= 0 && v <= 0xFFFFFFFFLL) return static_cast<uint32_t>(v);
    } else if (node->is_string()) {
      const std::string& s = node->as_string()->get();
      if (s.size() == 7 && s[0] == '#' &&
          s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
        uint32_t rgb = static_cast<uint32_t>(std::stoul(s.substr(1), nullptr, 16));
        return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
      }
    }
    Problem(node, where, std::string("'") + key + "' must be \"#RRGGBB\" or a colour value");
    return fallback;
  }

  const toml::table* Table(const toml::table& t, const char* key, const std::string& where) {
    const toml::node* node = t.get(key);
    if (!node) return nullptr;
    if (!node->is_table()) {
      Problem(node, where, std::string("'") + key + "' must be a table");
      return nullptr;
    }
    return node->as_table();
  }

  // The tables of an array of tables (or of one table); strings become {source = "..."} when
  // `string_key` is given.
  std::vector<std::pair<const toml::node*, const toml::table*>> Tables(const toml::table& t, const char* key,
                                                                const std::string& where,
                                                                const char* string_key = nullptr) {
    std::vector<std::pair<const toml::node*, const toml::table*>> out;
    const toml::node* node = t.get(key);
    if (!node) return out;
    if (node->is_table()) {
      out.emplace_back(node, node->as_table());
      return out;
    }
    if (!node->is_array()) {
      Problem(node, where, std::string("'") + key + "' must be a list");
      return out;
    }
    for (const toml::node& item : *node->as_array()) {
      if (item.is_table()) {
        out.emplace_back(&item, item.as_table());
      } else if (string_key && item.is_string()) {
        toml::table& made = made_.emplace_back();
        made.insert(string_key, item.as_string()->get());
        out.emplace_back(&item, &made);
      } else {
        Problem(&item, where, std::string("each entry of '") + key + "' must be a table" +
                                  (string_key ? " or a text" : ""));
      }
    }
    return out;
  }

  std::string Absolute(const std::string& relative) {
    fs::path p = PathFromUtf8(relative);
    if (p.is_relative()) p = fs::path(base_) / p;
    return p.lexically_normal().string();
  }

  // A file on disk, given as "path" or {source = "path", name = "stored name"}.
  std::optional<SourceFile> File(const toml::node* node, const toml::table* t, const std::string& source_utf8,
                                 const std::string& where) {
    SourceFile f;
    f.Where = where;
    if (source_utf8.empty()) {
      Problem(node, where, "the source file is not named");
      return std::nullopt;
    }
    f.Source = Absolute(source_utf8);
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(f.Source), ec)) {
      Problem(node, where, "the source file " + source_utf8 + " does not exist");
      return std::nullopt;
    }
    std::string name_utf8 = Utf8OfPath(PathFromUtf8(source_utf8).filename());
    if (t && t->get("name")) name_utf8 = t->get("name")->value_or(std::string());
    f.Name = Ansi(node, where, "the file name", name_utf8);
    if (auto problem = WindowsNameProblem(f.Name)) {
      Problem(node, where, "the file name '" + name_utf8 + "' cannot be used: " + *problem);
      return std::nullopt;
    }
    return f;
  }

  // A header file: "path" or a table with source and name.
  std::optional<SourceFile> HeaderFile(const toml::table& t, const char* key, const std::string& where) {
    const toml::node* node = t.get(key);
    if (!node) return std::nullopt;
    std::string w = where + " " + key;
    if (node->is_string()) return File(node, nullptr, node->as_string()->get(), w);
    if (node->is_table()) {
      const toml::table& ft = *node->as_table();
      CheckKeys(ft, "file table", w);
      return File(node, &ft, ft["source"].value_or(std::string()), w);
    }
    Problem(node, w, "must be a file path or a table with 'source'");
    return std::nullopt;
  }

  void ReadProduct(const toml::table& root, Manifest& m) {
    const toml::table* t = Table(root, "product", "");
    if (!t) {
      Problem(nullptr, "", "the [product] table is missing");
      return;
    }
    std::string w = "[product]";
    CheckKeys(*t, "[product]", w);
    m.PublisherName = Text(*t, "publisher", w);
    m.PublisherUrl = Text(*t, "publisher_url", w);
    m.ProductName = Text(*t, "name", w);
    m.ProductUrl = Text(*t, "url", w);
    m.ProductVersion = Text(*t, "version", w);
    m.InfoLine = Text(*t, "info", w);
    if (m.ProductName.empty()) Problem(t, w, "the product 'name' is missing");
    const toml::node* date = t->get("release_date");
    if (!date) {
      Problem(t, w, "'release_date' is missing");
    } else if (date->is_date()) {
      toml::date d = date->as_date()->get();
      m.ReleaseDate = DayNumberFromDate(d.year, d.month, d.day);
    } else {
      Problem(date, w, "'release_date' must be a date such as 2024-05-01");
    }
  }

  void ReadFiles(const toml::table& root, Manifest& m) {
    const toml::table* t = Table(root, "files", "");
    if (!t) return;
    CheckKeys(*t, "[files]", "[files]");
    m.Icon = HeaderFile(*t, "icon", "[files]");
    m.Readme = HeaderFile(*t, "readme", "[files]");
    m.License = HeaderFile(*t, "license", "[files]");
    m.SupportLibrary = HeaderFile(*t, "support_library", "[files]");
  }

  void ReadFolders(const toml::table& root, Manifest& m) {
    const toml::table* t = Table(root, "folders", "");
    if (!t) return;
    CheckKeys(*t, "[folders]", "[folders]");
    m.AppFolder = Text(*t, "application", "[folders]");
    m.AppCommonFolder = Text(*t, "common", "[folders]");
    m.AppMenuFolder = Text(*t, "program_menu", "[folders]");
  }

  FontRecord Font(const toml::table& bg, const char* key, const std::string& where, FontRecord font) {
    const toml::table* t = Table(bg, key, where);
    if (!t) return font;
    std::string w = where + " " + key;
    CheckKeys(*t, "font table", w);
    font.Name = Text(*t, "name", w, font.Name);
    font.Size = static_cast<uint8_t>(Integer(*t, "size", w, font.Size, 1, 255));
    font.Color = Colour(*t, "color", w, font.Color);
    uint8_t style = 0;
    if (Bool(*t, "bold", w, false)) style |= kFontBold;
    if (Bool(*t, "italic", w, false)) style |= kFontItalic;
    if (Bool(*t, "underline", w, false)) style |= kFontUnderline;
    if (Bool(*t, "strikeout", w, false)) style |= kFontStrikeOut;
    font.Style = style;
    return font;
  }

  void ReadBackground(const toml::table& root, Manifest& m) {
    const toml::table* t = Table(root, "background", "");
    if (!t) return;
    std::string w = "[background]";
    CheckKeys(*t, "[background]", w);
    m.BackgroundEnabled = Bool(*t, "enabled", w, true);
    TBackgroundSettings& s = m.Background;
    s.BackgroundTopColor = Colour(*t, "top_color", w, 0x00800000);
    s.BackgroundBottomColor = Colour(*t, "bottom_color", w, 0x00000000);
    s.TopShadowVisible = Bool(*t, "top_shadow", w, true);
    s.BottomShadowVisible = Bool(*t, "bottom_shadow", w, true);
    s.TopShadowColor = Colour(*t, "top_shadow_color", w, 0x00000000);
    s.BottomShadowColor = Colour(*t, "bottom_shadow_color", w, 0x00000000);
    s.ImageTransparent = Bool(*t, "picture_transparent", w, false);
    s.TopFont = Font(*t, "top_font", w, {"Times New Roman", 0x00FFFFFF, 36, kFontBold | kFontItalic});
    s.BottomFont = Font(*t, "bottom_font", w, {"Arial", 0x00FFFFFF, 14, kFontBold});
    m.BackgroundPicture = HeaderFile(*t, "picture", w);
    m.TopText = Text(*t, "top_text", w);
    m.BottomText = Text(*t, "bottom_text", w);
  }

  uint8_t ReplaceMode(const toml::table& t, const std::string& where) {
    const toml::node* node = t.get("replace");
    if (!node) return 0;
    if (node->is_integer()) {
      int64_t v = node->as_integer()->get();
      if (v >= 0 && v <= 3) return static_cast<uint8_t>(v);
    } else if (node->is_string()) {
      const std::string& s = node->as_string()->get();
      if (s == "always") return 0;
      if (s == "older") return 1;
      if (s == "never") return 2;
    }
    Problem(node, where, "'replace' must be \"always\", \"older\", \"never\" or 0 to 3");
    return 0;
  }

  std::optional<TDataFileVersion> Version(const toml::table& t, const std::string& where) {
    const toml::node* node = t.get("version");
    if (!node) return std::nullopt;
    if (node->is_boolean() && !node->as_boolean()->get()) return TDataFileVersion{};
    if (node->is_string()) {
      unsigned a, b, c, d;
      char extra;
      if (std::sscanf(node->as_string()->get().c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) == 4 &&
          a < 65536 && b < 65536 && c < 65536 && d < 65536) {
        TDataFileVersion v{c << 16 | d, a << 16 | b};
        if (v.LS == kNoFileVersion) Problem(node, where, "this version cannot be stored");
        return v;
      }
    }
    Problem(node, where, "'version' must be \"major.minor.release.build\" or false");
    return std::nullopt;
  }

  std::string FolderDestination(const std::string& folder, const std::string& relative) {
    std::string d = folder;
    if (!d.empty() && d.back() != '\\') d += '\\';
    return d + relative;
  }

  void ReadFolderFile(const toml::node* node, const toml::table& ft, ManifestFolder& folder,
                      const std::string& where) {
    std::string source = ft["source"].value_or(std::string());
    std::string w = where + ", file '" + source + "'";
    CheckKeys(ft, "[[component.folder.file]]", w);
    std::optional<SourceFile> f = File(node, &ft, source, w);
    ManifestFile mf;
    mf.ReplaceMode = ReplaceMode(ft, w);
    mf.SelfRegister = Bool(ft, "self_register", w, false);
    mf.Id = Text(ft, "id", w);
    mf.Version = Version(ft, w);
    if (!f) return;
    mf.File = *f;
    mf.Destination = FolderDestination(folder.Path, f->Name);
    folder.Files.push_back(std::move(mf));
  }

  // Every file below `dir`, in name order, into `folder` and folders below it.
  //
  // Nothing is passed over in silence: a folder or file that cannot be read, a special file and a
  // link that cannot be followed safely are problems naming it. Links to files inside the tree
  // are followed; links that lead out of the tree (they could take in files the publisher never
  // meant to ship) and links to folders (they could loop) are refused: name such files with
  // `file` instead.
  void WalkTree(const toml::node* node, const std::string& where, const fs::path& root, const fs::path& dir,
                std::vector<fs::path>& files) {
    auto shown = [&](const fs::path& p) { return "'" + Utf8OfPath(p) + "'"; };
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    if (ec) {
      Problem(node, where, "the folder " + shown(dir) + " cannot be read: " + ec.message());
      return;
    }
    for (; it != end; it.increment(ec)) {
      const fs::path path = it->path();
      std::error_code status_ec;
      fs::file_status status = fs::symlink_status(path, status_ec);
      if (fs::is_symlink(status)) {
        fs::path target = fs::canonical(path, status_ec);
        if (status_ec) {
          Problem(node, where, "the link " + shown(path) + " leads to nothing that can be read");
          continue;
        }
        fs::path inside = target.lexically_relative(root);
        if (inside.empty() || *inside.begin() == "..") {
          Problem(node, where, "the link " + shown(path) + " leads out of the tree, to " + shown(target) +
                                   "; name that file with 'file' if the package should hold it");
          continue;
        }
        status = fs::status(target, status_ec);
        if (fs::is_directory(status)) {
          Problem(node, where, "the link " + shown(path) + " leads to a folder; links to folders are not followed");
          continue;
        }
      }
      if (fs::is_directory(status)) {
        WalkTree(node, where, root, path, files);
      } else if (fs::is_regular_file(status)) {
        if (!std::ifstream(path, std::ios::binary)) Problem(node, where, "the file " + shown(path) + " cannot be read");
        else files.push_back(path);
      } else {
        Problem(node, where, shown(path) + " is neither a file nor a folder");
      }
    }
    if (ec) Problem(node, where, "the folder " + shown(dir) + " cannot be read to its end: " + ec.message());
  }

  void ReadTree(const toml::node* node, const std::string& dir_utf8, const std::string& where,
                ManifestComponent& component, const ManifestFolder& top) {
    fs::path dir = fs::path(Absolute(dir_utf8));
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
      Problem(node, where, "the folder " + dir_utf8 + " does not exist");
      return;
    }
    std::vector<fs::path> files;
    fs::path root = fs::canonical(dir, ec);
    if (ec) root = dir;
    WalkTree(node, where + ", tree '" + dir_utf8 + "'", root, dir, files);
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
      fs::path rel = p.lexically_relative(dir);
      std::string sub;
      for (const fs::path& part : rel.parent_path()) sub += "\\" + Ansi(node, where, "a folder name", Utf8OfPath(part));
      std::string path = top.Path + sub;
      auto it = std::find_if(component.Folders.begin(), component.Folders.end(),
                             [&](const ManifestFolder& f) { return f.Path == path; });
      if (it == component.Folders.end()) {
        ManifestFolder f;
        f.Path = path;
        f.Where = top.Where;
        component.Folders.push_back(std::move(f));
        it = component.Folders.end() - 1;
      }
      toml::table made;
      made.insert("source", Utf8OfPath(p));
      ReadFolderFile(node, made, *it, top.Where + ", tree '" + dir_utf8 + "'");
    }
  }

  void ReadComponent(const toml::node* node, const toml::table& t, size_t number, Manifest& m) {
    ManifestComponent c;
    std::string name_utf8 = t["name"].value_or(std::string());
    c.Where = "component " + std::to_string(number) + " '" + name_utf8 + "'";
    CheckKeys(t, "[[component]]", c.Where);
    c.Name = Text(t, "name", c.Where);
    if (c.Name.empty()) Problem(node, c.Where, "the component has no 'name'");
    c.Description = Text(t, "description", c.Where);
    c.Optional = Bool(t, "optional", c.Where, false);
    c.Selected = Bool(t, "selected", c.Where, true);
    if (const toml::node* deps = t.get("depends")) {
      if (const toml::array* a = deps->as_array()) {
        for (const toml::node& d : *a) {
          if (d.is_string()) c.Depends.push_back(Ansi(&d, c.Where, "a dependency", d.as_string()->get()));
          else Problem(&d, c.Where, "each dependency must be a component name");
        }
      } else {
        Problem(deps, c.Where, "'depends' must be a list of component names");
      }
    }
    for (auto& [fnode, ft_ptr] : Tables(t, "folder", c.Where)) {
      const toml::table& ft = *ft_ptr;
      ManifestFolder folder;
      std::string path_utf8 = ft["path"].value_or(std::string());
      folder.Where = c.Where + ", folder '" + path_utf8 + "'";
      CheckKeys(ft, "[[component.folder]]", folder.Where);
      folder.Path = Text(ft, "path", folder.Where);
      std::replace(folder.Path.begin(), folder.Path.end(), '/', '\\');
      while (folder.Path.size() > 1 && folder.Path.back() == '\\') folder.Path.pop_back();
      if (folder.Path.empty()) Problem(fnode, folder.Where, "the folder has no 'path'");
      for (auto& [inode, it_ptr] : Tables(ft, "file", folder.Where, "source")) {
        const toml::table& it = *it_ptr;
        ReadFolderFile(inode, it, folder, folder.Where);
      }
      for (auto& [snode, st_ptr] : Tables(ft, "shortcut", folder.Where)) {
      const toml::table& st = *st_ptr;
        ManifestShortcut s;
        s.Target = Text(st, "target", folder.Where);
        s.Where = folder.Where + ", shortcut '" + st["name"].value_or(st["target"].value_or(std::string())) + "'";
        CheckKeys(st, "[[component.folder.shortcut]]", s.Where);
        std::replace(s.Target.begin(), s.Target.end(), '/', '\\');
        s.Name = Text(st, "name", s.Where);
        s.Description = Text(st, "description", s.Where);
        s.Arguments = Text(st, "arguments", s.Where);
        s.IconIndex = static_cast<uint8_t>(Integer(st, "icon", s.Where, 0, 0, 15));
        if (s.Target.empty()) Problem(snode, s.Where, "the shortcut has no 'target'");
        folder.Shortcuts.push_back(std::move(s));
      }
      for (auto& [unode, ut_ptr] : Tables(ft, "url", folder.Where)) {
      const toml::table& ut = *ut_ptr;
        ManifestUrl u;
        u.Where = folder.Where + ", internet shortcut '" + ut["name"].value_or(std::string()) + "'";
        CheckKeys(ut, "[[component.folder.url]]", u.Where);
        u.URL = Text(ut, "url", u.Where);
        u.Name = Text(ut, "name", u.Where);
        if (u.URL.empty()) Problem(unode, u.Where, "the internet shortcut has no 'url'");
        folder.Urls.push_back(std::move(u));
      }
      ManifestFolder top = folder;
      c.Folders.push_back(std::move(folder));
      if (const toml::node* tree = ft.get("tree")) {
        if (tree->is_string()) ReadTree(tree, tree->as_string()->get(), top.Where, c, top);
        else Problem(tree, top.Where, "'tree' must be a folder path");
      }
    }
    m.Components.push_back(std::move(c));
  }

  void ReadRegistry(const toml::table& root, Manifest& m) {
    size_t number = 0;
    for (auto& [node, t_ptr] : Tables(root, "registry", "")) {
      const toml::table& t = *t_ptr;
      ManifestRegistryKey k;
      std::string key_utf8 = t["key"].value_or(std::string());
      k.Where = "registry key " + std::to_string(++number) + " '" + key_utf8 + "'";
      CheckKeys(t, "[[registry]]", k.Where);
      std::string root_name = Text(t, "root", k.Where);
      std::string folded = FoldCase(root_name);
      if (folded == "hkey_current_user" || folded == "hkcu") k.Root = kCurrentUserName;
      else if (folded == "hkey_local_machine" || folded == "hklm") k.Root = kLocalMachineName;
      else Problem(node, k.Where, "'root' must be HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE (HKCU, HKLM)");
      k.Key = Text(t, "key", k.Where);
      std::replace(k.Key.begin(), k.Key.end(), '/', '\\');
      for (auto& [vnode, vt_ptr] : Tables(t, "value", k.Where)) {
      const toml::table& vt = *vt_ptr;
        ManifestRegistryValue v;
        v.Where = k.Where + ", value '" + vt["name"].value_or(std::string()) + "'";
        CheckKeys(vt, "[[registry.value]]", v.Where);
        v.Name = Text(vt, "name", v.Where);
        int kinds = 0;
        if (vt.get("string")) {
          v.Kind = ManifestRegistryValue::String;
          v.Text = Text(vt, "string", v.Where);
          ++kinds;
        }
        if (vt.get("dword")) {
          v.Kind = ManifestRegistryValue::DWord;
          v.Number = static_cast<uint32_t>(Integer(vt, "dword", v.Where, 0, INT32_MIN, UINT32_MAX));
          ++kinds;
        }
        if (Bool(vt, "record", v.Where, false)) {
          v.Kind = ManifestRegistryValue::RecordOnly;
          ++kinds;
        }
        if (kinds != 1) Problem(vnode, v.Where, "a value needs exactly one of 'string', 'dword' or 'record = true'");
        k.Values.push_back(std::move(v));
      }
      m.Registry.push_back(std::move(k));
    }
  }

  void ReadFileTypes(const toml::table& root, Manifest& m) {
    for (auto& [node, t_ptr] : Tables(root, "file_type", "")) {
      const toml::table& t = *t_ptr;
      ManifestFileType ft;
      ft.Where = "file type '" + t["extension"].value_or(std::string()) + "'";
      CheckKeys(t, "[[file_type]]", ft.Where);
      ft.Extension = Text(t, "extension", ft.Where);
      if (ft.Extension.size() < 2 || ft.Extension[0] != '.')
        Problem(node, ft.Where, "'extension' must begin with a point, such as \".abc\"");
      ft.Description = Text(t, "description", ft.Where);
      ft.Icon = Text(t, "icon", ft.Where);
      ft.IconIndex = static_cast<uint8_t>(Integer(t, "icon_index", ft.Where, 0, 0, 255));
      for (auto& [anode, at_ptr] : Tables(t, "action", ft.Where)) {
      const toml::table& at = *at_ptr;
        ManifestAction a;
        a.Where = ft.Where + ", verb '" + at["verb"].value_or(std::string()) + "'";
        CheckKeys(at, "[[file_type.action]]", a.Where);
        a.Verb = Text(at, "verb", a.Where);
        a.Program = Text(at, "program", a.Where);
        a.Parameters = Text(at, "parameters", a.Where, "\"%1\"");
        if (a.Verb.empty()) Problem(anode, a.Where, "the action has no 'verb'");
        ft.Actions.push_back(std::move(a));
      }
      m.FileTypes.push_back(std::move(ft));
    }
  }

  std::optional<ManifestProgram> Program(const toml::table& t, const char* key, const std::string& where) {
    const toml::node* node = t.get(key);
    if (!node) return std::nullopt;
    ManifestProgram p;
    p.Where = where + " " + key;
    if (node->is_string()) {
      p.Program = Ansi(node, p.Where, "the program", node->as_string()->get());
    } else if (node->is_table()) {
      const toml::table& pt = *node->as_table();
      CheckKeys(pt, "program table", p.Where);
      p.Program = Text(pt, "program", p.Where);
      p.Parameters = Text(pt, "parameters", p.Where);
    } else {
      Problem(node, p.Where, "must be a file reference or a table with 'program'");
      return std::nullopt;
    }
    std::replace(p.Program.begin(), p.Program.end(), '/', '\\');
    return p;
  }

  void ReadFinish(const toml::table& root, Manifest& m) {
    const toml::table* t = Table(root, "finish", "");
    if (!t) return;
    std::string w = "[finish]";
    CheckKeys(*t, "[finish]", w);
    m.Restart = Bool(*t, "restart", w, false);
    m.OpenProgramMenu = Bool(*t, "open_program_menu", w, false);
    m.ShowCompletionPage = Bool(*t, "show_completion_page", w, false);
    m.UninstallerShortcut = Bool(*t, "uninstaller_shortcut", w, false);
    m.Run = Program(*t, "run", w);
    m.LogProgram = Program(*t, "log_program", w);
  }

  void ReadPackage(const toml::table& root, Manifest& m) {
    std::string manifest_stem = Utf8OfPath(fs::path(path_).stem());
    m.Output = Absolute(manifest_stem + ".pkg");
    const toml::table* t = Table(root, "package", "");
    if (!t) return;
    std::string w = "[package]";
    CheckKeys(*t, "[package]", w);
    if (auto out = (*t)["output"].value<std::string>()) m.Output = Absolute(*out);
    if (const toml::node* v = t->get("bundle")) {
      if (v->is_string() && !v->as_string()->get().empty()) m.Bundle = Absolute(v->as_string()->get());
      else Problem(v, w, "'bundle' must be the path of the program to write, such as \"DemoSetup.exe\"");
    }
    if (const toml::node* v = t->get("volume_size")) {
      std::optional<int64_t> size;
      if (v->is_integer()) size = v->as_integer()->get();
      else if (v->is_string()) size = ParseByteSize(v->as_string()->get());
      if (!size || *size < 0 || *size > INT32_MAX)
        Problem(v, w, "'volume_size' must be a number of bytes such as 1457664 or \"1440K\"");
      else m.VolumeSize = static_cast<int32_t>(*size);
    }
    m.Level = static_cast<int>(Integer(*t, "level", w, 9, 1, 12));
    m.Uninstaller = HeaderFile(*t, "uninstaller", w);
    if (const toml::node* v = t->get("messages")) {
      m.MessagesWhere = w + " messages";
      if (!v->is_string()) {
        Problem(v, w, "'messages' must be a file path");
      } else {
        std::ifstream in(fs::path(Absolute(v->as_string()->get())), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) Problem(v, w, "the message table " + std::string(v->as_string()->get()) + " cannot be read");
        std::string bytes = text.str();
        // A UTF-8 table is converted; any other is taken as bytes of the package's code page already.
        if (IsValidUtf8(bytes)) {
          std::vector<std::string> problems;
          bytes = EncodeMessages(bytes, code_page, problems);
          for (const std::string& p : problems) Problem(v, w, "the message table " + std::string(v->as_string()->get()) + ": " + p);
        }
        m.MessagesText = bytes.empty() ? std::string("\r\n") : bytes;
      }
    } else if (!m.Language.empty()) {
      m.MessagesText = ShippedMessages(*FindShippedLanguage(m.Language));
      m.MessagesWhere = w + " language";
    }
    if (const toml::node* v = t->get("file_time")) {
      if (!v->is_date_time()) {
        Problem(v, w, "'file_time' must be a local date and time such as 2024-05-01T12:00:00");
      } else {
        toml::date_time dt = v->as_date_time()->get();
        int year = std::clamp(static_cast<int>(dt.date.year), 1980, 2107);
        m.FileTime = static_cast<uint32_t>((year - 1980) << 9 | dt.date.month << 5 | dt.date.day) << 16 |
                     static_cast<uint32_t>(dt.time.hour << 11 | dt.time.minute << 5 | dt.time.second / 2);
      }
    }
  }

 private:
  std::string path_;
  std::string base_;
  std::string file_label_;
  std::deque<toml::table> made_;  // tables made from plain texts, kept while the manifest is read
};

}  // namespace

const std::vector<ManifestTable>& ManifestTables() {
  static const std::vector<ManifestTable> tables = {
      {"top level", {"product", "files", "folders", "background", "component", "registry", "file_type", "finish",
                     "package"}},
      {"[product]", {"publisher", "publisher_url", "name", "url", "version", "release_date", "info"}},
      {"[files]", {"icon", "readme", "license", "support_library"}},
      {"file table", {"source", "name"}},
      {"[folders]", {"application", "common", "program_menu"}},
      {"[background]", {"enabled", "picture", "picture_transparent", "top_text", "bottom_text", "top_color",
                        "bottom_color", "top_shadow", "bottom_shadow", "top_shadow_color", "bottom_shadow_color",
                        "top_font", "bottom_font"}},
      {"font table", {"name", "size", "color", "bold", "italic", "underline", "strikeout"}},
      {"[[component]]", {"name", "description", "optional", "selected", "depends", "folder"}},
      {"[[component.folder]]", {"path", "file", "tree", "shortcut", "url"}},
      {"[[component.folder.file]]", {"source", "name", "id", "replace", "self_register", "version"}},
      {"[[component.folder.shortcut]]", {"target", "name", "description", "arguments", "icon"}},
      {"[[component.folder.url]]", {"url", "name"}},
      {"[[registry]]", {"root", "key", "value"}},
      {"[[registry.value]]", {"name", "string", "dword", "record"}},
      {"[[file_type]]", {"extension", "description", "icon", "icon_index", "action"}},
      {"[[file_type.action]]", {"verb", "program", "parameters"}},
      {"[finish]", {"restart", "open_program_menu", "show_completion_page", "uninstaller_shortcut", "run",
                    "log_program"}},
      {"program table", {"program", "parameters"}},
      {"[package]", {"output", "bundle", "volume_size", "level", "language", "messages", "uninstaller", "file_time"}},
  };
  return tables;
}

ManifestError::ManifestError(std::vector<std::string> problems)
    : std::runtime_error(JoinProblems(problems)), problems_(std::move(problems)) {}

std::optional<int64_t> ParseByteSize(const std::string& text) {
  size_t used = 0;
  int64_t value;
  try {
    value = std::stoll(text, &used);
  } catch (...) {
    return std::nullopt;
  }
  std::string unit = FoldCase(text.substr(used));
  if (!unit.empty() && unit[0] == ' ') unit.erase(0, 1);
  int64_t factor = 1;
  if (unit == "k" || unit == "kb" || unit == "kib") factor = 1024;
  else if (unit == "m" || unit == "mb" || unit == "mib") factor = 1024 * 1024;
  else if (unit == "g" || unit == "gb" || unit == "gib") factor = 1024LL * 1024 * 1024;
  else if (!unit.empty() && unit != "b") return std::nullopt;
  int64_t bytes;
  if (__builtin_mul_overflow(value, factor, &bytes)) return std::nullopt;
  return bytes;
}

Manifest ParseManifest(const std::string& toml_text, const std::string& path, const std::string& base_dir) {
  Reader reader(path, base_dir);
  toml::table root;
  try {
    root = toml::parse(toml_text, path);
  } catch (const toml::parse_error& e) {
    throw ManifestError({fs::path(path).filename().string() + ":" + std::to_string(e.source().begin.line) +
                         ": " + std::string(e.description())});
  }
  Manifest m;
  m.Path = path;
  m.BaseDir = base_dir;
  reader.CheckKeys(root, "top level", "");
  reader.ReadLanguage(root, m);
  reader.ReadProduct(root, m);
  reader.ReadFiles(root, m);
  reader.ReadFolders(root, m);
  reader.ReadBackground(root, m);
  size_t number = 0;
  for (auto& [node, t] : reader.Tables(root, "component", "")) reader.ReadComponent(node, *t, number++, m);
  reader.ReadRegistry(root, m);
  reader.ReadFileTypes(root, m);
  reader.ReadFinish(root, m);
  reader.ReadPackage(root, m);
  if (!m.Uninstaller)
    if (std::optional<std::string> path = DefaultUninstallerPath())
      m.Uninstaller = SourceFile{*path, "UnPentaro.exe", "[package] uninstaller (default)"};
  if (!reader.problems.empty()) throw ManifestError(reader.problems);
  return m;
}

Manifest LoadManifest(const std::string& path) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  if (!in) throw ManifestError({path + ": the manifest cannot be read"});
  std::stringstream text;
  text << in.rdbuf();
  fs::path absolute = fs::absolute(PathFromUtf8(path));
  return ParseManifest(text.str(), absolute.string(), absolute.parent_path().string());
}

}  // namespace vantrell::vpack
