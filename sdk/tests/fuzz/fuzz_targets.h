#pragma once

// Fuzz targets over the library's parsers of outside data. Each takes any
// bytes and must neither crash nor read or write out of bounds (the
// sanitizer build checks the latter); each also checks what it can of its
// own result and reports a broken property by returning false.

#include <cstddef>
#include <cstdint>

namespace fuzz {

// The camera profile's JSON, as it comes out of the decrypted file.
bool cameraProfileJson(const uint8_t* data, size_t size);
// A whole camera profile file: header, IV and cipher text.
bool cameraProfileFile(const uint8_t* data, size_t size);
// An analysed page built from the bytes (any text, any numbers) and its
// page JSON, which must either be refused or read back the same.
bool pageJson(const uint8_t* data, size_t size);
// A font file for the text watermark: loaded, measured and drawn.
bool font(const uint8_t* data, size_t size);

}  // namespace fuzz
