/*
 * Shows a menu as a stack of Wayland popups and turns input into one chosen item or none. Open
 * pushes the first level onto a layer surface; choosing a submenu item pushes another level above
 * it, and PopFrom takes levels off the top. Handle gives pointer events to the level whose surface
 * they name and keys to the topmost one. Changes merely mark a level dirty: Commit has to run
 * afterwards to paint it, and passes over a level until its first configure has come. Finish
 * records the outcome once and takes down the stack, after which Handle ignores input.
 */
#include "platform/wayland/menu.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "platform/language.h"
#include "platform/wayland/protocols.h"

namespace platform::wayland {

namespace {

constexpr int kBorder = 1;
constexpr int kPadX = 12, kPadY = 3;  // around an item's text
constexpr int kSeparator = 7;         // a separator's height
constexpr int kArrow = 16;            // room for a submenu's arrow

const xdg_surface_listener kSurfaceListener = {Menu::Configured};
const xdg_popup_listener kPopupListener = {Menu::PopupConfigure, Menu::PopupDone};

}  // namespace

Menu::~Menu() { PopFrom(0); }

// The serial is kept because submenus opened later grab with it too. The point becomes a 1x1
// rectangle so that the first level and submenus share one kind of anchor.
void Menu::Open(const MenuItem& items, zwlr_layer_surface_v1* parent, QPoint at, uint32_t serial) {
  serial_ = serial;
  Push(items, QRect(at, QSize(1, 1)), serial, parent);
}

// A popup for the items of `items` beside `anchor` (pixels of the level
// below it, or of the layer surface for the first).
void Menu::Push(const MenuItem& items, QRect anchor, uint32_t serial, zwlr_layer_surface_v1* layer_parent) {
  auto level = std::make_unique<Level>(display_);
  level->menu = this;
  const QFontMetrics metrics(QApplication::font());
  // Rows stack from just under the top border. With a font height of 17 an item takes 17 + 6 = 23
  // pixels, so two items lie at y = 1 and y = 24, y ends at 47 and the popup is 48 high.
  int width = 0, y = kBorder;
  for (MenuItem* item : items.Items()) {
    Row row{item, QString::fromStdString(Shown(item->Caption())), {}, !item->Items().empty()};
    const int height = item->IsSeparator() ? kSeparator : metrics.height() + 2 * kPadY;
    // A null item marks a separator from here on: painting, hit testing, key steps and Activate
    // all go by it.
    if (item->IsSeparator()) row.item = nullptr;
    row.rect = QRect(kBorder, y, 0, height);
    y += height;
    if (row.item) width = std::max(width, metrics.horizontalAdvance(row.caption) + 2 * kPadX + kArrow);
    level->rows.push_back(row);
  }
  level->size = QSize(width + 2 * kBorder, y + kBorder);
  // The widest caption is known only now, so the rows get their common width in a second pass. A
  // caption 100 wide gives rows of 100 + 24 + 16 = 140 and a popup of 142.
  for (Row& row : level->rows) row.rect.setWidth(width);

  Level* below = levels_.empty() ? nullptr : levels_.back().get();
  level->surface = wl_compositor_create_surface(display_.compositor());
  level->xdg = xdg_wm_base_get_xdg_surface(display_.wm_base(), level->surface);
  // The listeners keep a bare pointer to the Level. It stays good when the unique_ptr moves into
  // levels_, since the Level itself does not move.
  xdg_surface_add_listener(level->xdg, &kSurfaceListener, level.get());
  xdg_positioner* positioner = xdg_wm_base_create_positioner(display_.wm_base());
  xdg_positioner_set_size(positioner, level->size.width(), level->size.height());
  xdg_positioner_set_anchor_rect(positioner, anchor.x(), anchor.y(), anchor.width(), anchor.height());
  if (below) {
    // A submenu opens to the right of its item, its first item level with it.
    xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_RIGHT);
    // The submenu's first row lies one border below its top. For a parent row at y = 24 the popup
    // starts at 23, which puts its first row at 24.
    xdg_positioner_set_offset(positioner, 0, -kBorder);
  } else {
    xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
  }
  xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
  xdg_positioner_set_constraint_adjustment(
      positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y |
                      XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
  level->popup = xdg_surface_get_popup(level->xdg, below ? below->xdg : nullptr, positioner);
  xdg_positioner_destroy(positioner);
  // The first popup is made without an xdg parent, so the layer surface must adopt it before the
  // first commit.
  if (!below) zwlr_layer_surface_v1_get_popup(layer_parent, level->popup);
  xdg_popup_add_listener(level->popup, &kPopupListener, level.get());
  // The geometry starts at the surface's own corner, so row rectangles serve unchanged as anchors
  // for a submenu.
  xdg_surface_set_window_geometry(level->xdg, 0, 0, level->size.width(), level->size.height());
  xdg_popup_grab(level->popup, display_.seat(), serial);
  // This commit carries no buffer: it asks for the first configure, and the picture follows in
  // Commit.
  wl_surface_commit(level->surface);
  levels_.push_back(std::move(level));
}

// Takes down the levels from `level` up (0: the whole menu), the topmost
// first, as popups must go.
void Menu::PopFrom(size_t level) {
  while (levels_.size() > level) {
    Level& top = *levels_.back();
    // The role objects go before the surface they belong to: popup, xdg_surface, then wl_surface.
    // The protocol treats another order as an error.
    if (top.popup) xdg_popup_destroy(top.popup);
    if (top.xdg) xdg_surface_destroy(top.xdg);
    if (top.surface) wl_surface_destroy(top.surface);
    levels_.pop_back();
  }
}

// Acknowledges at once but draws nothing; the dirty mark makes the next Commit send a picture.
void Menu::Configured(void* data, xdg_surface* surface, uint32_t serial) {
  Level* level = static_cast<Level*>(data);
  xdg_surface_ack_configure(surface, serial);
  level->configured = true;
  level->dirty = true;
}

// Position and size need no handling: events come in surface coordinates, and the level keeps the
// size it asked for.
void Menu::PopupConfigure(void*, xdg_popup*, int32_t, int32_t, int32_t, int32_t) {}

// The compositor closed the popup: a click outside the menu, or another
// grab. A submenu closing alone leaves the menu open.
void Menu::PopupDone(void* data, xdg_popup* popup) {
  Level* level = static_cast<Level*>(data);
  Menu* menu = level->menu;
  for (size_t i = 0; i < menu->levels_.size(); ++i)
    if (menu->levels_[i]->popup == popup) {
      if (i == 0) menu->Finish(nullptr);
      else menu->PopFrom(i);
      // Leaves at once, as the level and the entries being walked may be gone by now.
      return;
    }
}

void Menu::Commit() {
  for (auto& level : levels_) {
    // Attaching a buffer before the first configure would be a protocol error, which ends the
    // connection.
    if (!level->configured || !level->dirty) continue;
    Level& l = *level;
    l.chain.Damage(QRect(QPoint(0, 0), l.size));
    QRegion painted;
    Buffer* buffer = l.chain.Ready(l.size, PaintedBy([&](QPainter& p, const QRegion& area) { Paint(l, p, area); }), &painted);
    // Without a buffer the level stays dirty, so a later Commit tries again.
    if (!buffer) continue;
    l.chain.Attach(l.surface, *buffer, painted);
    wl_surface_commit(l.surface);
    l.dirty = false;
  }
}

void Menu::Paint(Level& level, QPainter& painter, const QRegion&) {
  const QPalette palette = QApplication::palette();
  const QRect all(QPoint(0, 0), level.size);
  painter.fillRect(all, palette.color(QPalette::Window));
  painter.setPen(palette.color(QPalette::Mid));
  // A one-pixel outline reaches one pixel past the rectangle's size, hence the shrinking to stay
  // inside the surface.
  painter.drawRect(all.adjusted(0, 0, -1, -1));
  painter.setFont(QApplication::font());
  for (size_t i = 0; i < level.rows.size(); ++i) {
    const Row& row = level.rows[i];
    if (!row.item) {
      painter.setPen(palette.color(QPalette::Mid));
      const int y = row.rect.center().y();
      painter.drawLine(row.rect.left() + 4, y, row.rect.right() - 4, y);
      continue;
    }
    const bool lit = static_cast<int>(i) == level.highlighted;
    if (lit) painter.fillRect(row.rect, palette.color(QPalette::Highlight));
    painter.setPen(palette.color(lit ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(row.rect.adjusted(kPadX, 0, -kPadX, 0), Qt::AlignVCenter | Qt::AlignLeft, row.caption);
    if (row.submenu) {
      const QPoint tip(row.rect.right() - kPadX / 2, row.rect.center().y());
      const QPoint points[] = {tip + QPoint(-4, -4), tip, tip + QPoint(-4, 4)};
      painter.setBrush(painter.pen().color());
      painter.drawPolygon(points, 3);
      painter.setBrush(Qt::NoBrush);
    }
  }
}

bool Menu::Owns(wl_surface* surface) const {
  return std::any_of(levels_.begin(), levels_.end(), [&](const auto& l) { return l->surface == surface; });
}

// Sets `index` only when a level is found.
Menu::Level* Menu::LevelOf(wl_surface* surface, size_t* index) {
  for (size_t i = 0; i < levels_.size(); ++i)
    if (levels_[i]->surface == surface) {
      *index = i;
      return levels_[i].get();
    }
  return nullptr;
}

// Row -1 means none lit. An unchanged row returns early, which spares a repaint for each motion
// within one item.
void Menu::Highlight(size_t level, int row) {
  Level& l = *levels_[level];
  if (l.highlighted == row) return;
  l.highlighted = row;
  l.dirty = true;
}

// An item chosen: a submenu opens, any other item ends the menu.
void Menu::Activate(size_t level, int row, bool by_key) {
  Level& l = *levels_[level];
  if (row < 0 || row >= static_cast<int>(l.rows.size())) return;
  const Row& r = l.rows[row];
  if (!r.item) return;
  // The item pointer is passed by value, so it outlives the rows that Finish destroys.
  if (!r.submenu) return Finish(r.item);
  // A level above means a submenu is already open here, and a further click on its item must not
  // stack a second.
  if (levels_.size() > level + 1) return;
  Push(*r.item, r.rect, serial_, nullptr);
  // Keys need a lit row to go on from; with the pointer, the row lights when the pointer reaches
  // it.
  if (by_key) Highlight(level + 1, 0);
}

void Menu::Finish(MenuItem* chosen) {
  if (done_) return;
  done_ = true;
  chosen_ = chosen;
  PopFrom(0);
}

void Menu::Handle(const InputEvent& event) {
  if (done_) return;
  if (event.kind == InputEvent::Kind::Key) {
    if (event.pressed) Key(event.code);
    return;
  }
  size_t index = 0;
  Level* level = LevelOf(event.surface, &index);
  if (!level) return;
  // Gives -1 on the border and on separators. With rows 23 high from y = 1, y = 23.9 still hits
  // the first row and 24.0 the second.
  auto row_at = [&](double x, double y) {
    const QPoint p(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    for (size_t i = 0; i < level->rows.size(); ++i)
      if (level->rows[i].item && level->rows[i].rect.contains(p)) return static_cast<int>(i);
    return -1;
  };
  switch (event.kind) {
    case InputEvent::Kind::Enter:
    case InputEvent::Kind::Motion: {
      const int row = row_at(event.x, event.y);
      if (event.kind == InputEvent::Kind::Motion) moved_ = true;
      Highlight(index, row);
      // A submenu follows the pointer: its item opens it, another closes it.
      if (row >= 0 && level->rows[row].submenu) {
        if (levels_.size() == index + 1) Activate(index, row, false);
      } else if (row >= 0) {
        PopFrom(index + 1);
      }
      break;
    }
    case InputEvent::Kind::Leave:
      // A level with a submenu open keeps its item lit while the pointer crosses into that
      // submenu.
      if (levels_.size() == index + 1) Highlight(index, -1);
      break;
    case InputEvent::Kind::Button:
      if (event.pressed) {
        // A press inside the menu counts like a motion, so a second click without moving does
        // choose.
        moved_ = true;
        break;
      }
      // The release of the click that opened the menu chooses nothing.
      if (moved_) Activate(index, level->highlighted, false);
      break;
    case InputEvent::Kind::Key:
      break;
  }
}

// Up and Down walk the items of the open level, skipping separators, from
// the last one or the first when none is lit; Right and Return open a
// submenu, Left and Escape close the level, Return chooses.
void Menu::Key(uint32_t code) {
  if (levels_.empty()) return;
  size_t index = levels_.size() - 1;
  Level& l = *levels_[index];
  const int count = static_cast<int>(l.rows.size());
  auto step = [&](int from, int by) {
    for (int k = 1; k <= count; ++k) {
      // The added count keeps the remainder from going negative: among 5 rows, up from 0 gives -1,
      // then 4. Starting at -1 going down reaches row 0, starting at 5 going up reaches row 4.
      int i = ((from + by * k) % count + count) % count;
      if (l.rows[i].item) return i;
    }
    return from;
  };
  switch (code) {
    case KEY_DOWN:
      Highlight(index, step(l.highlighted < 0 ? -1 : l.highlighted, 1));
      break;
    case KEY_UP:
      Highlight(index, step(l.highlighted < 0 ? count : l.highlighted, -1));
      break;
    case KEY_RIGHT:
      if (l.highlighted >= 0 && l.rows[l.highlighted].submenu) Activate(index, l.highlighted, true);
      break;
    case KEY_ENTER:
    case KEY_KPENTER:
    case KEY_SPACE:
      // With nothing lit the row is -1, which Activate ignores.
      Activate(index, l.highlighted, true);
      break;
    case KEY_LEFT:
      // On the first level Left does nothing, whereas Escape there ends the menu with no choice.
      if (index > 0) PopFrom(index);
      break;
    case KEY_ESC:
      if (index > 0) PopFrom(index);
      else Finish(nullptr);
      break;
    default:
      break;
  }
}

}  // namespace platform::wayland
