// Forms, picture boxes and controls, and the registry of window records that
// the backends see through driver.h.
#include "platform/forms.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <stdexcept>

#include "platform/driver.h"
#include "platform/names.h"
#include "platform/numeric.h"
#include "platform/system.h"

namespace platform {

namespace {

// Every window record, the stacking order of the top-level ones and the
// loaded forms. Handles count up and are never reused, so a stale handle
// finds nothing.
struct Registry {
  // Each window takes two numbers in a row, so the first gets hwnd 0x10000 and hdc 0x10001, and no
  // value is both.
  uint32_t next_handle = 0x10000;
  // This map owns the records; the other containers, the parent and child links and
  // Target::window_ are plain pointers that must be cleared when a record goes.
  std::map<HWND, std::unique_ptr<Window>> windows;
  std::map<HDC, Window*> surfaces;
  std::vector<Window*> stacking;  // bottom to top
  std::vector<Form*> forms;       // in load order
};

// Set once the program is on its way out: the forms are globals whose
// destructors run after the registry and the backend may be gone, so a form
// still loaded then is left as it is.
bool& ProgramExiting() {
  static bool exiting = false;
  return exiting;
}

Registry& TheRegistry() {
  static Registry registry;
  // Registered after every global form was made, so it runs before any of
  // their destructors.
  static const bool watching = std::atexit([] { ProgramExiting() = true; }) == 0;
  (void)watching;
  return registry;
}

// Sets a flag for as long as it lives, however the scope is left.
class FlagScope {
 public:
  // The destructor writes false, not the earlier value, so two scopes on one flag must not nest.
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

// An item that is not in the list is no error, and the callers count on that. The item itself is
// not deleted.
template <typename T>
void Erase(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

Rect WholeImage(const Window& w) { return {0, 0, w.image.Width(), w.image.Height()}; }

// Callers may pass rectangles that hang over the edge or lie wholly outside; the backend hears
// only of the part inside the image, and of nothing when that part is empty.
void Invalidate(Window& w, const Rect& r) {
  Rect cut = CutRect(r, WholeImage(w));
  if (!IsEmptyRect(cut)) ActiveDriver().Invalidated(w, cut);
}

const Region* ClipOf(const Window& w) { return w.clipped ? &w.clip : nullptr; }

// The same conversion as in PixelRect, so drawing and window edges agree: at 15 twips per pixel,
// 1200 twips are 80 pixels.
int32_t PixelsX(float twips) { return IntDiv(twips, ActiveDriver().TwipsPerPixelX()); }
int32_t PixelsY(float twips) { return IntDiv(twips, ActiveDriver().TwipsPerPixelY()); }

// After a geometry change: the image takes the new pixel size, keeping what
// both sizes share, and the backend hears of it.
void Placed(Window& w) {
  // Sizes are compared in pixels, so a change in twips too small to alter them keeps the image,
  // while the backend is still told.
  Rect r = w.PixelRect();
  int width = r.right - r.left, height = r.bottom - r.top;
  if (width != w.image.Width() || height != w.image.Height()) {
    w.image.Resize(width, height, ToPixel(w.back_color));
    ActiveDriver().Placed(w);
    Invalidate(w, WholeImage(w));
  } else {
    ActiveDriver().Placed(w);
  }
}

}  // namespace

// --------------------------------------------------------------- registry

namespace detail {

struct FormsAccess {
  // `properties` is a template that is copied; the handles, kind and links in it are overwritten
  // here. With no parent the window is top-level and starts on top of the stack.
  static Window& CreateWindow(Target& target, Form& form, Window::Kind kind, Window* parent,
                              const Window& properties) {
    Driver& driver = ActiveDriver();
    Registry& registry = TheRegistry();
    auto record = std::make_unique<Window>(properties);
    Window& w = *record;
    w.hwnd = registry.next_handle++;
    w.hdc = registry.next_handle++;
    w.kind = kind;
    w.target = &target;
    w.form = &form;
    w.parent = parent;
    Rect r = w.PixelRect();
    w.image = Raster(r.right - r.left, r.bottom - r.top, ToPixel(w.back_color));
    registry.surfaces[w.hdc] = &w;
    // The record stays at its heap address when the pointer moves into the map, so `w` remains
    // valid.
    registry.windows[w.hwnd] = std::move(record);
    if (parent)
      parent->children.push_back(&w);
    else
      registry.stacking.push_back(&w);
    // This must come before Created: if that throws, Unregister finds the record through window_.
    target.window_ = &w;
    try {
      driver.Created(w);
    } catch (...) {
      // A backend that refuses the window leaves no trace of it.
      Unregister(target);
      throw;
    }
    return w;
  }

  // A second call finds window_ null and does nothing. The PictureBox destructor relies on this
  // when TearDown has already destroyed the window of a designed box.
  static void DestroyWindow(Target& target) {
    Window* w = target.window_;
    if (!w) return;
    // The backend is told first, while the record is whole and its handles can still be looked up.
    ActiveDriver().Destroyed(*w);
    if (w->outline) DeleteObject(w->outline);
    Unregister(target);
  }

  // Takes the record out of the registry and deletes it.
  static void Unregister(Target& target) {
    Window* w = target.window_;
    Registry& registry = TheRegistry();
    // Children can outlive their container, as after SetContainer across forms. Without this their
    // own removal would reach into a deleted record; as orphans they take the stacking branch
    // below, where Erase finds nothing.
    for (Window* child : w->children) child->parent = nullptr;
    if (w->parent)
      Erase(w->parent->children, w);
    else
      Erase(registry.stacking, w);
    registry.surfaces.erase(w->hdc);
    target.window_ = nullptr;
    // Copied out because erasing the entry deletes the record that holds the handle.
    HWND handle = w->hwnd;
    registry.windows.erase(handle);
  }

  // The form's window must exist already: Load calls this after creating it, and the PictureBox
  // constructor only when the form is loaded. The font is a copy, so later changes to the form's
  // font do not reach the box.
  static void CreatePictureBoxWindow(PictureBox& box) {
    Form& form = box.Parent();
    Window& container = *form.window_;
    Window properties;
    properties.width = 1200;
    properties.height = 1200;
    properties.border_style = 1;
    properties.font = container.font;
    CreateWindow(box, form, Window::Kind::Child, &container, properties);
  }

  // Takes the form down without raising events: its picture boxes, its
  // window, its place in the collection; its timers stop and its controls go
  // back to the design.
  static void TearDown(Form& form) {
    // last_box_ may point into added_, so it is dropped first. Clearing added_ runs the box
    // destructors, which destroy their windows while the form's window still stands.
    form.controls_.last_box_ = nullptr;
    form.controls_.added_.clear();
    for (Control* c : form.designed_)
      if (auto* box = dynamic_cast<PictureBox*>(c)) DestroyWindow(*box);
    // Must be false before ResetToDesign reports the timers, since Timer::Running reads it.
    form.loaded_ = false;
    Erase(TheRegistry().forms, &form);
    DestroyWindow(form);
    form.ResetToDesign();
  }

  // A top-level window moves to the top even when it was visible already; a child keeps its place
  // among its siblings. SetVisible(true) comes through here too, so it also raises the window.
  static void Show(Window& w) {
    if (!w.parent) {
      Registry& registry = TheRegistry();
      Erase(registry.stacking, &w);
      registry.stacking.push_back(&w);
    }
    w.visible = true;
    ActiveDriver().VisibilityChanged(w);
  }
};

}  // namespace detail

namespace shared {

// Stale handles and child windows are ignored. Pixel positions become twips, so x = 10 at 15 twips
// per pixel reaches the handler as 150.
void DeliverMouse(HWND window, MouseEvent kind, int16_t button, int16_t shift, int x, int y) {
  Window* w = WindowFromHandle(window);
  if (!w || w->kind == Window::Kind::Child) return;
  Driver& driver = ActiveDriver();
  float tx = static_cast<float>(x) * driver.TwipsPerPixelX();
  float ty = static_cast<float>(y) * driver.TwipsPerPixelY();
  Form& form = *w->form;
  // Nothing may touch the record after the handler: it can unload the form.
  switch (kind) {
    case MouseEvent::Down: form.Form_MouseDown(button, shift, tx, ty); break;
    case MouseEvent::Up: form.Form_MouseUp(button, shift, tx, ty); break;
    case MouseEvent::Move: form.Form_MouseMove(button, shift, tx, ty); break;
  }
}

// Only the record is brought up to date. Placed is not called, so the backend is not told of a
// move that it reported itself.
void WindowMovedByUser(HWND window, int x, int y) {
  Window* w = WindowFromHandle(window);
  if (!w || w->parent) return;
  Driver& driver = ActiveDriver();
  w->left = static_cast<float>(x) * driver.TwipsPerPixelX();
  w->top = static_cast<float>(y) * driver.TwipsPerPixelY();
}

// This is a request: the form's unload events run and may cancel it.
void CloseRequested(HWND window, int16_t unload_mode) {
  Window* w = WindowFromHandle(window);
  if (!w || w->kind == Window::Kind::Child) return;
  w->form->Unload(unload_mode);
}

// Gives nullptr for a handle whose window is gone, and for 0, as handles start at 0x10000.
Window* WindowFromHandle(HWND window) {
  Registry& registry = TheRegistry();
  auto it = registry.windows.find(window);
  return it == registry.windows.end() ? nullptr : it->second.get();
}

Window* WindowFromSurface(HDC surface) {
  Registry& registry = TheRegistry();
  auto it = registry.surfaces.find(surface);
  return it == registry.surfaces.end() ? nullptr : it->second;
}

// The list is a copy, so it can be walked while windows open or close, but its pointers last only
// as long as their windows.
std::vector<Window*> StackingOrder() { return TheRegistry().stacking; }

// Works on a copy because TearDown takes each form out of the registry's list. No unload events
// are raised, so no form can cancel.
void ResetWindows() {
  std::vector<Form*> loaded = TheRegistry().forms;
  for (Form* form : loaded) detail::FormsAccess::TearDown(*form);
}

}  // namespace shared

using detail::FormsAccess;

std::vector<Form*> Forms() { return TheRegistry().forms; }

// The size is converted by itself and added to the corner, so a window keeps its pixel size
// wherever it moves. At 15 twips per pixel, left 150 and width 1200 give the edges 10 and 90.
// Negative sizes count as 0.
Rect Window::PixelRect() const {
  Driver& driver = ActiveDriver();
  float tpx = driver.TwipsPerPixelX(), tpy = driver.TwipsPerPixelY();
  // The sums are made in 64 bits, so a far corner plus a size is clamped to the 32-bit range
  // instead of overflowing.
  int64_t x = IntDiv(left, tpx), y = IntDiv(top, tpy);
  int64_t w = std::max(0, IntDiv(width, tpx)), h = std::max(0, IntDiv(height, tpy));
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  };
  return {clamp(x), clamp(y), clamp(x + w), clamp(y + h)};
}

// ---------------------------------------------------------------- targets

Target::~Target() = default;

// Touch may load the form and so run Form_Load, which can unload it again; that is the case that
// throws. The reference is good only until the form unloads.
Window& Target::NativeWindow() {
  if (!window_) Touch();
  if (!window_) throw std::logic_error("the window is gone: its form unloaded while loading");
  return *window_;
}

// The accessors below go through NativeWindow as well, so even reading a position loads an
// unloaded form and raises its Form_Load.
HWND Target::hwnd() { return NativeWindow().hwnd; }
HDC Target::hdc() { return NativeWindow().hdc; }

float Target::Left() { return NativeWindow().left; }
float Target::Top() { return NativeWindow().top; }
float Target::Width() { return NativeWindow().width; }
float Target::Height() { return NativeWindow().height; }

void Target::SetLeft(float v) {
  Window& w = NativeWindow();
  w.left = v;
  Placed(w);
}

void Target::SetTop(float v) {
  Window& w = NativeWindow();
  w.top = v;
  Placed(w);
}

void Target::SetWidth(float v) {
  Window& w = NativeWindow();
  w.width = v;
  Placed(w);
}

void Target::SetHeight(float v) {
  Window& w = NativeWindow();
  w.height = v;
  Placed(w);
}

// Both coordinates are set before Placed, so the backend sees one move and no halfway position.
void Target::Move(float left, float top) {
  Window& w = NativeWindow();
  w.left = left;
  w.top = top;
  Placed(w);
}

void Target::Move(float left, float top, float width, float height) {
  Window& w = NativeWindow();
  w.left = left;
  w.top = top;
  w.width = width;
  w.height = height;
  Placed(w);
}

bool Target::Visible() { return NativeWindow().visible; }

void Target::SetVisible(bool v) {
  Window& w = NativeWindow();
  if (v) {
    FormsAccess::Show(w);
  } else {
    w.visible = false;
    ActiveDriver().VisibilityChanged(w);
  }
}

bool Target::AutoRedraw() { return NativeWindow().auto_redraw; }
void Target::SetAutoRedraw(bool v) { NativeWindow().auto_redraw = v; }
COLORREF Target::BackColor() { return NativeWindow().back_color; }

void Target::SetBackColor(COLORREF c) {
  // As on the desktop it stands in for, a new back colour clears the image.
  Window& w = NativeWindow();
  // Keeps the low 24 bits: 0x80F0F0F0 becomes 0xF0F0F0.
  w.back_color = c & 0xFFFFFFu;
  Invalidate(w, w.image.Fill(ToPixel(w.back_color)));
}

// Nothing is redrawn here: Print reads the fore colour and font at each call, so text already in
// the image keeps its look.
void Target::SetForeColor(COLORREF c) { NativeWindow().fore_color = c & 0xFFFFFFu; }
const Font& Target::GetFont() { return NativeWindow().font; }
void Target::SetFontName(std::string name) { NativeWindow().font.name = std::move(name); }
void Target::SetFontSize(float points) { NativeWindow().font.size = points; }
void Target::SetBorderStyle(int style) { NativeWindow().border_style = style; }
void Target::SetAppearance(int appearance) { NativeWindow().appearance = appearance; }
const std::string& Target::Tag() { return NativeWindow().tag; }
void Target::SetTag(std::string tag) { NativeWindow().tag = std::move(tag); }

void Target::Cls() {
  Window& w = NativeWindow();
  // What was not drawn on since the last clear in this colour stays as it is.
  const Rect changed = w.image.Fill(ToPixel(w.back_color));
  // SetBackColor fills the image too, but leaves the drawing position alone.
  w.current_x = w.current_y = 0;
  Invalidate(w, changed);
}

void Target::Line(float x1, float y1, float x2, float y2, COLORREF color) {
  Window& w = NativeWindow();
  int px1 = PixelsX(x1), py1 = PixelsY(y1), px2 = PixelsX(x2), py2 = PixelsY(y2);
  w.image.Line(px1, py1, px2, py2, ToPixel(color), ClipOf(w));
  // The position keeps the exact twips, not the rounded pixels, so a chain of lines gathers no
  // rounding error.
  w.current_x = x2;
  w.current_y = y2;
  // The ends may come in either order, and right and bottom are exclusive. A level line from pixel
  // (10, 5) to (20, 5) gives {10, 5, 21, 6}; without the + 1 its height would be 0 and nothing
  // would be repainted.
  Invalidate(w, {std::min(px1, px2), std::min(py1, py2), std::max(px1, px2) + 1,
                 std::max(py1, py2) + 1});
}

float Target::CurrentX() { return NativeWindow().current_x; }
float Target::CurrentY() { return NativeWindow().current_y; }
void Target::SetCurrentX(float v) { NativeWindow().current_x = v; }
void Target::SetCurrentY(float v) { NativeWindow().current_y = v; }

void Target::Print(std::string_view text) {
  Window& w = NativeWindow();
  Driver& driver = ActiveDriver();
  Rect changed = driver.DrawText(w, w.font, text, PixelsX(w.current_x), PixelsY(w.current_y),
                                 ToPixel(w.fore_color));
  Invalidate(w, changed);
  // Only x advances, so a second Print continues on the same line; a new line needs SetCurrentX
  // and SetCurrentY.
  w.current_x += TextWidth(text);
}

float Target::TextWidth(std::string_view text) {
  Window& w = NativeWindow();
  Driver& driver = ActiveDriver();
  // Measured in whole pixels and turned back into twips: 7 pixels at 15 twips per pixel are 105.
  return static_cast<float>(driver.TextWidthPixels(w.font, text)) * driver.TwipsPerPixelX();
}

void Target::PaintPicture(const Picture& picture, float x, float y, uint32_t rop) {
  // Checked before NativeWindow, so a refused call does not load the form.
  if (rop != SRCCOPY) throw std::invalid_argument("PaintPicture supports SRCCOPY only");
  Window& w = NativeWindow();
  int px = PixelsX(x), py = PixelsY(y);
  w.image.Copy(picture.Image(), 0, 0, picture.Width(), picture.Height(), px, py, ClipOf(w));
  Invalidate(w, {px, py, px + picture.Width(), py + picture.Height()});
}

// --------------------------------------------------------------- controls

Control::Control(Form* parent, std::string name, int index)
    : parent_(parent), name_(std::move(name)), index_(index) {
  // Only the pointer may be stored at this point, as the derived part is not built yet; Load finds
  // out the actual kinds later by dynamic_cast.
  parent_->Register(this);
}

// The form must still be alive here. Designed controls meet this as members of the derived form,
// which are destroyed before the Form base.
Control::~Control() { parent_->Unregister(this); }

PictureBox::PictureBox(Form* parent, std::string name) : Control(parent, std::move(name)) {
  // A designed box is built while its form is unloaded and gets its window in Form::Load; one
  // added at run time gets it here.
  if (parent->Loaded()) FormsAccess::CreatePictureBoxWindow(*this);
}

PictureBox::~PictureBox() { FormsAccess::DestroyWindow(*this); }

void PictureBox::Touch() {
  if (!Parent().Loaded()) Parent().Load();
}

// Left and Top keep their values and now count from the new container. The box still belongs to
// its first form, whose unloading destroys the box's window.
void PictureBox::SetContainer(Form& form) {
  Window& w = NativeWindow();
  Window& container = form.NativeWindow();
  if (w.parent == &container) return;
  // The parent is null when the earlier container's form has been unloaded.
  if (w.parent) Erase(w.parent->children, &w);
  w.parent = &container;
  container.children.push_back(&w);
  ActiveDriver().Placed(w);
}

Timer::Timer(Form* parent, std::string name, std::function<void()> on_timer, uint32_t interval,
             bool enabled)
    : Control(parent, std::move(name)),
      on_timer_(std::move(on_timer)),
      interval_(interval),
      enabled_(enabled),
      design_interval_(interval),
      design_enabled_(enabled) {}

Timer::~Timer() {
  if (backend_data) ActiveDriver().TimerDestroyed(*this);
}

// Loading comes first, so a value that Form_Load sets is replaced by this one and not the other
// way round. SetEnabled keeps the same order.
void Timer::SetInterval(uint32_t ms) {
  Parent().Load();
  interval_ = ms;
  ActiveDriver().TimerChanged(*this);
}

void Timer::SetEnabled(bool on) {
  Parent().Load();
  enabled_ = on;
  ActiveDriver().TimerChanged(*this);
}

bool Timer::Running() const { return enabled_ && interval_ > 0 && Parent().Loaded(); }

// The check matters because calling an empty std::function throws; the other handlers are guarded
// in the same way.
void Timer::Fire() {
  if (on_timer_) on_timer_();
}

// Sets the values without telling the backend; Form::ResetToDesign reports the timers afterwards.
void Timer::RestoreDesign() {
  interval_ = design_interval_;
  enabled_ = design_enabled_;
}

SysInfo::SysInfo(Form* parent, std::string name, std::function<void()> on_display_changed)
    : Control(parent, std::move(name)), on_display_changed_(std::move(on_display_changed)) {}

void SysInfo::DisplayChanged() {
  if (on_display_changed_) on_display_changed_();
}

// The order of the members matters: caption_ is declared first and copies the text before
// design_caption_ moves it away. Swapping the declarations would leave caption_ built from a
// moved-from string.
MenuItem::MenuItem(Form* parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), caption_(caption), design_caption_(std::move(caption)) {}

MenuItem::MenuItem(MenuItem* parent, std::string name, std::string caption,
                   std::function<void()> on_click)
    : Control(&parent->Parent(), std::move(name)),
      caption_(caption),
      design_caption_(std::move(caption)),
      on_click_(std::move(on_click)) {
  // A sub-item is listed twice, here for the popup and in the form's designed controls, so the
  // parent menu must be constructed before it.
  parent->items_.push_back(this);
}

MenuItem::~MenuItem() {
  // Sub-items are declared after their menu and so go before it; a menu
  // that goes first leaves its items without a parent list to update.
  for (Control* c : Parent().DesignedControls())
    if (auto* menu = dynamic_cast<MenuItem*>(c)) Erase(menu->items_, this);
}

void MenuItem::SetCaption(std::string caption) {
  Parent().Load();
  caption_ = std::move(caption);
}

void MenuItem::Click() {
  if (on_click_) on_click_();
}

void MenuItem::RestoreDesign() { caption_ = design_caption_; }

Label::Label(Form* parent, std::string name, std::string caption, Geometry g, int index)
    : Control(parent, std::move(name), index),
      caption_(std::move(caption)),
      place_(g),
      has_font_(false) {}

Label::Label(Form* parent, std::string name, std::string caption, Geometry g, Font font,
             int index)
    : Control(parent, std::move(name), index),
      caption_(std::move(caption)),
      place_(g),
      font_(std::move(font)),
      has_font_(true) {}

CommandButton::CommandButton(Form* parent, std::string name, std::string caption, Geometry g,
                             std::function<void()> on_click, bool is_default, bool is_cancel)
    : Control(parent, std::move(name)),
      caption_(std::move(caption)),
      place_(g),
      on_click_(std::move(on_click)),
      is_default_(is_default),
      is_cancel_(is_cancel) {}

void CommandButton::Click() {
  if (on_click_) on_click_();
}

LineControl::LineControl(Form* parent, std::string name, int index, float x1, float y1, float x2,
                         float y2, int64_t color, int width_pixels)
    : Control(parent, std::move(name), index),
      x1_(x1),
      y1_(y1),
      x2_(x2),
      y2_(y2),
      color_(color),
      width_(width_pixels) {}

// The picture is kept as a plain pointer and not owned, so it must outlive the control.
Image::Image(Form* parent, std::string name, Geometry g, const Picture* picture, int index)
    : Control(parent, std::move(name), index), place_(g), picture_(picture) {}

// ------------------------------------------------------------------ forms

Form::Form(FormDesign design) : design_(std::move(design)) {}

// Uses TearDown and not Unload, because the derived form's event handlers can no longer be reached
// from the base destructor.
Form::~Form() {
  // The designed controls are gone already (members of the derived form);
  // what is left is the window and the picture boxes added to it.
  if (loaded_ && !ProgramExiting()) FormsAccess::TearDown(*this);
}

const std::string& Form::Caption() { return NativeWindow().caption; }

void Form::SetCaption(std::string caption) {
  Window& w = NativeWindow();
  w.caption = std::move(caption);
  ActiveDriver().CaptionChanged(w);
}

// The order is window, loaded flag, controls, then Form_Load, so the handler finds everything in
// place.
void Form::Load() {
  if (loaded_) return;
  Driver& driver = ActiveDriver();
  Window properties;
  properties.left = design_.left;
  properties.top = design_.top;
  properties.width = design_.width;
  properties.height = design_.height;
  properties.auto_redraw = design_.auto_redraw;
  properties.back_color = design_.back_color;
  properties.fore_color = design_.fore_color;
  properties.font = design_.font;
  properties.border_style = design_.border_style;
  properties.caption = design_.caption;
  // Any border style other than 0 makes a dialog window.
  Window::Kind kind = design_.border_style == 0 ? Window::Kind::Borderless : Window::Kind::Dialog;
  // Other start positions pass the design's left and top on unchanged.
  if (design_.start_up_position == 2) {
    // Centred on the screen, frame included.
    properties.kind = kind;
    float tpx = driver.TwipsPerPixelX(), tpy = driver.TwipsPerPixelY();
    Rect frame = driver.FrameExtents(properties);
    int outer_width = std::max(0, IntDiv(design_.width, tpx)) + frame.left + frame.right;
    int outer_height = std::max(0, IntDiv(design_.height, tpy)) + frame.top + frame.bottom;
    // Centres the outer frame, then steps inside it, as left and top place the inner area. On a
    // 1920 pixel screen, 320 pixels of width with 3 of frame on each side make 326; (1920 - 326) /
    // 2 + 3 = 800.
    int x = (driver.ScreenWidthPixels() - outer_width) / 2 + frame.left;
    int y = (driver.ScreenHeightPixels() - outer_height) / 2 + frame.top;
    properties.left = static_cast<float>(x) * tpx;
    properties.top = static_cast<float>(y) * tpy;
  }
  FormsAccess::CreateWindow(*this, *this, kind, nullptr, properties);
  // Set after CreateWindow, so a window that the backend refuses leaves the form unloaded and a
  // later use tries again. Set before the controls and Form_Load, since timers run only on a
  // loaded form and a use of the form inside the handler would otherwise load it twice.
  loaded_ = true;
  TheRegistry().forms.push_back(this);
  for (Control* c : designed_) {
    if (auto* box = dynamic_cast<PictureBox*>(c)) FormsAccess::CreatePictureBoxWindow(*box);
    if (auto* timer = dynamic_cast<Timer*>(c)) driver.TimerChanged(*timer);
  }
  // Nothing follows the handler, which may already have unloaded the form.
  Form_Load();
}

void Form::Unload(int16_t unload_mode) {
  if (!loaded_ || unloading_) return;
  // Cleared on every way out, a cancel or an exception included, so a later Unload can try again.
  FlagScope unloading(unloading_);
  int16_t cancel = 0;
  Form_QueryUnload(cancel, unload_mode);
  if (cancel != 0) return;
  // Reached only when Form_QueryUnload left cancel at 0, so this handler starts from 0 and has its
  // own chance to keep the form.
  Form_Unload(cancel);
  if (cancel != 0) return;
  FormsAccess::TearDown(*this);
}

// The window's own properties need no reset: they went with the record, and the next Load copies
// them from design_ again.
void Form::ResetToDesign() {
  for (Control* c : designed_) c->RestoreDesign();
  // The timers stop now that the form is no longer loaded.
  for (Control* c : designed_)
    if (auto* timer = dynamic_cast<Timer*>(c)) ActiveDriver().TimerChanged(*timer);
}

void Form::Show(int modal) {
  Window& w = NativeWindow();
  FormsAccess::Show(w);
  // RunModal may return with the form unloaded, so `w` must not be used after it.
  if (modal == vbModal) ActiveDriver().RunModal(*this);
}

// The form stays loaded and keeps its window and properties. Hiding an unloaded form loads it
// first.
void Form::Hide() {
  Window& w = NativeWindow();
  w.visible = false;
  ActiveDriver().VisibilityChanged(w);
}

void Form::PopupMenu(MenuItem& menu) {
  Window& owner = NativeWindow();
  // The menu may belong to another form, which is loaded so that its Form_Load can prepare the
  // items before they are shown.
  menu.Parent().Load();
  MenuItem* chosen = ActiveDriver().PopupMenu(menu, owner);
  // The handler runs once the backend's menu call is over, and the owner is not used afterwards,
  // so it may unload the form.
  if (chosen) chosen->Click();
}

Form::ControlCollection& Form::Controls() {
  Load();
  return controls_;
}

PictureBox& Form::ControlCollection::AddPictureBox(const std::string& name) {
  // Loading comes before the name check because Form_Load may itself add a box of that name.
  form_->Load();
  if (Find(name))
    throw std::invalid_argument("the form " + form_->Name() + " already has a control named " +
                                name);
  // Keeps the new box out of designed_: it is owned by added_ and goes at unload, while designed
  // controls live as long as the form.
  FlagScope adding(form_->adding_at_run_time_);
  added_.push_back(std::make_unique<PictureBox>(form_, name));
  return *added_.back();
}

Control* Form::ControlCollection::Find(const std::string& name) {
  for (Control* c : form_->designed_)
    if (SameName(c->Name(), name)) return c;
  for (const auto& box : added_)
    if (SameName(box->Name(), name)) return box.get();
  return nullptr;
}

// The remembered box is tried before the search. Failed searches are not remembered, and a control
// of that name that is no picture box gives nullptr. TearDown must reset the pointer, since it
// deletes the added boxes.
PictureBox* Form::ControlCollection::FindPictureBox(const std::string& name) {
  if (last_box_ && SameName(last_box_->Name(), name)) return last_box_;
  auto* box = dynamic_cast<PictureBox*>(Find(name));
  if (box) last_box_ = box;
  return box;
}

// The pointers are not owned and hold until the form unloads.
std::vector<PictureBox*> Form::AddedPictureBoxes() {
  std::vector<PictureBox*> boxes;
  for (const auto& box : controls_.added_) boxes.push_back(box.get());
  return boxes;
}

void Form::Register(Control* c) {
  if (!adding_at_run_time_) designed_.push_back(c);
}

// Also runs for boxes added at run time, which are not in the list; Erase then changes nothing.
void Form::Unregister(Control* c) { Erase(designed_, c); }

}  // namespace platform
