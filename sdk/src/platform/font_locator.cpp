#include "platform/font_locator.h"

#include <cstring>
#include <mutex>

#include <fontconfig/fontconfig.h>

namespace folica {

namespace {

// Debian's location of the preferred font; named when no font answers at all
// so that loading fails cleanly instead of on an empty path.
constexpr const char* kFallbackFontFile = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
constexpr const char* kDefaultFamilies[] = {"WenQuanYi Zen Hei", "DejaVu Sans"};

bool hasName(FcPattern* font, const char* object, const std::string& name) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(font, object, i, &value) == FcResultMatch; ++i) {
    if (value && name == reinterpret_cast<const char*>(value)) return true;
  }
  return false;
}

bool namedAs(FcPattern* font, const std::string& name) {
  return hasName(font, FC_FAMILY, name) || hasName(font, FC_FULLNAME, name) ||
         hasName(font, FC_POSTSCRIPT_NAME, name);
}

bool fileOf(FcPattern* font, std::string& path) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file || !*file) return false;
  path = reinterpret_cast<const char*>(file);
  return true;
}

class FontconfigLocator final : public FontLocator {
 public:
  bool locate(const std::string& name, std::string& path) const override {
    if (name.empty()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    FcConfig* config = FcConfigGetCurrent();
    if (!config) return false;
    return matchFamily(config, name, path) || listByName(config, FC_FULLNAME, name, path) ||
           listByName(config, FC_POSTSCRIPT_NAME, name, path);
  }

 private:
  // The family's best face (regular style first), as fontconfig ranks it.
  static bool matchFamily(FcConfig* config, const std::string& name, std::string& path) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    bool found = false;
    if (FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str())) &&
        FcConfigSubstitute(config, pattern, FcMatchPattern)) {
      FcDefaultSubstitute(pattern);
      FcResult result = FcResultNoMatch;
      FcPattern* match = FcFontMatch(config, pattern, &result);
      if (match) {
        found = namedAs(match, name) && fileOf(match, path);
        FcPatternDestroy(match);
      }
    }
    FcPatternDestroy(pattern);
    return found;
  }

  // A face named exactly `name` by its full or PostScript name.
  static bool listByName(FcConfig* config, const char* object, const std::string& name, std::string& path) {
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_FILE, nullptr);
    bool found = false;
    if (pattern && objects &&
        FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8*>(name.c_str()))) {
      FcFontSet* fonts = FcFontList(config, pattern, objects);
      if (fonts) {
        for (int i = 0; i < fonts->nfont && !found; ++i)
          found = hasName(fonts->fonts[i], object, name) && fileOf(fonts->fonts[i], path);
        FcFontSetDestroy(fonts);
      }
    }
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    return found;
  }

  mutable std::mutex mutex_;
};

}  // namespace

const FontLocator& systemFontLocator() {
  static const FontconfigLocator locator;
  return locator;
}

bool locateFontFace(const std::string& postscriptName, std::string& path, int& index) {
  if (postscriptName.empty()) return false;
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  FcConfig* config = FcConfigGetCurrent();
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX, nullptr);
  bool found = false;
  if (config && pattern && objects &&
      FcPatternAddString(pattern, FC_POSTSCRIPT_NAME,
                         reinterpret_cast<const FcChar8*>(postscriptName.c_str()))) {
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    if (fonts) {
      for (int i = 0; i < fonts->nfont && !found; ++i) {
        int face = 0;
        if (FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &face) != FcResultMatch) face = 0;
        if (hasName(fonts->fonts[i], FC_POSTSCRIPT_NAME, postscriptName) && fileOf(fonts->fonts[i], path)) {
          index = face;
          found = true;
        }
      }
      FcFontSetDestroy(fonts);
    }
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return found;
}

int resolveFontPath(const char* name, char* out, int size, const FontLocator& locator) {
  if (!name || !out || size <= 0) return 0;
  out[0] = '\0';
  std::string path;
  if (!locator.locate(name, path)) return 0;
  const size_t n = std::min(path.size(), static_cast<size_t>(size) - 1);
  std::memcpy(out, path.data(), n);
  out[n] = '\0';
  return 1;
}

int resolveFontPath(const char* name, char* out, int size) {
  return resolveFontPath(name, out, size, systemFontLocator());
}

const char* defaultFontPathFrom(const FontLocator& locator, std::string& storage) {
  for (const char* family : kDefaultFamilies) {
    if (locator.locate(family, storage)) return storage.c_str();
  }
  storage = kFallbackFontFile;
  return storage.c_str();
}

const char* getDefaultFontPath() {
  static std::string storage;
  static const char* path = defaultFontPathFrom(systemFontLocator(), storage);
  return path;
}

}  // namespace folica
