#pragma once

// Reads a written ZIP package and parses its XML parts, as an office
// program would before showing the file.

#include <expat.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace folica_test {

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  // character data directly inside the element
};

struct Package {
  std::vector<std::string> names;  // entry order
  std::map<std::string, std::string> parts;
  std::map<std::string, int> methods;  // compression method per entry
};

inline Package readPackage(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) throw std::runtime_error("not a ZIP archive: " + path);
  Package package;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    std::string data(st.size, '\0');
    const zip_int64_t n = zip_fread(file, data.data(), st.size);
    zip_fclose(file);
    if (n != static_cast<zip_int64_t>(st.size)) throw std::runtime_error("short entry");
    package.names.push_back(st.name);
    package.methods[st.name] = st.comp_method;
    package.parts[st.name] = std::move(data);
  }
  zip_close(archive);
  return package;
}

// Every element in document order; throws when the XML is not well formed.
inline std::vector<XmlElement> parseXml(const std::string& xml) {
  struct State {
    std::vector<XmlElement> elements;
    std::vector<size_t> open;
  } state;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(
      parser,
      [](void* user, const XML_Char* name, const XML_Char** attributes) {
        auto* s = static_cast<State*>(user);
        XmlElement e;
        e.name = name;
        for (int i = 0; attributes[i]; i += 2) e.attributes[attributes[i]] = attributes[i + 1];
        s->open.push_back(s->elements.size());
        s->elements.push_back(std::move(e));
      },
      [](void* user, const XML_Char*) { static_cast<State*>(user)->open.pop_back(); });
  XML_SetCharacterDataHandler(parser, [](void* user, const XML_Char* text, int length) {
    auto* s = static_cast<State*>(user);
    if (!s->open.empty()) s->elements[s->open.back()].text.append(text, static_cast<size_t>(length));
  });
  const bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  const std::string message = ok ? "" : XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  if (!ok) throw std::runtime_error("XML not well formed: " + message);
  return state.elements;
}

inline std::vector<XmlElement> elementsNamed(const std::vector<XmlElement>& all, const std::string& name) {
  std::vector<XmlElement> out;
  for (const auto& e : all)
    if (e.name == name) out.push_back(e);
  return out;
}

// Every XML part of the package parses.
inline void parseAllParts(const Package& package) {
  for (const auto& [name, data] : package.parts)
    if (name.size() > 4 && (name.rfind(".xml") == name.size() - 4 || name.rfind(".rels") == name.size() - 5))
      parseXml(data);
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "leafwright-text-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Worksheet cells of an XLSX package by sheet title: reference -> text.
struct Workbook {
  std::vector<std::string> titles;
  std::map<std::string, std::map<std::string, std::string>> cells;
  std::map<std::string, std::vector<XmlElement>> sheetXml;
};

inline Workbook readWorkbook(const std::string& path) {
  const Package package = readPackage(path);
  parseAllParts(package);
  Workbook book;
  std::vector<std::string> shared;
  if (package.parts.count("xl/sharedStrings.xml")) {
    // Rich text runs are not written by the library; each <si> holds one <t>.
    for (const auto& e : parseXml(package.parts.at("xl/sharedStrings.xml")))
      if (e.name == "t") shared.push_back(e.text);
  }
  const auto workbook = parseXml(package.parts.at("xl/workbook.xml"));
  int index = 1;
  for (const auto& sheet : elementsNamed(workbook, "sheet")) {
    const std::string title = sheet.attributes.at("name");
    book.titles.push_back(title);
    const std::string part = "xl/worksheets/sheet" + std::to_string(index++) + ".xml";
    const auto xml = parseXml(package.parts.at(part));
    book.sheetXml[title] = xml;
    auto& cells = book.cells[title];
    std::string current, type;
    for (const auto& e : xml) {
      if (e.name == "c") {
        current = e.attributes.at("r");
        type = e.attributes.count("t") ? e.attributes.at("t") : "";
        cells[current];
      } else if (e.name == "v" && type == "s") {
        cells[current] = shared.at(static_cast<size_t>(std::stoi(e.text)));
      }
    }
  }
  return book;
}

}  // namespace folica_test
