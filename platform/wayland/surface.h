// Surfaces of the backend's connection: pixels in shared memory, the stage
// on the overlay layer and the borderless forms on it. Internal to
// platform/wayland/.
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
#include "platform/wayland/kept_regions.h"

struct wl_buffer;
struct wl_callback;
struct wl_surface;
struct wl_region;
struct wl_output;
struct wl_subsurface;
struct xdg_popup;
struct xdg_surface;
struct zwlr_layer_surface_v1;
struct wp_viewport;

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

// Writes every pixel of `area` (surface pixels) of a surface's content into
// `image`, its buffer, `scale` device pixels for each surface pixel (a
// square block): transparent where nothing shows.
using Writer = std::function<void(QImage& image, int scale, const QRegion& area)>;
// Paints `area` (surface pixels) of a surface's content; the painter is
// already clipped to it and the area is transparent.
using Painter = std::function<void(QPainter& painter, const QRegion& area)>;
// A writer that paints with QPainter.
Writer PaintedBy(Painter paint);
// Writes transparent pixels only.
void WriteTransparent(QImage& image, int scale, const QRegion& area);

// The buffers of one surface, each brought up to date before it is shown
// again: a surface that changes a little costs a little. Surface pixels
// are the game's; on an output of a whole-number scale above 1 the buffers
// have that many device pixels for each (Display::scale), and what is
// painted is scaled up pixel by pixel, text drawn at the device's size.
class BufferChain {
 public:
  explicit BufferChain(Display& display) : display_(display) {}
  // The surface's content changed within `area` (surface pixels).
  void Damage(const QRegion& area);
  // A buffer for a surface of that size with everything written, or
  // nullptr while all are in the compositor's hands.
  Buffer* Ready(QSize size, const Writer& write, QRegion* painted);
  // Tells the compositor the next commit shows `b` and what of it changed
  // (surface pixels).
  void Attach(wl_surface* surface, Buffer& b, const QRegion& changed);

 private:
  static constexpr size_t kMost = 3;
  Display& display_;
  int scale_ = 1;  // of the buffers made last
  std::vector<std::unique_ptr<Buffer>> buffers_;
};

// The game's stage: one layer surface on the overlay layer of the game's
// output, anchored to its usable area's top-left corner, showing nothing
// itself and taking no input. Every borderless form is a subsurface of it
// (FormSurface): the order of subsurfaces is the protocol's to keep, while
// that of layer surfaces within a layer is left to the compositor (sway 1.7
// keeps the first shown on top), and one commit of the stage shows what
// every form changed at once.
//
// A carrier is a stage over the whole of an output, panels included (it
// keeps no room from them, nor they from it): what is carried off the
// game's usable area, over a panel or onto another output, is shown on the
// carrier of the output it is on, above the panels' layers.
class Stage {
 public:
  enum class Reach { UsableArea, WholeOutput };
  // On `output`, or on the game's (Display::output_for_surfaces).
  explicit Stage(Display& display, Reach reach = Reach::UsableArea, wl_output* output = nullptr);
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  wl_surface* surface() const { return surface_; }
  zwlr_layer_surface_v1* layer() const { return layer_; }
  wl_output* output() const { return output_; }
  // Its size as the compositor configured it (a carrier's: its output's),
  // surface pixels; empty until then.
  QSize size() const { return size_; }

  // Where its top-left corner lies on its output (the usable area's corner
  // for the game's stage): the compositor keeps a popup on the output and
  // says where it put one asked for far beyond its top-left corner.
  // Asked again at each AskCorner; `corner_changed` runs when an answer
  // moves it. nullopt until the first answer.
  void AskCorner();
  std::optional<QPoint> corner() const { return corner_; }
  std::function<void()> corner_changed;
  // Shows what the forms committed since the last time, when there is
  // anything (Changed), once the compositor has configured the stage.
  void Commit();
  void Changed() { changed_ = true; }
  // The compositor closed it (its output went): it shows nothing more, and
  // a new stage with new forms takes its place.
  bool closed() const { return closed_; }
  // Takes the pointer wherever no form does, over the usable area of that
  // size (while a button is held), or nowhere; true when that changed.
  bool TakePointer(bool everywhere, int width, int height);
  // Takes the keyboard (while a menu is open: popups have the stage's
  // keyboard interactivity), or leaves it.
  void TakeKeyboard(bool take);
  // Host commits handled by the compositor so far (see FormSurface).
  uint64_t confirmed() const { return confirmed_; }
  uint64_t commits() const { return commits_; }

  // The forms, bottom to top.
  void Add(class FormSurface* form);
  void Remove(class FormSurface* form);
  void Raise(class FormSurface* form);

  static void Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height);
  static void Closed(void* data, zwlr_layer_surface_v1* layer);
  static void Synced(void* data, wl_callback* callback, uint32_t);
  static void CornerConfigure(void* data, xdg_popup* popup, int32_t x, int32_t y, int32_t w, int32_t h);
  static void CornerSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial);
  static void CornerDone(void* data, xdg_popup* popup);

 private:
  void Create();
  void Destroy();
  void DropCornerPopup();

  Display& display_;
  const Reach reach_;
  wl_output* output_;
  QSize size_;
  // The popup asked where the corner is, while its answer is awaited.
  wl_surface* corner_surface_ = nullptr;
  xdg_surface* corner_xdg_ = nullptr;
  xdg_popup* corner_popup_ = nullptr;
  bool ask_again_ = false;
  QPoint corner_told_;
  std::optional<QPoint> corner_;
  wl_surface* surface_ = nullptr;
  zwlr_layer_surface_v1* layer_ = nullptr;
  wl_buffer* pixel_ = nullptr;
  wp_viewport* viewport_ = nullptr;  // stretches the pixel over the usable area
  bool configured_ = false;
  bool closed_ = false;
  bool changed_ = false;
  bool takes_pointer_ = false;
  uint64_t commits_ = 0, confirmed_ = 0;
  struct PendingSync {
    wl_callback* sync;
    uint64_t commit;
  };
  std::deque<PendingSync> syncs_;
  std::vector<FormSurface*> order_;
};

// A borderless form on the stage: a subsurface at the form's place (pixels
// of the usable area), transparent where `shape` does not reach and taking
// the pointer only there. Its changes show with the stage's next commit.
//
// A compositor unites the rectangles of an input region one by one, each
// union as long as the region so far: a shape of many rectangles that
// changes at every sway of the stack would cost it a time that grows with
// their square. Such a shape takes the pointer through input strips, one
// for every kInputRows rows of the surface: subsurfaces of the form's
// surface, each one transparent pixel stretched over its rows (a
// viewport), whose input regions hold what of the shape lies in them. A
// strip whose part of the shape stays the same is not sent again, and one
// whose part comes back to what it was before sets the region it made then
// (KeptRegions): the swaying stack's performers lean one of three ways, so
// the few of them in a strip's rows come back to a few poses. The pointer
// on a strip counts as on the form's own surface (Display::AddPart).
class FormSurface {
 public:
  explicit FormSurface(Stage& stage, Display& display);
  ~FormSurface();
  FormSurface(const FormSurface&) = delete;
  FormSurface& operator=(const FormSurface&) = delete;

  wl_surface* surface() const { return surface_; }
  wl_subsurface* subsurface() const { return subsurface_; }

  // Place and size on the screen; a surface of no size shows nothing.
  void Place(const QRect& place);
  // What shows and takes the pointer, in surface pixels: nullopt for all.
  void SetShape(const std::optional<std::vector<Rect>>& shape);
  void Damage(const QRegion& area) {
    chain_.Damage(area);
    dirty_ = true;
  }
  bool dirty() const { return dirty_; }
  // Hands the state set since the last commit to the stage, written by
  // `write`; false when it has to wait (every buffer still in use).
  bool Commit(const Writer& write);

  // Where the compositor had the surface when it made the pointer event
  // handled now: a move reaches it with the stage's commit, and the sync
  // sent after each of those says when that was handled.
  QPoint confirmed_origin();

  // A shape of more rectangles than this takes the pointer through strips
  // of this many rows.
  static constexpr size_t kRectsAlone = 64;
  static constexpr int kInputRows = 32;
  // The input regions each strip keeps in the compositor: enough for the
  // three leans of the three performers a strip's rows reach.
  static constexpr size_t kKeptRegions = 32;

 private:
  struct InputStrip {
    wl_surface* surface = nullptr;
    wl_subsurface* subsurface = nullptr;
    wp_viewport* viewport = nullptr;
    QRect rows;               // of the form's surface
    std::vector<Rect> shape;  // what it was given, in its own pixels
    KeptRegions<wl_region*> regions{kKeptRegions};
  };
  // Gives the compositor the shape as the surface's input region, or the
  // strips' (SetShape).
  void SendInput();
  void Split(const std::vector<Rect>& shape);
  void DropStrips();

  Stage& stage_;
  Display& display_;
  wl_surface* surface_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;
  BufferChain chain_;
  bool dirty_ = true;
  bool shape_dirty_ = true;
  bool committed_once_ = false;
  QRect place_;
  QRect committed_;
  std::optional<std::vector<Rect>> shape_;  // surface pixels
  std::vector<InputStrip> strips_;  // top to bottom, while the shape takes them
  std::vector<Rect> part_;          // a strip's part of the shape, being cut
  wl_buffer* pixel_ = nullptr;      // what the strips show
  QPoint confirmed_;
  struct PendingMove {
    uint64_t commit;  // the stage's commit that carries it
    QPoint origin;
  };
  std::deque<PendingMove> moves_;
};

}  // namespace platform::wayland
