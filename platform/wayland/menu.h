// The pop-up menu on Wayland: a popup of the owner's layer surface, its
// submenus popups of it, drawn in the application's font and palette. The
// compositor grabs the pointer for it and closes it on a click elsewhere.
// Internal to platform/wayland/.
#pragma once

#include <QRect>
#include <QString>
#include <memory>
#include <vector>

#include "platform/forms.h"
#include "platform/wayland/display.h"
#include "platform/wayland/surface.h"

struct xdg_surface;
struct xdg_popup;

namespace platform::wayland {

class Menu {
 public:
  explicit Menu(Display& display) : display_(display) {}
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  // Shows the items of `items` with their top-left corner at `at` (pixels
  // of the parent layer surface); `serial` is the press that asked for it.
  void Open(const MenuItem& items, zwlr_layer_surface_v1* parent, QPoint at, uint32_t serial);
  // Repaints what changed; the caller flushes the connection.
  void Commit();

  bool Owns(wl_surface* surface) const;
  void Handle(const InputEvent& event);

  // The listeners of its popups.
  static void Configured(void* data, xdg_surface* surface, uint32_t serial);
  static void PopupConfigure(void* data, xdg_popup* popup, int32_t x, int32_t y, int32_t w, int32_t h);
  static void PopupDone(void* data, xdg_popup* popup);

  bool done() const { return done_; }
  // The item chosen, or nullptr when the menu was dismissed.
  MenuItem* chosen() const { return chosen_; }

 private:
  struct Row {
    MenuItem* item;  // nullptr for a separator
    QString caption;
    QRect rect;      // in the level's pixels
    bool submenu;
  };
  // One popup: the menu, or a submenu of the level below it.
  struct Level {
    explicit Level(Display& d) : chain(d) {}
    wl_surface* surface = nullptr;
    xdg_surface* xdg = nullptr;
    xdg_popup* popup = nullptr;
    BufferChain chain;
    std::vector<Row> rows;
    QSize size;
    int highlighted = -1;
    bool configured = false;
    bool dirty = true;
    Menu* menu = nullptr;
  };

  void Push(const MenuItem& items, QRect anchor, uint32_t serial, zwlr_layer_surface_v1* layer_parent);
  void PopFrom(size_t level);
  Level* LevelOf(wl_surface* surface, size_t* index);
  void Highlight(size_t level, int row);
  void Activate(size_t level, int row, bool by_key);
  void Key(uint32_t code);
  void Finish(MenuItem* chosen);
  void Paint(Level& level, QPainter& painter, const QRegion& area);

  Display& display_;
  std::vector<std::unique_ptr<Level>> levels_;
  uint32_t serial_ = 0;
  bool moved_ = false;  // the pointer moved in the menu, or pressed there
  bool done_ = false;
  MenuItem* chosen_ = nullptr;
};

}  // namespace platform::wayland
