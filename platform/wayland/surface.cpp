/*
 * Turns painted content into shared-memory buffers and shows them through one layer surface, the
 * stage, with each form a synchronised subsurface of it. A form's change runs from its damage
 * through BufferChain::Ready, which rewrites the stale part of a free buffer, to Attach and a
 * commit of the form's surface, and shows with the next Stage::Commit. A sync follows each of
 * those stage commits, and its answer raises the confirmed count from which a form tells where the
 * compositor had it. Forms call their stage while they are destroyed, so they have to go before it
 * does.
 */
#include "platform/wayland/surface.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "platform/qt/convert.h"
#include "platform/qt/view.h"
#include "platform/wayland/display.h"
#include "platform/wayland/protocols.h"

namespace platform::wayland {

namespace {

// The listener holds the buffer's address, so a Buffer may not move in memory: the chain keeps
// each behind a unique_ptr, and growing the vector leaves it in place.
void Released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {Released};

}  // namespace

// ------------------------------------------------------------------ Buffer

Buffer::Buffer(Display& display, QSize size) : size_(size) {
  // Four bytes a pixel and no padding between rows: 300 by 200 pixels take a stride of 1200 and
  // 240000 bytes.
  const int stride = size.width() * 4;
  bytes_ = static_cast<size_t>(stride) * static_cast<size_t>(size.height());
  // An empty size, like each failure below, leaves buffer_ null, which is what valid() reports.
  if (bytes_ == 0) return;
  int fd = memfd_create("seesaw-troupe", MFD_CLOEXEC);
  if (fd < 0) return;
  if (ftruncate(fd, static_cast<off_t>(bytes_)) != 0) {
    close(fd);
    return;
  }
  pixels_ = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels_ == MAP_FAILED) {
    // MAP_FAILED is not null, and the destructor would unmap it.
    pixels_ = nullptr;
    close(fd);
    return;
  }
  wl_shm_pool* pool = wl_shm_create_pool(display.shm(), fd, static_cast<int32_t>(bytes_));
  buffer_ = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), stride, WL_SHM_FORMAT_ARGB8888);
  // The wl_buffer keeps the pool's memory alive in the compositor and the mapping keeps it alive
  // here, so neither the pool nor the descriptor is needed further.
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_buffer_add_listener(buffer_, &kBufferListener, this);
  // ARGB8888 is Qt's premultiplied ARGB32 in the byte order of this machine.
  image_ = QImage(static_cast<uchar*>(pixels_), size.width(), size.height(), stride,
                  QImage::Format_ARGB32_Premultiplied);
}

Buffer::~Buffer() {
  if (buffer_) wl_buffer_destroy(buffer_);
  if (pixels_) munmap(pixels_, bytes_);
}

// The caller destroys the result; nullptr means no memory was had. Nothing writes to the pixel
// again, so it needs no release listener and one buffer can serve many surfaces at once.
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

namespace {
// Qt's raster engine paints 96 spans (rows of an area, or their parts
// inside a clip) or more in parallel.
constexpr int kStripRows = 24;
}  // namespace

// The writer sets up the scale, the clip and a transparent ground, so that `paint` can work in
// surface pixels and draw as if on an empty surface.
Writer PaintedBy(Painter paint) {
  return [paint = std::move(paint)](QImage& image, int scale, const QRegion& area) {
    QPainter painter(&image);
    painter.scale(scale, scale);
    // In strips that Qt's raster engine paints on this thread: a larger
    // fill it splits over a pool of threads, whose wake-ups cost more than
    // the painting itself.
    const QRect box = area.boundingRect();
    // Counted in device pixels: at scale 2 a strip is 12 surface rows, which are 24 device rows,
    // and even three clipped parts in each make 72 spans. At least one row, or the loop would not
    // advance at scales above 24.
    const int rows = std::max(1, kStripRows / scale);
    for (int top = box.top(); top <= box.bottom(); top += rows) {
      const QRegion strip = area & QRect(box.left(), top, box.width(), rows);
      // The bounding box also spans the gaps of an area in several pieces.
      if (strip.isEmpty()) continue;
      painter.save();
      painter.setClipRegion(strip);
      // Source replaces what the buffer showed before; a transparent fill blended over it would
      // change nothing. The clip keeps the fill within the strip where its box is larger.
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.fillRect(strip.boundingRect(), Qt::transparent);
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      paint(painter, strip);
      painter.restore();
    }
  };
}

void WriteTransparent(QImage& image, int scale, const QRegion& area) {
  const QRect all = image.rect();
  for (const QRect& r : area) {
    // The loop below writes straight into memory, so the rectangle is cut to the image first. At
    // scale 2 the rectangle at (3, 4) of 5 by 6 becomes the one at (6, 8) of 10 by 12.
    const QRect device = QRect(r.topLeft() * scale, r.size() * scale) & all;
    for (int y = device.top(); y <= device.bottom(); ++y)
      std::fill_n(reinterpret_cast<uint32_t*>(image.scanLine(y)) + device.left(), device.width(), 0u);
  }
}

// Each buffer gathers what it has missed, those the compositor is reading too: they fall behind
// further while others are shown. A buffer made later starts out wholly stale, so nothing need be
// noted for it.
void BufferChain::Damage(const QRegion& area) {
  for (auto& b : buffers_) b->stale += area;
}

// Clears the chosen buffer's stale area but does not mark it busy; Attach does that, and relies on
// the scale set here. `painted` receives the area written, in surface pixels, and it may be empty.
Buffer* BufferChain::Ready(QSize size, const Writer& write, QRegion* painted) {
  const int scale = display_.scale();
  const QSize pixels = size * scale;
  // Buffers of another size go once the compositor let them go.
  std::erase_if(buffers_, [&](const std::unique_ptr<Buffer>& b) { return !b->busy && b->size() != pixels; });
  // Equal device sizes do not mean equal content: 200 by 100 at scale 1 and 100 by 50 at scale 2
  // both need 200 by 100 pixels, so a buffer can outlast the size check above with pixels of the
  // wrong scale.
  if (scale != scale_) {
    for (auto& b : buffers_) b->stale = QRegion(QRect(QPoint(0, 0), size));
    scale_ = scale;
  }
  Buffer* free = nullptr;
  // The fewest stale rectangles win, not the smallest stale area; on a tie the older buffer is
  // kept.
  for (auto& b : buffers_)
    if (!b->busy && b->size() == pixels && (!free || b->stale.rectCount() < free->stale.rectCount())) free = b.get();
  if (!free) {
    // Busy buffers of an earlier size count too, so a surface resized quickly may have to wait for
    // a release.
    if (buffers_.size() >= kMost) return nullptr;
    buffers_.push_back(std::make_unique<Buffer>(display_, pixels));
    if (!buffers_.back()->valid()) {
      buffers_.pop_back();
      return nullptr;
    }
    free = buffers_.back().get();
    free->stale = QRegion(QRect(QPoint(0, 0), size));
  }
  // Damage may reach past the surface, and the writer must not be asked for pixels the buffer
  // lacks.
  const QRegion area = free->stale & QRect(QPoint(0, 0), size);
  if (!area.isEmpty()) write(free->image(), scale, area);
  if (painted) *painted = area;
  free->stale = QRegion();
  return free;
}

// Damage is given in buffer pixels, hence the scaling: at scale 2 the rectangle at (10, 20) of 30
// by 5 is sent as (20, 40) of 60 by 10.
void BufferChain::Attach(wl_surface* surface, Buffer& b, const QRegion& changed) {
  wl_surface_set_buffer_scale(surface, scale_);
  wl_surface_attach(surface, b.buffer(), 0, 0);
  for (const QRect& r : changed)
    wl_surface_damage_buffer(surface, r.x() * scale_, r.y() * scale_, r.width() * scale_, r.height() * scale_);
  // From here on the buffer may not be written until Released clears this.
  b.busy = true;
}

// ------------------------------------------------------------------ Stage

Stage::Stage(Display& display, Reach reach, wl_output* output)
    : display_(display), reach_(reach), output_(output ? output : display.output_for_surfaces()) {
  Create();
}

Stage::~Stage() {
  // The popup is a child of the layer surface and goes before it.
  DropCornerPopup();
  Destroy();
}

void Stage::Create() {
  static const zwlr_layer_surface_v1_listener listener = {Configure, Closed};
  surface_ = wl_compositor_create_surface(display_.compositor());
  const bool whole = reach_ == Reach::WholeOutput;
  layer_ = zwlr_layer_shell_v1_get_layer_surface(display_.layer_shell(), surface_, output_,
                                                 ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                                                 whole ? "seesaw-troupe-carrier" : "seesaw-troupe");
  zwlr_layer_surface_v1_add_listener(layer_, &listener, this);
  if (whole) {
    // Sized by the compositor to the output, panels or not.
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    // Zero leaves both lengths to the compositor, which the protocol allows only with opposite
    // edges anchored, as above.
    zwlr_layer_surface_v1_set_size(layer_, 0, 0);
  } else {
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    // Moved out of the panels' way like the usable area, so that the forms'
    // places count from its corner.
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, 0);
    zwlr_layer_surface_v1_set_size(layer_, 1, 1);
  }
  zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  viewport_ = wp_viewporter_get_viewport(display_.viewporter(), surface_);
  // Set to the opposite first, as TakePointer returns early when nothing changes. Without the
  // empty region it sends, a new surface would take the pointer over its whole size.
  takes_pointer_ = true;
  TakePointer(false, 0, 0);
  // The first commit carries no buffer; the compositor answers with a
  // configure, and the stage maps with its first commit after it.
  wl_surface_commit(surface_);
  configured_ = false;
  closed_ = false;
  changed_ = true;
}

void Stage::Destroy() {
  // A callback left alive would later reach Synced with a stage that is gone.
  for (PendingSync& s : syncs_) wl_callback_destroy(s.sync);
  syncs_.clear();
  if (viewport_) wp_viewport_destroy(viewport_);
  if (layer_) zwlr_layer_surface_v1_destroy(layer_);
  if (surface_) wl_surface_destroy(surface_);
  if (pixel_) wl_buffer_destroy(pixel_);
  viewport_ = nullptr;
  layer_ = nullptr;
  surface_ = nullptr;
  pixel_ = nullptr;
}

void Stage::Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
  Stage* s = static_cast<Stage*>(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  // Only the first configure asks for a commit by itself, so that the stage maps even when no form
  // has changed anything.
  if (!s->configured_) s->changed_ = true;
  s->configured_ = true;
  s->size_ = QSize(static_cast<int>(width), static_cast<int>(height));
  // The game's stage may stand elsewhere on the output now.
  if (s->reach_ == Reach::UsableArea) s->AskCorner();
}

// One question is open at a time; a call meanwhile is remembered in ask_again_ and put once the
// open one is answered or dismissed.
void Stage::AskCorner() {
  if (!display_.wm_base() || closed_) return;
  // The answer on its way may tell of the place before: asked again after it.
  if (corner_popup_) {
    ask_again_ = true;
    return;
  }
  ask_again_ = false;
  static const xdg_surface_listener surface_listener = {CornerSurfaceConfigure};
  static const xdg_popup_listener popup_listener = {CornerConfigure, CornerDone};
  corner_surface_ = wl_compositor_create_surface(display_.compositor());
  corner_xdg_ = xdg_wm_base_get_xdg_surface(display_.wm_base(), corner_surface_);
  xdg_surface_add_listener(corner_xdg_, &surface_listener, this);
  // Far beyond the output's top-left corner: slid back onto the output, it
  // stands at the output's corner.
  constexpr int kFar = 1 << 20;
  xdg_positioner* positioner = xdg_wm_base_create_positioner(display_.wm_base());
  xdg_positioner_set_size(positioner, 1, 1);
  xdg_positioner_set_anchor_rect(positioner, -kFar, -kFar, 1, 1);
  xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
  xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
  xdg_positioner_set_constraint_adjustment(
      positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
  corner_popup_ = xdg_surface_get_popup(corner_xdg_, nullptr, positioner);
  xdg_positioner_destroy(positioner);
  xdg_popup_add_listener(corner_popup_, &popup_listener, this);
  // The popup was made without a parent; this gives it one, and has to come before its first
  // commit.
  zwlr_layer_surface_v1_get_popup(layer_, corner_popup_);
  // Never mapped: the first commit, without a buffer, asks for the answer.
  wl_surface_commit(corner_surface_);
}

// The popup's place is relative to the stage's corner, so the negated place is the stage's corner
// on the output: under a top panel of 30 rows the popup is slid to (0, -30) and the corner is (0,
// 30). It is only noted here; the xdg_surface's configure that follows completes it.
void Stage::CornerConfigure(void* data, xdg_popup*, int32_t x, int32_t y, int32_t, int32_t) {
  static_cast<Stage*>(data)->corner_told_ = QPoint(-x, -y);
}

// The answer is whole: the popup goes without ever showing.
void Stage::CornerSurfaceConfigure(void* data, xdg_surface*, uint32_t) {
  Stage* s = static_cast<Stage*>(data);
  s->DropCornerPopup();
  // A place the compositor did not slide is no answer (it keeps popups off
  // nothing, or within the usable area).
  constexpr int kFar = 1 << 19;
  // The limit is half the distance asked for: an answer left unslid lies near 1048576, well above
  // 524288, while a real corner stays far below. corner_ starts as nullopt, which differs from any
  // point, so the first good answer is always reported.
  if (std::abs(s->corner_told_.x()) <= kFar && std::abs(s->corner_told_.y()) <= kFar &&
      s->corner_ != s->corner_told_) {
    s->corner_ = s->corner_told_;
    if (s->corner_changed) s->corner_changed();
  }
  // Only after the popup was dropped: while one stands, AskCorner would merely note the wish
  // again.
  if (s->ask_again_) s->AskCorner();
}

// Dismissed without a complete answer, so corner_ keeps its last value.
void Stage::CornerDone(void* data, xdg_popup*) {
  Stage* s = static_cast<Stage*>(data);
  s->DropCornerPopup();
  if (s->ask_again_) s->AskCorner();
}

void Stage::DropCornerPopup() {
  // The protocol wants the popup destroyed before its xdg_surface, and that before the wl_surface.
  if (corner_popup_) xdg_popup_destroy(corner_popup_);
  if (corner_xdg_) xdg_surface_destroy(corner_xdg_);
  if (corner_surface_) wl_surface_destroy(corner_surface_);
  corner_popup_ = nullptr;
  corner_xdg_ = nullptr;
  corner_surface_ = nullptr;
}

void Stage::Closed(void* data, zwlr_layer_surface_v1*) {
  // Its output went or was switched off: the backend makes a new stage.
  Stage* s = static_cast<Stage*>(data);
  // Only marked: the objects live on until the destructor, while Commit and AskCorner do nothing
  // more.
  s->closed_ = true;
  s->display_.SurfacesClosed();
}

void Stage::Synced(void* data, wl_callback* callback, uint32_t) {
  Stage* s = static_cast<Stage*>(data);
  // Syncs are answered in the order they were sent, so those ahead of this one are settled as
  // well. With commits 5 and 6 waiting, the callback of 6 removes both and leaves confirmed_ at 6.
  while (!s->syncs_.empty()) {
    PendingSync done = s->syncs_.front();
    s->syncs_.pop_front();
    wl_callback_destroy(done.sync);
    s->confirmed_ = done.commit;
    if (done.sync == callback) break;
  }
}

void Stage::Commit() {
  if (closed_ || !configured_ || !changed_) return;
  // Attached once, since a surface keeps its buffer over later commits, and not before the first
  // configure, where the protocol forbids a buffer.
  if (!pixel_) {
    pixel_ = MakeTransparentPixel(display_);
    wl_surface_attach(surface_, pixel_, 0, 0);
    wl_surface_damage_buffer(surface_, 0, 0, 1, 1);
  }
  wl_surface_commit(surface_);
  changed_ = false;
  // The first commit counted is 1; FormSurface::Commit foretells this number as commits() + 1, so
  // it may only rise here. The sync goes out after the commit, so its answer proves the commit was
  // handled.
  ++commits_;
  static const wl_callback_listener listener = {Synced};
  wl_callback* sync = wl_display_sync(display_.display());
  wl_callback_add_listener(sync, &listener, this);
  syncs_.push_back({sync, commits_});
}

// Only a switch between everywhere and nowhere is sent; another size with the same `everywhere`
// changes nothing. What is sent takes effect with the next Commit.
bool Stage::TakePointer(bool everywhere, int width, int height) {
  if (everywhere == takes_pointer_) return false;
  takes_pointer_ = everywhere;
  // A surface takes the pointer only within its size: the stage's one
  // pixel is stretched over the usable area meanwhile.
  if (everywhere && width > 0 && height > 0)
    wp_viewport_set_destination(viewport_, width, height);
  else
    wp_viewport_set_destination(viewport_, -1, -1);
  wl_region* region = wl_compositor_create_region(display_.compositor());
  // Left empty, the region takes no pointer at all.
  if (everywhere) wl_region_add(region, 0, 0, std::max(width, 1), std::max(height, 1));
  wl_surface_set_input_region(surface_, region);
  wl_region_destroy(region);
  changed_ = true;
  return true;
}

void Stage::TakeKeyboard(bool take) {
  zwlr_layer_surface_v1_set_keyboard_interactivity(
      layer_, take ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                   : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  changed_ = true;
}

void Stage::Add(FormSurface* form) {
  // A new subsurface stands above its siblings.
  order_.push_back(form);
  changed_ = true;
}

void Stage::Remove(FormSurface* form) { std::erase(order_, form); }

// Restacking waits for the parent's commit, hence changed_. order_ has to mirror the compositor's
// stacking, since its last entry is taken for the topmost sibling.
void Stage::Raise(FormSurface* form) {
  if (order_.empty() || order_.back() == form) return;
  wl_subsurface_place_above(form->subsurface(), order_.back()->surface());
  std::erase(order_, form);
  order_.push_back(form);
  changed_ = true;
}

// ------------------------------------------------------------ FormSurface

FormSurface::FormSurface(Stage& stage, Display& display) : stage_(stage), display_(display), chain_(display) {
  surface_ = wl_compositor_create_surface(display_.compositor());
  subsurface_ = wl_subcompositor_get_subsurface(display_.subcompositor(), surface_, stage_.surface());
  // Synchronised: what it commits waits for the stage's commit, so that all
  // forms change together, each with its place.
  wl_subsurface_set_sync(subsurface_);
  stage_.Add(this);
}

FormSurface::~FormSurface() {
  DropStrips();
  if (pixel_) wl_buffer_destroy(pixel_);
  // Out of the order before its surface goes, or a later Raise could name a destroyed surface as
  // the sibling to stand above.
  stage_.Remove(this);
  wl_subsurface_destroy(subsurface_);
  wl_surface_destroy(surface_);
}

// Only records the place; Commit sends it. Each side is at least one pixel, because a buffer
// cannot be empty: 0 by 40 becomes 1 by 40.
void FormSurface::Place(const QRect& place) {
  QRect wanted(place.topLeft(), place.size().expandedTo(QSize(1, 1)));
  if (wanted == place_) return;
  // The input region is in surface pixels, so a mere move leaves it valid.
  if (wanted.size() != place_.size()) shape_dirty_ = true;
  place_ = wanted;
  dirty_ = true;
}

void FormSurface::SetShape(const std::optional<std::vector<Rect>>& shape) {
  if (shape == shape_) return;
  // What came in or went out of the shape shows anew.
  const Rect changed = qt::ShapeChangeBox(shape_, shape, {0, 0, place_.width(), place_.height()});
  // Replaced only after the box was taken, which compares the old shape with the new.
  shape_ = shape;
  chain_.Damage(qt::ToQRect(changed));
  shape_dirty_ = true;
  dirty_ = true;
}

bool FormSurface::Commit(const Writer& write) {
  const QSize size = place_.size();
  QRegion painted;
  // Asked for before any request is sent: when it fails, every flag and the place stay as they
  // were, and a later call does the whole work.
  Buffer* buffer = chain_.Ready(size, write, &painted);
  if (!buffer) return false;
  const bool moved = !committed_once_ || place_.topLeft() != committed_.topLeft();
  const bool resized = !committed_once_ || place_.size() != committed_.size();
  if (moved) {
    wl_subsurface_set_position(subsurface_, place_.x(), place_.y());
    // Carried by the stage's next commit.
    moves_.push_back({stage_.commits() + 1, place_.topLeft()});
  }
  if (shape_dirty_) {
    SendInput();
    shape_dirty_ = false;
  }
  // The area rewritten holds all that changed since this buffer was last brought up to date, so it
  // covers what differs from the content shown now. After a resize that content has another size,
  // and the whole surface is damaged.
  chain_.Attach(surface_, *buffer, resized ? QRegion(QRect(QPoint(0, 0), size)) : painted);
  wl_surface_commit(surface_);
  committed_once_ = true;
  committed_ = place_;
  dirty_ = false;
  // Without this the stage might skip its own commit, and the synchronised state would stay
  // unseen.
  stage_.Changed();
  return true;
}

namespace {

// The caller destroys the region. An empty shape gives an empty region, which takes no pointer.
wl_region* MakeInputRegion(Display& display, const std::vector<Rect>& shape) {
  wl_region* input = wl_compositor_create_region(display.compositor());
  // Each rectangle costs the compositor a request and a union.
  for (const Rect& r : qt::CoverOf(shape)) wl_region_add(input, r.left, r.top, r.right - r.left, r.bottom - r.top);
  return input;
}

void SetInputRegion(Display& display, wl_surface* surface, const std::vector<Rect>& shape) {
  wl_region* input = MakeInputRegion(display, shape);
  wl_surface_set_input_region(surface, input);
  wl_region_destroy(input);
}

}  // namespace

void FormSurface::SendInput() {
  const std::vector<Rect> whole{{0, 0, place_.width(), place_.height()}};
  const std::vector<Rect>& shape = shape_ ? *shape_ : whole;
  if (shape.size() <= kRectsAlone) {
    // Strips lie over the form's surface and would go on taking the pointer by their old parts.
    DropStrips();
    SetInputRegion(display_, surface_, shape);
    return;
  }
  // While strips exist the form's own region stays empty, so that the pointer meets only them; it
  // needs emptying just once, when the first are about to be made.
  if (strips_.empty()) SetInputRegion(display_, surface_, {});
  Split(shape);
}

void FormSurface::Split(const std::vector<Rect>& shape) {
  if (!pixel_) pixel_ = MakeTransparentPixel(display_);
  // Rounded up: 100 rows need four strips, the last of 4 rows. Surplus strips of a form that
  // shrank go from the bottom.
  const int count = (place_.height() + kInputRows - 1) / kInputRows;
  while (static_cast<int>(strips_.size()) > count) {
    InputStrip& gone = strips_.back();
    gone.regions.Clear(wl_region_destroy);
    display_.RemovePart(gone.surface);
    wp_viewport_destroy(gone.viewport);
    wl_subsurface_destroy(gone.subsurface);
    wl_surface_destroy(gone.surface);
    strips_.pop_back();
  }
  auto first = shape.begin();
  for (int k = 0; k < count; ++k) {
    const QRect rows(0, k * kInputRows, place_.width(), std::min(kInputRows, place_.height() - k * kInputRows));
    if (k == static_cast<int>(strips_.size())) {
      InputStrip made;
      made.surface = wl_compositor_create_surface(display_.compositor());
      made.subsurface = wl_subcompositor_get_subsurface(display_.subcompositor(), made.surface, surface_);
      made.viewport = wp_viewporter_get_viewport(display_.viewporter(), made.surface);
      wl_subsurface_set_sync(made.subsurface);
      // Strip k starts at row k times kInputRows whatever the form's height, so its place is set
      // once.
      wl_subsurface_set_position(made.subsurface, 0, rows.top());
      wl_surface_attach(made.surface, pixel_, 0, 0);
      wl_surface_damage_buffer(made.surface, 0, 0, 1, 1);
      display_.AddPart(made.surface, surface_, rows.topLeft());
      strips_.push_back(std::move(made));
    }
    InputStrip& strip = strips_[static_cast<size_t>(k)];
    // The shape's rectangles in these rows, in the strip's own pixels; the
    // bands come in order.
    part_.clear();
    while (first != shape.end() && first->bottom <= rows.top()) ++first;
    // Walks on from `first` without moving it, as a rectangle may reach into later strips and is
    // cut anew for each. In the strip of rows 32 to 63, a rectangle from 20 to 70 becomes 0 to 32.
    for (auto r = first; r != shape.end() && r->top < rows.top() + rows.height(); ++r) {
      const Rect in = CutRect(*r, {0, rows.top(), rows.width(), rows.top() + rows.height()});
      if (!IsEmptyRect(in)) part_.push_back({in.left, in.top - rows.top(), in.right, in.bottom - rows.top()});
    }
    // A new strip has no rows yet and so counts as resized, which gets it sized and committed even
    // when its part of the shape is empty.
    const bool resized = strip.rows.size() != rows.size();
    if (!resized && part_ == strip.shape) continue;
    if (resized) wp_viewport_set_destination(strip.viewport, rows.width(), rows.height());
    strip.rows = rows;
    // Not destroyed after use, unlike in SetInputRegion: the strip keeps it for when the same part
    // returns.
    wl_region* input = strip.regions.For(
        part_, [this](const std::vector<Rect>& shape) { return MakeInputRegion(display_, shape); },
        wl_region_destroy);
    wl_surface_set_input_region(strip.surface, input);
    // The strip's old part becomes the room for the next strip's.
    std::swap(strip.shape, part_);
    // The strip is synchronised to the form's surface, so this waits for the commit that
    // FormSurface::Commit makes after SendInput.
    wl_surface_commit(strip.surface);
  }
}

void FormSurface::DropStrips() {
  for (InputStrip& strip : strips_) {
    strip.regions.Clear(wl_region_destroy);
    // The display forgets the surface before it is destroyed. pixel_ stays, ready for strips made
    // later.
    display_.RemovePart(strip.surface);
    wp_viewport_destroy(strip.viewport);
    wl_subsurface_destroy(strip.subsurface);
    wl_surface_destroy(strip.surface);
  }
  strips_.clear();
}

// Uses up the moves the compositor has handled and keeps the last: with moves waiting for commits
// 8 and 9 and 8 confirmed, the origin is that of 8. Before any move is confirmed it is (0, 0).
QPoint FormSurface::confirmed_origin() {
  while (!moves_.empty() && moves_.front().commit <= stage_.confirmed()) {
    confirmed_ = moves_.front().origin;
    moves_.pop_front();
  }
  return confirmed_;
}

}  // namespace platform::wayland
