/*
 * Moves JSON between cv::FileStorage and strict JSON text, and reads or writes the images and raw
 * maps stored beside it. On the way out, a writing document is released to a string and rewritten
 * byte by byte; on the way in, escapes are decoded before OpenCV parses the text from memory.
 * Releasing ends a writing document, so everything must be in it before it is handed over. Broken
 * input and failed output are reported as std::runtime_error with a short message.
 */
#include "bookscan/native/process_documents.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>

void writeStrictFileStorageJson(std::ostream& out, const std::string& text) {
  static const char* const kHex = "0123456789abcdef";
  bool inString = false;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass the c < 0x20 test
    // below.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A backslash and its successor are consumed as a pair, so an escaped quote never toggles
    // inString.
    if (inString && c == '\\') {
      if (i + 1 >= n) {
        out.put('\\');
        break;
      }
      const char next = text[i + 1];
      if (next != '\'') out.put('\\');
      out.put(next);
      ++i;
    } else if (c == '"') {
      out.put('"');
      inString = !inString;
    } else if (inString && c < 0x20) {
      const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      out.write(escape, 6);
    } else {
      out.put(static_cast<char>(c));
    }
  }
  if (out.fail() || out.bad()) throw std::runtime_error("Cannot write experiment JSON");
}

// The document cannot be written to after this call, since releasing it closes the writer and
// hands over its buffer.
std::string strictJson(cv::FileStorage& document) {
  const std::string text = document.releaseAndGetString();
  std::ostringstream out;
  writeStrictFileStorageJson(out, text);
  return out.str();
}

// An empty sequence gives an empty list, which callers can use for "no values"; a missing node is
// not a sequence and throws.
std::vector<double> readNumbers(const cv::FileNode& node) {
  if (!node.isSeq()) throw std::runtime_error("Expected a numeric array");
  std::vector<double> values;
  values.reserve(node.size());
  for (const cv::FileNode& element : node) {
    if (!element.isInt() && !element.isReal()) throw std::runtime_error("Expected a numeric value");
    // real() also converts integer nodes, so a list may mix 1 and 1.0.
    const double v = element.real();
    if (!std::isfinite(v)) throw std::runtime_error("Expected a finite number");
    values.push_back(v);
  }
  return values;
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of the four hex digits of a "\uXXXX" escape starting at text[i], or -1.
long unitAt(const std::string& text, size_t i) {
  // The length test also rejects an i at or past the end, so the surrogate lookup can ask for i +
  // 6 without a check of its own.
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  long v = 0;
  for (size_t k = 2; k < 6; ++k) {
    const int h = hexValue(text[i + k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// Appends one code point as one to four UTF-8 bytes, the lead byte carrying the high bits and each
// later byte six more. U+20AC, for instance, becomes E2 82 AC.
void appendUtf8(std::string& out, unsigned long cp) {
  // The reader understands these escapes; a bare quote or backslash would
  // end the string or start an escape.
  switch (cp) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

// Copies the text in one pass and rewrites only backslash sequences inside strings, so structure
// and numbers come through unchanged.
std::string decodeJsonEscapes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (!(inString && c == '\\' && i + 1 < n)) {
      if (c == '"') inString = !inString;
      out.push_back(c);
      continue;
    }
    const long first = unitAt(text, i);
    if (first < 0) {
      // "\/" is valid JSON that the reader refuses; it reads the other escapes.
      if (text[i + 1] != '/') out.push_back(c);
      out.push_back(text[i + 1]);
      ++i;
      continue;
    }
    unsigned long cp = static_cast<unsigned long>(first);
    size_t used = 6;
    // Characters above U+FFFF arrive as a high and a low surrogate, two escapes of six characters
    // each. If the second half is absent, used stays 6 and whatever follows is decoded on its own.
    if (first >= 0xD800 && first < 0xDC00) {
      const long second = unitAt(text, i + 6);
      if (second >= 0xDC00 && second < 0xE000) {
        // Each half supplies ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<unsigned long>(second) - 0xDC00);
        used = 12;
      } else {
        cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
      }
    } else if (first >= 0xDC00 && first < 0xE000) {
      cp = 0xFFFD;
    }
    appendUtf8(out, cp);
    // One less than the escape's length, because the loop header adds the last step.
    i += used - 1;
  }
  return out;
}

cv::FileStorage openStrictJson(const std::string& text) {
  // With MEMORY set, the first argument is the document's content and not a file name.
  return cv::FileStorage(decodeJsonEscapes(text),
                         cv::FileStorage::READ | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
}

namespace varnel::bookscan::native_spread {

// A path that cannot be opened leaves the stream failed, which the writer reports through its
// check at the end.
void writeJson(const std::filesystem::path& path, cv::FileStorage& document) {
  const std::string text = document.releaseAndGetString();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  writeStrictFileStorageJson(out, text);
}

// Writes an array of [x, y] pairs. Inside a map, the caller must have written the key first.
void writePoints(cv::FileStorage& document, const std::vector<cv::Point2f>& points) {
  document << "[";
  for (const cv::Point2f& p : points) {
    document << "[" << static_cast<double>(p.x) << static_cast<double>(p.y) << "]";
  }
  document << "]";
}

// The PNG is encoded in memory before the file is opened, so a failed encoding leaves an existing
// file untouched. Level 1 favours speed over size; PNG stays lossless at every level.
void saveImage(const std::filesystem::path& path, const cv::Mat& image) {
  std::vector<uchar> bytes;
  bool encoded = false;
  try {
    encoded = cv::imencode(".png", image, bytes, {cv::IMWRITE_PNG_COMPRESSION, 1});
  } catch (const cv::Exception&) {
    encoded = false;
  }
  if (!encoded) throw std::runtime_error("Cannot encode: " + path.string());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("Cannot write: " + path.string());
}

// An absent, unreadable or zero-length file counts as missing; bytes that do not decode count as
// an invalid image. The result is therefore never empty.
cv::Mat readImage(const std::filesystem::path& path, int flags) {
  std::vector<uchar> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (bytes.empty()) throw std::runtime_error("Missing input: " + path.string());
  cv::Mat image;
  try {
    image = cv::imdecode(bytes, flags);
  } catch (const cv::Exception&) {
    image.release();
  }
  if (image.empty()) throw std::runtime_error("Invalid input image: " + path.string());
  return image;
}

// Turns a finished writing document into a reading one. The stored copy holds the same strict text
// that is parsed here, and an empty folder skips the file.
cv::FileStorage readControls(cv::FileStorage& document, const std::filesystem::path& folder,
                             const char* name) {
  const std::string text = strictJson(document);
  if (!folder.empty()) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) throw std::runtime_error("Cannot write book controls");
  }
  return openStrictJson(text);
}

// Copies a node and all its descendants into the writer by recursion. In a map each child's name
// goes out before its value, as FileStorage expects; a null or absent node matches no branch and
// throws.
void appendReportNode(cv::FileStorage& writer, const cv::FileNode& node) {
  if (node.isMap()) {
    writer << "{";
    for (const cv::FileNode& child : node) {
      writer << child.name();
      appendReportNode(writer, child);
    }
    writer << "}";
  } else if (node.isSeq()) {
    writer << "[";
    for (const cv::FileNode& child : node) appendReportNode(writer, child);
    writer << "]";
  } else if (node.isInt()) {
    writer << static_cast<int>(node);
  } else if (node.isReal()) {
    writer << static_cast<double>(node);
  } else if (node.isString()) {
    writer << static_cast<std::string>(node);
  } else {
    throw std::runtime_error("Unsupported native page report node");
  }
}

void saveMap(const std::filesystem::path& path, const cv::Mat& map) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The single write below covers the whole matrix, which is correct only when no padding lies
  // between rows. The file has no header, so a reader must know the size and element type.
  if (!map.isContinuous()) throw std::runtime_error("Cannot write camera map");
  const size_t bytes = map.total() * map.elemSize();
  out.write(reinterpret_cast<const char*>(map.data), static_cast<std::streamsize>(bytes));
  if (!out) throw std::runtime_error("Cannot write camera map");
}

}  // namespace varnel::bookscan::native_spread
