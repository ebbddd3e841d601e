#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillane {

// One file of the page, compressed with Brotli at build time.
struct EmbeddedAsset {
  const char* path;
  const unsigned char* data;
  std::size_t size;
};

// The table generated from the built page.
extern const EmbeddedAsset kEmbeddedAssets[];
extern const std::size_t kEmbeddedAssetCount;

// The default window and tray icon: 32 x 32 pixels, RGBA, 8 bits a channel.
inline constexpr int kDefaultIconSize = 32;
extern const unsigned char kDefaultIconRgba[kDefaultIconSize * kDefaultIconSize * 4];

// A decompressed page file with its media type.
struct ServedAsset {
  std::string path;  // the table path actually served
  std::string mime_type;
  std::string bytes;
};

// Looks a request path up in the table (query and fragment ignored); an
// unknown path is answered with "/index.html". Nothing only when the table
// itself is broken.
std::optional<ServedAsset> lookup_embedded_asset(std::string_view request_path);

// Decompresses every entry once; false when any entry is corrupt.
bool verify_embedded_assets();

std::string mime_type_for_path(std::string_view path);

}  // namespace quillane
