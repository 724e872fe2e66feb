#pragma once

// Maps an installed font's name to its file. The system implementation asks
// fontconfig; tests substitute a fixed table.

#include <string>

namespace folica {

class FontLocator {
 public:
  virtual ~FontLocator() = default;
  // True, with the file in `path`, when an installed font's family, full or
  // PostScript name equals `name`. fontconfig answers every query with some
  // font, so a match that carries none of those names counts as not found.
  virtual bool locate(const std::string& name, std::string& path) const = 0;
};

// fontconfig over the system's font configuration.
const FontLocator& systemFontLocator();

// The file and face index of the installed face whose PostScript name is
// exactly `postscriptName` (no substitutes). Collections (.ttc) hold several
// faces, so the index matters.
bool locateFontFace(const std::string& postscriptName, std::string& path, int& index);

// Writes the file of `name` into `out` (cut to size - 1 bytes, always
// terminated). 1 found; 0 for bad arguments or an unknown name, with `out`
// left empty whenever it can hold anything.
int resolveFontPath(const char* name, char* out, int size, const FontLocator& locator);
int resolveFontPath(const char* name, char* out, int size);

// The watermark's default font file: WenQuanYi Zen Hei, else DejaVu Sans.
// Looked up once; the text stays valid for the life of the process.
const char* getDefaultFontPath();
const char* defaultFontPathFrom(const FontLocator& locator, std::string& storage);

}  // namespace folica
