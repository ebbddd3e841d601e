// Costs of the change-detection steps on a 2000 x 1500 clipboard image and a
// 10,000-byte text: what a poll cycle pays for content that has not changed,
// and what the first sighting of new content costs.
//
// Usage: capture_core_bench [runs]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "capture/change_detection.h"
#include "capture/png_rendition.h"
#include "platform/image/image_codec.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figure {
  double median_ms;
  double p90_ms;
};

// Runs the step once untimed, then `runs` times with a clock reading around each call. `runs` must
// be at least 1, since an empty sample list has no element to return; main never passes less than
// 3.
Figure measure(int runs, const std::function<void()>& step) {
  std::vector<double> ms;
  step();  // warm-up
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    step();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  // With 15 sorted samples the median is ms[7] and the p90 is ms[13], the second slowest. With 3
  // samples the p90 is the slowest one. An even count takes the upper of the two middle samples.
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 9 / 10)]};
}

// Accepts each event and drops it, so the emit figures cover the detection and the payload but no
// delivery.
class NullSink : public quillane::EventSink {
 public:
  bool emit(std::string_view, const quillane::Json&) override { return true; }
};

// A screenshot-like image: flat panels, gradients and a noisy photo area.
std::string screenshot_rgba(std::uint32_t w, std::uint32_t h) {
  // The fixed seed gives the same noise on each start, so figures from separate starts are for the
  // same pixels.
  std::mt19937 random(42);
  std::string rgba(std::size_t{w} * h * 4, '\0');
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      unsigned char* p = reinterpret_cast<unsigned char*>(&rgba[(std::size_t{y} * w + x) * 4]);
      // At 2000 x 1500 the side bar covers x below 500. Right of it the gradient fills the rows
      // above 750 and the noise fills the rest.
      if (x < w / 4) {
        p[0] = 40, p[1] = 44, p[2] = 52;  // a side bar
      } else if (y < h / 2) {
        p[0] = static_cast<unsigned char>(x * 255 / w), p[1] = static_cast<unsigned char>(y * 255 / h), p[2] = 128;
      } else {
        p[0] = static_cast<unsigned char>(random()), p[1] = static_cast<unsigned char>(random()),
        p[2] = static_cast<unsigned char>(random());
      }
      p[3] = 255;
    }
  }
  return rgba;
}

void print(const char* what, const Figure& f) { std::printf("%-58s %9.2f ms  (p90 %.2f)\n", what, f.median_ms, f.p90_ms); }
void print_us(const char* what, const Figure& f) {
  std::printf("%-58s %9.1f us  (p90 %.1f)\n", what, f.median_ms * 1000, f.p90_ms * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, so such an argument ends up as 3 runs.
  const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
  constexpr std::uint32_t kW = 2000, kH = 1500;
  const std::string rgba = screenshot_rgba(kW, kH);
  const std::string png = *quillane::png_rendition(kW, kH, rgba);  // what an owner would offer (scaled)
  const std::string full_png = *quillane::encode_png(quillane::RgbaImage{kW, kH, rgba});
  std::string text;
  while (text.size() < 10000) text += "line of copied text\r\n";
  // The loop adds 21 bytes at a time and stops at 10,017, so the cut leaves a last line of just
  // "line".
  text.resize(10000);

  std::printf("capture core, %d runs each, image %ux%u (%zu-byte PNG at full size)\n", runs, kW, kH, full_png.size());
  const Figure raw_hash = measure(runs, [&] { (void)quillane::sha256_hex(rgba); });
  print("SHA-256 of the raw RGBA buffer (12 MB)", raw_hash);
  const Figure rendition = measure(runs, [&] { (void)quillane::png_rendition(kW, kH, rgba); });
  print("PNG rendition (scale to 1600x1200 + encode)", rendition);
  const Figure rendition_hash = measure(runs, [&] { (void)quillane::sha256_hex(png); });
  print("SHA-256 of the rendition's PNG bytes", rendition_hash);
  // The rendition is made again inside the timed step; reusing `png` would leave only the hash to
  // measure.
  const Figure unchanged_cycle = measure(runs, [&] { (void)quillane::sha256_hex(*quillane::png_rendition(kW, kH, rgba)); });
  print("unchanged image, as the cycle is written (rendition + hash)", unchanged_cycle);

  NullSink sink;
  quillane::LockedCell<std::string> last_hash;
  const Figure first_sighting = measure(runs, [&] {
    // The warm-up and each earlier run leave their hash in the cell. Without this reset only the
    // first call would see new content.
    last_hash.store("");
    (void)quillane::emit_png_bytes_if_new(sink, last_hash, full_png, "app:Figma");
  });
  print("emit_png_bytes_if_new, new full-size PNG (decode..base64)", first_sighting);
  const Figure watcher_path = measure(runs, [&] {
    last_hash.store("");
    (void)quillane::emit_png_bytes_if_new(sink, last_hash, *quillane::png_rendition(kW, kH, rgba), "app:Figma");
  });
  print("new image as the watcher hands it on (rendition + emit)", watcher_path);
  // The cell still holds what the watcher step left there. The untimed warm-up call is the one
  // that meets full_png as new; the timed runs then find it recorded, so there must be no reset
  // here.
  const Figure repeat = measure(runs, [&] { (void)quillane::emit_png_bytes_if_new(sink, last_hash, full_png, "app:Figma"); });
  print("emit_png_bytes_if_new, bytes already recorded", repeat);
  // Short steps get more samples: 150 here and 1500 for the short text at the default of 15 runs.
  const Figure text_hash = measure(runs * 10, [&] { (void)quillane::normalized_text_hash(text); });
  print("normalized_text_hash, 10,000-byte text", text_hash);
  const std::string short_text = "store bench bfa ce aqzmtlrkwpxe";
  const Figure short_hash = measure(runs * 100, [&] { (void)quillane::normalized_text_hash(short_text); });
  print_us("normalized_text_hash, a short copied text (32 bytes)", short_hash);
  const Figure short_capture = measure(runs * 100, [&] {
    last_hash.store("");
    (void)quillane::emit_text_if_new(sink, last_hash, short_text, "app:Terminal");
  });
  print_us("emit_text_if_new, a new short text (hash, payload)", short_capture);

  std::printf("ratio: rendition+hash / raw-buffer hash = %.1fx (what skipping the rendition of an unchanged buffer saves)\n",
              unchanged_cycle.median_ms / raw_hash.median_ms);
  // Share of one cycle spent on the work: a median of 45 ms would be 10% of a core.
  std::printf("at one cycle per 450 ms, an unchanged image costs %.1f%% of a core as written, %.2f%% hashing the raw buffer\n",
              unchanged_cycle.median_ms / 450.0 * 100.0, raw_hash.median_ms / 450.0 * 100.0);
  return 0;
}
