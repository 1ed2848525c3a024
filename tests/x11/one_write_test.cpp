// Requests gathered into one write (connection.h: OneWrite), on a real X
// server of the test's own (Xvfb): nothing reaches the server before the
// write, then all of it in order; the sequence numbers are the server's;
// an image too long for a request's length field; and xcb still finds the
// replies of its own requests after many more requests than it can count
// without one.
#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/connection.h"

namespace {

using platform::x11::OneWrite;

constexpr int kSide = 400;

class OneWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    xvfb_ = fork();
    ASSERT_GE(xvfb_, 0);
    if (xvfb_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (number.empty() || number.back() != '\n') {
      ASSERT_EQ(poll(&ready, 1, 20000), 1) << "Xvfb did not start";
      ASSERT_EQ(read(fds[0], &c, 1), 1) << "Xvfb did not start";
      number += c;
    }
    close(fds[0]);
    display_ = ":" + number.substr(0, number.size() - 1);
    c_ = xcb_connect(display_.c_str(), nullptr);
    other_ = xcb_connect(display_.c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c_), 0);
    ASSERT_EQ(xcb_connection_has_error(other_), 0);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    depth_ = screen->root_depth;
    pixmap_ = xcb_generate_id(c_);
    xcb_create_pixmap(c_, depth_, pixmap_, screen->root, kSide, kSide);
    gc_ = xcb_generate_id(c_);
    xcb_create_gc(c_, gc_, pixmap_, 0, nullptr);
    // Every request with a reply found, before the test's own.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }

  void TearDown() override {
    if (other_) xcb_disconnect(other_);
    if (c_) xcb_disconnect(c_);
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }

  // An image request for `drawable`, gathered when a OneWrite lives;
  // `keep`: its pixels are written from where they are.
  uint16_t PutImage(xcb_drawable_t drawable, int x, int y, int width, int height, const uint32_t* pixels,
                    bool keep) {
    xcb_put_image_request_t request{0, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, drawable, gc_,
                                    static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                                    static_cast<int16_t>(x), static_cast<int16_t>(y), 0, depth_, {}};
    struct iovec parts[4] = {};
    parts[2] = {&request, sizeof request};
    parts[3] = {const_cast<uint32_t*>(pixels), static_cast<size_t>(width) * height * 4};
    return keep ? platform::x11::SendRequestKeeping(c_, XCB_PUT_IMAGE, parts, 2)
                : platform::x11::SendRequest(c_, nullptr, XCB_PUT_IMAGE, parts, 2);
  }

  void Fill(uint32_t pixel) {
    std::vector<uint32_t> all(size_t{kSide} * kSide, pixel);
    for (int row = 0; row < kSide; row += 100) PutImage(pixmap_, 0, row, kSide, 100, all.data(), false);
    xcb_flush(c_);
  }

  // The pixmap's pixels as the other client reads them, once the server
  // has done all the test's client sent it (`sent_all`; else a while later).
  std::vector<uint32_t> Seen(int x, int y, int width, int height, bool sent_all = true) {
    if (sent_all)
      std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        other_,
        xcb_get_image(other_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
        nullptr);
    std::vector<uint32_t> pixels;
    if (!image) return pixels;
    const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
    for (int i = 0; i < width * height; ++i) pixels.push_back(data[i] & 0xFFFFFF);
    std::free(image);
    return pixels;
  }

  std::string display_;
  pid_t xvfb_ = -1;
  xcb_connection_t* c_ = nullptr;
  xcb_connection_t* other_ = nullptr;
  uint8_t depth_ = 0;
  xcb_pixmap_t pixmap_ = 0;
  xcb_gcontext_t gc_ = 0;
};

TEST_F(OneWriteTest, NothingIsWrittenBeforeItEndsThenAllInOrder) {
  Fill(0);
  const std::vector<uint32_t> red(100 * 100, 0xFF0000), blue(10 * 10, 0x0000FF);
  std::vector<uint32_t> green(100 * 100, 0x00FF00);
  {
    OneWrite write(c_);
    PutImage(pixmap_, 0, 0, 100, 100, red.data(), true);    // kept where it is
    PutImage(pixmap_, 5, 5, 10, 10, blue.data(), false);    // copied, over the red
    // A flush of xcb's own (the backend flushes inside a repaint) sends none of it.
    xcb_flush(c_);
    EXPECT_EQ(Seen(0, 0, 100, 100, false), std::vector<uint32_t>(100 * 100, 0));
    // A kept part to be changed goes first.
    PutImage(pixmap_, 200, 0, 100, 100, green.data(), true);
    EXPECT_TRUE(OneWrite::Holds(green.data() + 50, 4));
    OneWrite::Flush();
    EXPECT_FALSE(OneWrite::Holds(green.data(), green.size() * 4));
    std::fill(green.begin(), green.end(), 0xFFFFFF);
  }
  std::vector<uint32_t> expected(100 * 100, 0xFF0000);
  for (int y = 5; y < 15; ++y)
    for (int x = 5; x < 15; ++x) expected[y * 100 + x] = 0x0000FF;
  EXPECT_EQ(Seen(0, 0, 100, 100), expected);
  EXPECT_EQ(Seen(200, 0, 100, 100), std::vector<uint32_t>(100 * 100, 0x00FF00));
}

TEST_F(OneWriteTest, SequenceNumbersAreTheServers) {
  const std::vector<uint32_t> pixel(1, 0xFFFFFF);
  const xcb_pixmap_t missing = xcb_generate_id(c_);
  uint16_t failing = 0;
  {
    OneWrite write(c_);
    for (int i = 0; i < 5; ++i) PutImage(pixmap_, i, 0, 1, 1, pixel.data(), false);
    failing = PutImage(missing, 0, 0, 1, 1, pixel.data(), false);
    PutImage(pixmap_, 9, 0, 1, 1, pixel.data(), false);
  }
  xcb_flush(c_);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  xcb_generic_event_t* event = nullptr;
  while (!event && std::chrono::steady_clock::now() < until) {
    event = xcb_poll_for_event(c_);
    if (!event) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(event, nullptr) << "no error came back";
  EXPECT_EQ(event->response_type, 0);  // an error
  EXPECT_EQ(reinterpret_cast<xcb_generic_error_t*>(event)->error_code, XCB_DRAWABLE);
  EXPECT_EQ(event->sequence, failing);
  std::free(event);
}

TEST_F(OneWriteTest, AnImageLongerThanTheLengthFieldTakes) {
  ASSERT_GT(xcb_get_maximum_request_length(c_), 65535u) << "no BIG-REQUESTS";
  Fill(0);
  // 400 x 200 words: more than 65535 words in one request.
  std::vector<uint32_t> pattern(size_t{kSide} * 200);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  {
    OneWrite write(c_);
    PutImage(pixmap_, 0, 100, kSide, 200, pattern.data(), true);
    PutImage(pixmap_, 0, 0, kSide, 100, pattern.data(), false);  // copied whole
  }
  EXPECT_EQ(Seen(0, 100, kSide, 200), pattern);
  EXPECT_EQ(Seen(0, 0, kSide, 100), std::vector<uint32_t>(pattern.begin(), pattern.begin() + kSide * 100));
}

TEST_F(OneWriteTest, RepliesAreFoundAfterManyGatheredRequests) {
  // xcb counts its requests by the 16 bits the server sends back, from the
  // last one it knows a reply of: more than 65536 requests gathered without
  // one would make it take the next reply for an older request's.
  std::vector<uint32_t> pixel(1);
  for (int batch = 0; batch < 10'000; ++batch) {
    OneWrite write(c_);
    for (int i = 0; i < 7; ++i) {
      pixel[0] = static_cast<uint32_t>(batch * 7 + i) & 0xFFFFFF;
      PutImage(pixmap_, i, 0, 1, 1, pixel.data(), false);
    }
  }
  const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(c_);
  xcb_flush(c_);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  void* reply = nullptr;
  xcb_generic_error_t* error = nullptr;
  while (!reply && !error && std::chrono::steady_clock::now() < until) {
    // Reads what came (no event is asked for).
    std::free(xcb_poll_for_event(c_));
    if (!xcb_poll_for_reply(c_, cookie.sequence, &reply, &error) || (!reply && !error))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const bool found = reply != nullptr, failed = error != nullptr;
  std::free(reply);
  std::free(error);
  ASSERT_TRUE(found) << "the reply was not found";
  EXPECT_FALSE(failed);
  EXPECT_EQ(Seen(6, 0, 1, 1), std::vector<uint32_t>{(10'000 * 7 - 1) & 0xFFFFFF});
}

}  // namespace
