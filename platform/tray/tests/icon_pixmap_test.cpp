#include <gtest/gtest.h>

#include "platform/tray/status_notifier_item.h"

namespace quillane {
namespace {

TEST(IconPixmap, ReordersEachPixelToArgbInNetworkOrder) {
  TrayIconImage image{2, 1, {0x11, 0x22, 0x33, 0x44, 0xaa, 0xbb, 0xcc, 0xdd}};
  std::vector<unsigned char> expected = {0x44, 0x11, 0x22, 0x33, 0xdd, 0xaa, 0xbb, 0xcc};
  EXPECT_EQ(rgba_to_network_argb(image), expected);
}

TEST(IconPixmap, RejectsPixelsThatDoNotMatchTheSize) {
  EXPECT_TRUE(rgba_to_network_argb(TrayIconImage{2, 2, std::vector<unsigned char>(12)}).empty());
  EXPECT_TRUE(rgba_to_network_argb(TrayIconImage{0, 0, {}}).empty());
  EXPECT_TRUE(rgba_to_network_argb(TrayIconImage{-1, 4, std::vector<unsigned char>(16)}).empty());
}

}  // namespace
}  // namespace quillane
