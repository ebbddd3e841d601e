/*
 * Answers page requests from the compiled-in table. A lookup reduces the request to a table path,
 * finds the entry, decompresses it and derives the media type from its suffix. Nothing is cached,
 * so each lookup decompresses again, and the start-up style check runs the same decompression over
 * the whole table.
 */
#include "config/embedded_assets.h"

#include <brotli/decode.h>

#include <array>

namespace quillane {
namespace {

std::optional<std::string> decompress(const EmbeddedAsset& asset) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  std::array<unsigned char, 65536> buffer{};
  const std::uint8_t* next_in = asset.data;
  std::size_t available_in = asset.size;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // Each round drains at most 64 KiB. Input that ends early makes the decoder ask for more input,
  // which also leaves the loop and then counts as failure.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t* next_out = buffer.data();
    std::size_t available_out = buffer.size();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

const EmbeddedAsset* find(std::string_view path) {
  for (std::size_t i = 0; i < kEmbeddedAssetCount; ++i)
    if (path == kEmbeddedAssets[i].path) return &kEmbeddedAssets[i];
  return nullptr;
}

}  // namespace

// Suffixes are compared case-sensitively, so "/a.PNG" gets the generic type.
std::string mime_type_for_path(std::string_view path) {
  auto ends = [&](std::string_view suffix) {
    return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
  };
  if (ends(".html")) return "text/html";
  if (ends(".js") || ends(".mjs")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".json")) return "application/json";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".ico")) return "image/x-icon";
  if (ends(".woff2")) return "font/woff2";
  return "application/octet-stream";
}

std::optional<ServedAsset> lookup_embedded_asset(std::string_view request_path) {
  std::string_view path = request_path;
  // "/app.js?v=1#top" is cut at the "?" and looked up as "/app.js".
  if (auto cut = path.find_first_of("?#"); cut != std::string_view::npos) path = path.substr(0, cut);
  if (path.empty() || path == "/") path = "/index.html";
  const EmbeddedAsset* asset = find(path);
  if (!asset) asset = find("/index.html");
  if (!asset) return std::nullopt;
  auto bytes = decompress(*asset);
  if (!bytes) return std::nullopt;
  // Path and type come from the entry found, so a missing script answered with the index is
  // labelled "text/html".
  return ServedAsset{asset->path, mime_type_for_path(asset->path), std::move(*bytes)};
}

bool verify_embedded_assets() {
  // A table without the index fails even if every entry decompresses, because lookups fall back to
  // it.
  if (!find("/index.html")) return false;
  for (std::size_t i = 0; i < kEmbeddedAssetCount; ++i)
    if (!decompress(kEmbeddedAssets[i])) return false;
  return true;
}

}  // namespace quillane
