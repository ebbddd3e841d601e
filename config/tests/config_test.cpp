/*
 * Checks the configuration against the data really built in: the asset table, the default icon,
 * the policy string and the capability rules. The asset tests go through the public lookup, so
 * they cover path handling, decompression and media types together. No test depends on another
 * having run.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/capabilities.h"
#include "config/content_security_policy.h"
#include "config/embedded_assets.h"

namespace quillane {
namespace {

TEST(EmbeddedAssets, EveryEntryDecompressesAndTheIndexIsThere) {
  EXPECT_TRUE(verify_embedded_assets());
  auto index = lookup_embedded_asset("/index.html");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->mime_type, "text/html");
  EXPECT_NE(index->bytes.find("<div id=\"root\"></div>"), std::string::npos);
}

TEST(EmbeddedAssets, UnknownPathsFallBackToTheIndex) {
  // These reach the index by different routes: "/" and "" are mapped to it directly, while
  // "/settings?x=1" loses its query and is then not found.
  for (const char* path : {"/nope", "/assets/missing.js", "/", "", "/settings?x=1"}) {
    auto asset = lookup_embedded_asset(path);
    ASSERT_TRUE(asset) << path;
    EXPECT_EQ(asset->path, "/index.html") << path;
  }
}

TEST(EmbeddedAssets, ScriptsAreServedAsJavaScript) {
  bool found_script = false;
  for (std::size_t i = 0; i < kEmbeddedAssetCount; ++i) {
    std::string path = kEmbeddedAssets[i].path;
    if (path.size() > 3 && path.substr(path.size() - 3) == ".js") {
      found_script = true;
      // The added query must be dropped before the search; otherwise the index would come back and
      // the path check below would fail.
      auto asset = lookup_embedded_asset(path + "?v=1");
      ASSERT_TRUE(asset);
      EXPECT_EQ(asset->path, path);
      EXPECT_EQ(asset->mime_type, "text/javascript");
    }
  }
  EXPECT_TRUE(found_script);
}

TEST(DefaultIcon, IsOpaqueSomewhere) {
  int opaque = 0;
  // Alpha is the fourth byte of each pixel, so pixel 2 is tested at byte 11.
  for (int i = 0; i < kDefaultIconSize * kDefaultIconSize; ++i) opaque += kDefaultIconRgba[i * 4 + 3] == 255;
  EXPECT_GT(opaque, 100);
}

TEST(ContentSecurityPolicy, DirectivesInOrder) {
  std::string csp = content_security_policy();
  const char* order[] = {"default-src", "script-src", "style-src", "img-src",
                         "font-src",    "connect-src", "frame-src", "object-src"};
  std::size_t last = 0;
  for (const char* directive : order) {
    auto at = csp.find(directive);
    ASSERT_NE(at, std::string::npos) << directive;
    // Equality is allowed because the first directive sits at position 0, where the search starts.
    EXPECT_GE(at, last) << directive;
    last = at;
  }
  // The semicolon right after 'self' shows that no further script source follows.
  EXPECT_NE(csp.find("script-src 'self';"), std::string::npos);
  EXPECT_EQ(csp.find("unsafe-eval"), std::string::npos);
}

TEST(Capabilities, GrantsAreForTheMainWindowOnly) {
  EXPECT_TRUE(is_operation_granted("main", "event", "listen"));
  EXPECT_TRUE(is_operation_granted("main", "window", "start_dragging"));
  EXPECT_TRUE(is_operation_granted("main", "opener", "open_url"));
  EXPECT_FALSE(is_operation_granted("other", "event", "listen"));
  EXPECT_FALSE(is_operation_granted("main", "window", "close"));
  EXPECT_FALSE(is_operation_granted("main", "fs", "read_file"));
  EXPECT_FALSE(is_operation_granted("main", "shell", "execute"));
}

TEST(Capabilities, OpenerSchemes) {
  // "https:" is refused because the web patterns need the two slashes, whereas "mailto:" and
  // "tel:" do not.
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://quillane.app/dashboard", true}, {"http://example.com", true}, {"HTTPS://X.Y", true},
      {"mailto:a@b.c", true},                    {"tel:+123", true},           {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},            {"ftp://x", false},           {"", false},
      {"https:", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_openable_url(c.url), c.allowed) << c.url;
}

}  // namespace
}  // namespace quillane
