// Surfaces of the backend's connection: pixels in shared memory, and the
// layer surface that shows a borderless form. Internal to platform/wayland/.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/region_engine.h"

struct wl_buffer;
struct wl_callback;
struct wl_surface;
struct zwlr_layer_surface_v1;

namespace platform::wayland {

class Display;

// A buffer of premultiplied ARGB pixels in shared memory that the
// compositor reads until it releases it.
class Buffer {
 public:
  Buffer(Display& display, QSize size);
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  bool valid() const { return buffer_ != nullptr; }
  wl_buffer* buffer() const { return buffer_; }
  QSize size() const { return size_; }
  // The pixels, painted on with QPainter.
  QImage& image() { return image_; }
  // The compositor reads it: it may not be painted on.
  bool busy = false;
  // What of it is out of date, in its own pixels.
  QRegion stale;

 private:
  wl_buffer* buffer_ = nullptr;
  void* pixels_ = nullptr;
  size_t bytes_ = 0;
  QSize size_;
  QImage image_;
};

// One transparent pixel, for a surface that must stay mapped but show
// nothing.
wl_buffer* MakeTransparentPixel(Display& display);

// Paints `area` (surface pixels) of a surface's content; the painter is
// already clipped to it and the area is transparent.
using Painter = std::function<void(QPainter& painter, const QRegion& area)>;

// The buffers of one surface, each brought up to date before it is shown
// again: a surface that changes a little costs a little.
class BufferChain {
 public:
  explicit BufferChain(Display& display) : display_(display) {}
  // The surface's content changed within `area` (surface pixels).
  void Damage(const QRegion& area);
  // A buffer of that size with everything painted, or nullptr while all
  // are in the compositor's hands.
  Buffer* Ready(QSize size, const Painter& paint, QRegion* painted);
  // Tells the compositor the next commit shows `b` and what of it changed.
  void Attach(wl_surface* surface, Buffer& b, const QRegion& changed);

 private:
  static constexpr size_t kMost = 3;
  Display& display_;
  std::vector<std::unique_ptr<Buffer>> buffers_;
};

// A borderless form on the screen: a layer surface on the overlay layer of
// the game's output, anchored to its usable area's top-left corner, its
// place given by margins and its size set, transparent where `shape` does
// not reach and taking the pointer only there. Changes wait for Commit,
// which shows them together.
class LayerSurface {
 public:
  // `role`: the namespace the compositor sees.
  LayerSurface(Display& display, const char* role);
  ~LayerSurface();
  LayerSurface(const LayerSurface&) = delete;
  LayerSurface& operator=(const LayerSurface&) = delete;

  wl_surface* surface() const { return surface_; }
  zwlr_layer_surface_v1* layer() const { return layer_; }

  // Place and size on the screen; a surface of no size shows nothing.
  void Place(const QRect& place);
  QRect place() const { return place_; }
  // What shows and takes the pointer, in surface pixels: nullopt for all.
  void SetShape(const std::optional<std::vector<Rect>>& shape);
  void Damage(const QRegion& area) { chain_.Damage(area); dirty_ = true; }
  bool dirty() const { return dirty_; }
  // Shows what was committed last (a buffer was committed after the
  // compositor's first configure).
  bool mapped() const { return mapped_; }
  // Shows the state set since the last commit, painted by `paint`; false
  // when it has to wait (not yet configured, every buffer still in use).
  bool Commit(const Painter& paint);

  // Where the compositor had the surface when it made the pointer event
  // that is handled now: moves reach it with a commit, and the sync sent
  // after each commit says when it was handled.
  QPoint confirmed_origin() const { return confirmed_; }

 private:
  static void Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height);
  static void Closed(void* data, zwlr_layer_surface_v1* layer);
  static void Synced(void* data, wl_callback* callback, uint32_t);
  void Create();
  void Destroy();

  Display& display_;
  const char* role_;
  wl_surface* surface_ = nullptr;
  zwlr_layer_surface_v1* layer_ = nullptr;
  BufferChain chain_;
  bool configured_ = false;
  bool initial_sent_ = false;  // the commit without a buffer that asks for a configure
  bool mapped_ = false;        // a buffer was committed
  bool closed_ = false;
  bool dirty_ = true;
  bool shape_dirty_ = true;
  QRect place_;
  QRect committed_;
  std::optional<std::vector<Rect>> shape_;
  QRegion shape_region_;  // surface pixels
  QPoint confirmed_;
  struct PendingMove {
    wl_callback* sync;
    QPoint origin;
  };
  std::deque<PendingMove> moves_;
};

}  // namespace platform::wayland
