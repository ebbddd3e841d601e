/*
 * Lets code written against the Clipboard interface run without a display. A test creates the
 * content, passes it to the opener, and the handles that come out read and write that one object
 * under its mutex. Copying as another program clears the own flag, while setting through a handle
 * raises it; both advance the owner-change count. The failure switches are looked at on each call,
 * so a test can flip them between two calls on the same handle.
 */
#pragma once

// An in-memory clipboard for unit tests. Every handle opened from one
// FakeClipboardContent sees and changes the same content, like handles on the
// system clipboard. Tests set what "another program" copied and count reads.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard/clipboard.h"

namespace quillane::testing {

class FakeClipboardContent {
 public:
  // Another program takes the clipboard with this content.
  void copy_text(std::string text, std::map<std::string, std::string> extra_types = {}) {
    // Taking the clipboard replaces the whole offer: what the new owner does not bring is reset,
    // so no image or extra type of the previous owner is left over. Content and count change under
    // one lock, so a handle cannot see the new text with the old count.
    std::lock_guard<std::mutex> g(mutex);
    text_ = std::move(text);
    image_.reset();
    extra_ = std::move(extra_types);
    ++owner_changes_;
    own_ = false;
  }
  void copy_image(ClipboardImage image, std::map<std::string, std::string> extra_types = {}) {
    std::lock_guard<std::mutex> g(mutex);
    text_.reset();
    image_ = std::move(image);
    extra_ = std::move(extra_types);
    ++owner_changes_;
    own_ = false;
  }
  void copy_text_and_image(std::string text, ClipboardImage image) {
    std::lock_guard<std::mutex> g(mutex);
    text_ = std::move(text);
    image_ = std::move(image);
    extra_.clear();
    ++owner_changes_;
    own_ = false;
  }
  // The program itself (its page) takes the clipboard with this text.
  void copy_text_as_own(std::string text) {
    // copy_text() locks the mutex itself and std::mutex is not recursive, so the lock below has to
    // wait until it returns. It also clears own_, which is why the flag is set last.
    copy_text(std::move(text));
    std::lock_guard<std::mutex> g(mutex);
    own_ = true;
  }
  // The owner changes what it serves without taking the clipboard again.
  void change_image_in_place(ClipboardImage image) {
    // Neither the count nor own_ moves, so code that compares owner_changes() sees no new copy
    // although read_image() now returns the new image.
    std::lock_guard<std::mutex> g(mutex);
    image_ = std::move(image);
  }
  std::optional<std::string> text() {
    std::lock_guard<std::mutex> g(mutex);
    return text_;
  }
  std::optional<ClipboardImage> image() {
    std::lock_guard<std::mutex> g(mutex);
    return image_;
  }
  std::map<std::string, std::string> extra_types() {
    std::lock_guard<std::mutex> g(mutex);
    return extra_;
  }

  // Guards the fields below, the public ones included. A test that touches them while another
  // thread uses a handle must hold it too, and must release it before calling a method, which
  // would lock it again.
  std::mutex mutex;
  // The counters go up before the failure checks, so refused and empty reads count as well.
  // read_type() has no counter.
  int text_reads = 0;
  int image_reads = 0;
  int type_reads = 0;
  bool fail_reads = false;       // every read answers Failed
  bool fail_type_reads = false;  // reads of a named type answer Failed
  bool fail_sets = false;        // every set fails with "set refused"
  bool report_owner_changes = true;

 private:
  friend class FakeClipboard;
  std::optional<std::string> text_;
  std::optional<ClipboardImage> image_;
  std::map<std::string, std::string> extra_;
  std::uint64_t owner_changes_ = 0;
  bool own_ = false;
};

class FakeClipboard : public Clipboard {
 public:
  explicit FakeClipboard(std::shared_ptr<FakeClipboardContent> content) : content_(std::move(content)) {}

  ClipboardRead<std::vector<std::string>> offered_types() override {
    std::lock_guard<std::mutex> g(content_->mutex);
    ++content_->type_reads;
    if (content_->fail_reads) return ClipboardRead<std::vector<std::string>>::failed("read refused");
    std::vector<std::string> types;
    // Text is announced under two names, then comes the image, then the extra types in the sorted
    // order of the map. Text with an extra "text/html" lists UTF8_STRING,
    // text/plain;charset=utf-8, text/html.
    if (content_->text_) types.insert(types.end(), {"UTF8_STRING", "text/plain;charset=utf-8"});
    if (content_->image_) types.push_back("image/png");
    for (auto& [type, bytes] : content_->extra_) types.push_back(type);
    return ClipboardRead<std::vector<std::string>>::success(types);
  }
  ClipboardRead<std::string> read_type(std::string_view type) override {
    std::lock_guard<std::mutex> g(content_->mutex);
    if (content_->fail_reads || content_->fail_type_reads) return ClipboardRead<std::string>::failed("read refused");
    // Looks in the extra types alone; the main text and image are served by read_text() and
    // read_image().
    auto it = content_->extra_.find(std::string(type));
    if (it == content_->extra_.end()) return ClipboardRead<std::string>::absent("not offered");
    return ClipboardRead<std::string>::success(it->second);
  }
  ClipboardRead<std::string> read_text() override {
    std::lock_guard<std::mutex> g(content_->mutex);
    ++content_->text_reads;
    if (content_->fail_reads) return ClipboardRead<std::string>::failed("read refused");
    if (!content_->text_) return ClipboardRead<std::string>::absent("no text");
    return ClipboardRead<std::string>::success(*content_->text_);
  }
  ClipboardRead<ClipboardImage> read_image() override {
    std::lock_guard<std::mutex> g(content_->mutex);
    ++content_->image_reads;
    if (content_->fail_reads) return ClipboardRead<ClipboardImage>::failed("read refused");
    if (!content_->image_) return ClipboardRead<ClipboardImage>::absent("no image");
    return ClipboardRead<ClipboardImage>::success(*content_->image_);
  }
  bool set_text(std::string_view text, std::string* error) override {
    std::lock_guard<std::mutex> g(content_->mutex);
    // A refused set returns before anything is touched, so the old content, count and own_ stay as
    // they were. The caller may pass a null error.
    if (content_->fail_sets) {
      if (error) *error = "set refused";
      return false;
    }
    content_->text_ = std::string(text);
    content_->image_.reset();
    content_->extra_.clear();
    ++content_->owner_changes_;
    content_->own_ = true;
    return true;
  }
  bool set_text_with_types(std::string_view text, const std::vector<ExtraClipboardType>& extra_types,
                           std::string* error) override {
    // set_text() locks by itself, clears the previous extras and counts the one owner change, so
    // it must come before both the lock and the loop; extras added earlier would be wiped. When a
    // type appears twice, the later bytes win.
    if (!set_text(text, error)) return false;
    std::lock_guard<std::mutex> g(content_->mutex);
    for (const auto& extra : extra_types) content_->extra_[extra.type] = extra.bytes;
    return true;
  }
  bool set_image(const ClipboardImage& image, std::string* error) override {
    std::lock_guard<std::mutex> g(content_->mutex);
    if (content_->fail_sets) {
      if (error) *error = "set refused";
      return false;
    }
    content_->text_.reset();
    content_->image_ = image;
    content_->extra_.clear();
    ++content_->owner_changes_;
    content_->own_ = true;
    return true;
  }
  std::optional<std::uint64_t> owner_changes() override {
    std::lock_guard<std::mutex> g(content_->mutex);
    // With reporting off the count still advances inside and is merely withheld, here and in
    // owned_by_this_program().
    if (!content_->report_owner_changes) return std::nullopt;
    return content_->owner_changes_;
  }
  std::optional<bool> owned_by_this_program() override {
    std::lock_guard<std::mutex> g(content_->mutex);
    if (!content_->report_owner_changes) return std::nullopt;
    return content_->own_;
  }

 private:
  std::shared_ptr<FakeClipboardContent> content_;
};

// Opens handles on `content`; the first `refusals` opens fail with
// "no display".
inline ClipboardOpener fake_clipboard_opener(std::shared_ptr<FakeClipboardContent> content,
                                             std::shared_ptr<int> refusals = std::make_shared<int>(0)) {
  // The counter is shared with the caller, who can read what is left or raise it to refuse again.
  // Starting at 2, two calls return nullptr and leave 0, and the third returns a handle.
  return [content, refusals](std::string* error) -> ClipboardPtr {
    if (*refusals > 0) {
      --*refusals;
      if (error) *error = "no display";
      return nullptr;
    }
    return std::make_unique<FakeClipboard>(content);
  };
}

}  // namespace quillane::testing
