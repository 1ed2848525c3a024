#include "platform/wayland/surface.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QPainter>
#include <algorithm>

#include "platform/wayland/display.h"
#include "platform/wayland/protocols.h"

namespace platform::wayland {

namespace {

void Released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {Released};

}  // namespace

// ------------------------------------------------------------------ Buffer

Buffer::Buffer(Display& display, QSize size) : size_(size) {
  const int stride = size.width() * 4;
  bytes_ = static_cast<size_t>(stride) * static_cast<size_t>(size.height());
  if (bytes_ == 0) return;
  int fd = memfd_create("seesaw-troupe", MFD_CLOEXEC);
  if (fd < 0) return;
  if (ftruncate(fd, static_cast<off_t>(bytes_)) != 0) {
    close(fd);
    return;
  }
  pixels_ = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels_ == MAP_FAILED) {
    pixels_ = nullptr;
    close(fd);
    return;
  }
  wl_shm_pool* pool = wl_shm_create_pool(display.shm(), fd, static_cast<int32_t>(bytes_));
  buffer_ = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), stride, WL_SHM_FORMAT_ARGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_buffer_add_listener(buffer_, &kBufferListener, this);
  // ARGB8888 is Qt's premultiplied ARGB32 in the byte order of this machine.
  image_ = QImage(static_cast<uchar*>(pixels_), size.width(), size.height(), stride,
                  QImage::Format_ARGB32_Premultiplied);
  stale = QRegion(0, 0, size.width(), size.height());
}

Buffer::~Buffer() {
  if (buffer_) wl_buffer_destroy(buffer_);
  if (pixels_) munmap(pixels_, bytes_);
}

wl_buffer* MakeTransparentPixel(Display& display) {
  int fd = memfd_create("seesaw-troupe", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 4) != 0) {
    if (fd >= 0) close(fd);
    return nullptr;
  }
  // A new file reads as zeros: one pixel, transparent.
  wl_shm_pool* pool = wl_shm_create_pool(display.shm(), fd, 4);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, 1, 1, 4, WL_SHM_FORMAT_ARGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

// ------------------------------------------------------------ BufferChain

void BufferChain::Damage(const QRegion& area) {
  for (auto& b : buffers_) b->stale += area;
}

Buffer* BufferChain::Ready(QSize size, const Painter& paint, QRegion* painted) {
  // Buffers of another size go once the compositor let them go.
  std::erase_if(buffers_, [&](const std::unique_ptr<Buffer>& b) { return !b->busy && b->size() != size; });
  Buffer* free = nullptr;
  for (auto& b : buffers_)
    if (!b->busy && (!free || b->stale.rectCount() < free->stale.rectCount())) free = b.get();
  if (!free) {
    if (buffers_.size() >= kMost) return nullptr;
    buffers_.push_back(std::make_unique<Buffer>(display_, size));
    if (!buffers_.back()->valid()) {
      buffers_.pop_back();
      return nullptr;
    }
    free = buffers_.back().get();
  }
  const QRegion area = free->stale & QRect(QPoint(0, 0), size);
  if (!area.isEmpty()) {
    QPainter painter(&free->image());
    painter.setClipRegion(area);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area.boundingRect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paint(painter, area);
  }
  if (painted) *painted = area;
  free->stale = QRegion();
  return free;
}

void BufferChain::Attach(wl_surface* surface, Buffer& b, const QRegion& changed) {
  wl_surface_attach(surface, b.buffer(), 0, 0);
  for (const QRect& r : changed) wl_surface_damage_buffer(surface, r.x(), r.y(), r.width(), r.height());
  b.busy = true;
}

// ----------------------------------------------------------- LayerSurface

LayerSurface::LayerSurface(Display& display, const char* role) : display_(display), role_(role), chain_(display) {
  Create();
}

LayerSurface::~LayerSurface() { Destroy(); }

void LayerSurface::Create() {
  static const zwlr_layer_surface_v1_listener listener = {Configure, Closed};
  surface_ = wl_compositor_create_surface(display_.compositor());
  layer_ = zwlr_layer_shell_v1_get_layer_surface(display_.layer_shell(), surface_, display_.output(),
                                                 ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, role_);
  zwlr_layer_surface_v1_add_listener(layer_, &listener, this);
  zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
  // Moved out of the panels' way like the usable area, so that margins
  // count from its corner.
  zwlr_layer_surface_v1_set_exclusive_zone(layer_, 0);
  zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  configured_ = false;
  closed_ = false;
  initial_sent_ = false;
  mapped_ = false;
  shape_dirty_ = true;
  dirty_ = true;
  chain_.Damage(QRect(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21));
}

void LayerSurface::Destroy() {
  for (PendingMove& m : moves_) wl_callback_destroy(m.sync);
  moves_.clear();
  if (layer_) zwlr_layer_surface_v1_destroy(layer_);
  if (surface_) wl_surface_destroy(surface_);
  layer_ = nullptr;
  surface_ = nullptr;
}

void LayerSurface::Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t, uint32_t) {
  LayerSurface* s = static_cast<LayerSurface*>(data);
  // The size is the one asked for: the surface is anchored to one corner.
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  if (!s->configured_) s->dirty_ = true;
  s->configured_ = true;
}

void LayerSurface::Closed(void* data, zwlr_layer_surface_v1*) {
  // The output went: the surface comes back on the next commit.
  LayerSurface* s = static_cast<LayerSurface*>(data);
  s->closed_ = true;
  s->dirty_ = true;
}

void LayerSurface::Synced(void* data, wl_callback* callback, uint32_t) {
  LayerSurface* s = static_cast<LayerSurface*>(data);
  while (!s->moves_.empty()) {
    PendingMove m = s->moves_.front();
    s->moves_.pop_front();
    wl_callback_destroy(m.sync);
    s->confirmed_ = m.origin;
    if (m.sync == callback) break;
  }
}

void LayerSurface::Place(const QRect& place) {
  QRect wanted(place.topLeft(), place.size().expandedTo(QSize(1, 1)));
  if (wanted == place_) return;
  if (wanted.size() != place_.size()) shape_dirty_ = true;
  place_ = wanted;
  dirty_ = true;
}

void LayerSurface::SetShape(const std::optional<std::vector<Rect>>& shape) {
  if (shape == shape_) return;
  QRegion before = shape_region_;
  shape_ = shape;
  shape_region_ = QRegion();
  if (shape_)
    for (const Rect& r : *shape_) shape_region_ += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  // What came in or went out of the shape shows anew.
  if (shape_) chain_.Damage(before ^ shape_region_);
  else chain_.Damage(QRect(QPoint(0, 0), place_.size()));
  shape_dirty_ = true;
  dirty_ = true;
}

bool LayerSurface::Commit(const Painter& paint) {
  if (closed_) {
    Destroy();
    Create();
  }
  if (!surface_) return false;
  if (!configured_) {
    // The first commit carries no buffer; the compositor answers with a
    // configure, and the pixels come after it.
    if (!initial_sent_) {
      zwlr_layer_surface_v1_set_size(layer_, static_cast<uint32_t>(place_.width()),
                                     static_cast<uint32_t>(place_.height()));
      zwlr_layer_surface_v1_set_margin(layer_, place_.y(), 0, 0, place_.x());
      wl_surface_commit(surface_);
      committed_ = place_;
      initial_sent_ = true;
    }
    return false;
  }
  const QSize size = place_.size();
  const QRegion shown = shape_ ? shape_region_ : QRegion(QRect(QPoint(0, 0), size));
  QRegion painted;
  Buffer* buffer = chain_.Ready(
      size,
      [&](QPainter& painter, const QRegion& area) {
        const QRegion inside = area & shown;
        if (inside.isEmpty()) return;
        painter.setClipRegion(inside);
        paint(painter, inside);
      },
      &painted);
  if (!buffer) return false;
  const bool moved = place_.topLeft() != committed_.topLeft();
  const bool resized = place_.size() != committed_.size();
  if (resized) zwlr_layer_surface_v1_set_size(layer_, static_cast<uint32_t>(size.width()), static_cast<uint32_t>(size.height()));
  if (moved) zwlr_layer_surface_v1_set_margin(layer_, place_.y(), 0, 0, place_.x());
  if (shape_dirty_) {
    wl_region* input = wl_compositor_create_region(display_.compositor());
    for (const QRect& r : shown) wl_region_add(input, r.x(), r.y(), r.width(), r.height());
    wl_surface_set_input_region(surface_, input);
    wl_surface_set_opaque_region(surface_, input);
    wl_region_destroy(input);
    shape_dirty_ = false;
  }
  chain_.Attach(surface_, *buffer, resized || !mapped_ ? QRegion(QRect(QPoint(0, 0), size)) : painted);
  wl_surface_commit(surface_);
  if (moved || !mapped_) {
    static const wl_callback_listener listener = {Synced};
    wl_callback* sync = wl_display_sync(display_.display());
    wl_callback_add_listener(sync, &listener, this);
    moves_.push_back({sync, place_.topLeft()});
    if (!mapped_) confirmed_ = place_.topLeft();
  }
  mapped_ = true;
  committed_ = place_;
  dirty_ = false;
  return true;
}

}  // namespace platform::wayland
