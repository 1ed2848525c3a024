// Forms and controls: the windows the game and the shaped-window library work
// with. A form is declared once with its design (a class derived from Form
// whose constructor passes a FormDesign and whose members are its designed
// controls); it is loaded by its first use, shown, and unloaded explicitly.
// Unloading destroys its window and the controls added at run time and puts
// its properties back to the design.
//
// Geometry is in twips and kept exactly as set (single precision); a window
// stands on the screen at the whole pixel IntDiv(twips, twips per pixel), the
// same conversion that turns a twips offset into pixels for a region. So a
// shape's region made at a form's Left and Top covers exactly the pixels the
// form shows. A user's drag moves a form to whole pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture.h"
#include "platform/regions.h"

namespace platform {

using HWND = uint32_t;
using HDC = uint32_t;

struct Window;  // the window record the backends keep (driver.h)
class Form;
namespace detail {
struct FormsAccess;  // the window registry of forms.cpp
}

// Mouse buttons as the events report them; MouseMove reports a mask of the
// buttons held.
inline constexpr int16_t vbLeftButton = 1;
inline constexpr int16_t vbRightButton = 2;
inline constexpr int16_t vbMiddleButton = 4;

// Causes of an unload, as QueryUnload is told them.
inline constexpr int16_t vbFormControlMenu = 0;  // the close box
inline constexpr int16_t vbFormCode = 1;         // Unload called by the program
inline constexpr int16_t vbAppWindows = 2;       // the session is ending
inline constexpr int16_t vbAppTaskManager = 3;   // another program asked

inline constexpr int vbModal = 1;

#ifndef SRCCOPY
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
#endif

struct Font {
  std::string name = "ＭＳ Ｐゴシック";
  float size = 9.0f;  // points
  bool bold = false;
  int charset = 128;  // Japanese
};

// ---------------------------------------------------------------- controls

class Control {
 public:
  // A designed control registers itself with its form; `index` is its place
  // in a control array (-1 when it is not an element of one).
  Control(Form* parent, std::string name, int index = -1);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  int Index() const { return index_; }
  Form& Parent() const { return *parent_; }

 protected:
  // Puts the control's run-time state back to its design when its form
  // unloads.
  virtual void RestoreDesign() {}

 private:
  friend class Form;
  Form* parent_;
  std::string name_;
  int index_;
};

// A form or a picture box: a window with twips geometry and, when AutoRedraw
// is on, a persistent image that every drawing call goes into. (Here drawing
// goes into the image whether AutoRedraw is on or not, and the window always
// shows its image.)
class Target {
 public:
  virtual ~Target();

  HWND hwnd();  // the window's handle
  HDC hdc();    // the handle of its drawing surface (the persistent image)

  float Left();
  float Top();
  float Width();
  float Height();
  void SetLeft(float v);
  void SetTop(float v);
  void SetWidth(float v);
  void SetHeight(float v);
  void Move(float left, float top);
  void Move(float left, float top, float width, float height);

  bool Visible();
  void SetVisible(bool v);

  bool AutoRedraw();
  void SetAutoRedraw(bool v);
  COLORREF BackColor();
  void SetBackColor(COLORREF c);  // also clears the image to the new colour
  void SetForeColor(COLORREF c);
  const Font& GetFont();
  void SetFontName(std::string name);
  void SetFontSize(float points);
  void SetBorderStyle(int style);
  void SetAppearance(int appearance);

  const std::string& Tag();
  void SetTag(std::string tag);

  // Drawing on the surface, positions in twips.
  void Cls();  // image filled with the back colour; CurrentX and CurrentY 0
  // One pixel wide, the end point left out; CurrentX, CurrentY become (x2, y2).
  void Line(float x1, float y1, float x2, float y2, COLORREF color);
  float CurrentX();
  float CurrentY();
  void SetCurrentX(float v);
  void SetCurrentY(float v);
  void Print(std::string_view text);  // at CurrentX, CurrentY, in its font and fore colour
  float TextWidth(std::string_view text);
  // The picture at its own size with its top-left corner at (x, y), within
  // the surface's clip region.
  void PaintPicture(const Picture& picture, float x, float y, uint32_t rop = SRCCOPY);

  // The backend's record of the window; created when first needed.
  Window& NativeWindow();
  // The record, or nullptr while there is none; never loads anything.
  Window* ExistingWindow() const { return window_; }

 protected:
  Target() = default;
  // Forms load themselves on first use; picture boxes exist while their form
  // is loaded.
  virtual void Touch() {}
  // The record, or nullptr while there is none.
  Window* window_ = nullptr;
  friend struct Window;
  friend class Form;
  friend struct detail::FormsAccess;
};

// A picture box added to a form at run time (Controls().Add). A new one lies
// at (0, 0) of its form, 1200 x 1200 twips, hidden, with border style 1,
// appearance 1, AutoRedraw off, the button-face back colour and its form's
// font. It is a child window of its container: it shows inside the
// container's client area (cut by the container's outline and its own), at
// its own Left and Top; the part outside the container is never seen.
// Its border style and appearance are kept but not drawn.
class PictureBox : public Control, public Target {
 public:
  PictureBox(Form* parent, std::string name);
  ~PictureBox() override;
  void SetContainer(Form& form);

 protected:
  void Touch() override;
};

class Timer : public Control {
 public:
  Timer(Form* parent, std::string name, std::function<void()> on_timer, uint32_t interval = 0,
        bool enabled = true);
  ~Timer() override;
  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t ms);  // 0 stops the timer like Enabled = False
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);  // every change restarts the countdown
  // Ticking: enabled, a non-zero interval and its form loaded. Setting the
  // interval or the enabled state loads the form, like any use of it.
  bool Running() const;

  // Runs the handler; the backends call it when the interval has passed.
  void Fire();
  // The backend keeps its own timer state here.
  void* backend_data = nullptr;

 protected:
  void RestoreDesign() override;

 private:
  std::function<void()> on_timer_;
  uint32_t interval_;
  bool enabled_;
  uint32_t design_interval_;
  bool design_enabled_;
};

// The system's notices, as a control on a form: DisplayChanged runs when the
// program's screen changed (the primary monitor's place, size or work area:
// a new resolution, a monitor plugged in or out, another primary, a panel
// added, moved or resized), once the screen calls give the new values. Only
// the controls of loaded forms hear it.
class SysInfo : public Control {
 public:
  SysInfo(Form* parent, std::string name, std::function<void()> on_display_changed);
  void DisplayChanged();  // runs the handler

 private:
  std::function<void()> on_display_changed_;
};

// A menu item; a caption of "-" makes it a separator line. A form's top-level
// items (parent a form) are never shown themselves: their children are what
// PopupMenu shows.
class MenuItem : public Control {
 public:
  MenuItem(Form* parent, std::string name, std::string caption);
  MenuItem(MenuItem* parent, std::string name, std::string caption,
           std::function<void()> on_click = {});
  ~MenuItem() override;
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);  // loads the menu's form
  const std::vector<MenuItem*>& Items() const { return items_; }
  bool IsSeparator() const { return caption_ == "-"; }
  void Click();  // runs the handler, if any

 protected:
  void RestoreDesign() override;

 private:
  std::string caption_;
  std::string design_caption_;
  std::function<void()> on_click_;
  std::vector<MenuItem*> items_;
};

// Designed controls of a dialog. Their geometry is in twips inside the
// form's inner area; the backends draw them.
struct Geometry {
  float left = 0, top = 0, width = 0, height = 0;
};

class Label : public Control {
 public:
  Label(Form* parent, std::string name, std::string caption, Geometry g, int index = -1);
  Label(Form* parent, std::string name, std::string caption, Geometry g, Font font, int index = -1);
  const std::string& Caption() const { return caption_; }
  const Geometry& Place() const { return place_; }
  // The label's own font, or nullptr when it uses the form's.
  const Font* OwnFont() const { return has_font_ ? &font_ : nullptr; }

 private:
  std::string caption_;
  Geometry place_;
  Font font_;
  bool has_font_;
};

class CommandButton : public Control {
 public:
  CommandButton(Form* parent, std::string name, std::string caption, Geometry g,
                std::function<void()> on_click, bool is_default = false, bool is_cancel = false);
  const std::string& Caption() const { return caption_; }
  const Geometry& Place() const { return place_; }
  bool IsDefault() const { return is_default_; }  // Enter presses it
  bool IsCancel() const { return is_cancel_; }    // Esc presses it
  void Click();

 private:
  std::string caption_;
  Geometry place_;
  std::function<void()> on_click_;
  bool is_default_, is_cancel_;
};

// A line control: a line from (x1, y1) to (x2, y2) twips in the inner area.
// Colour -1 stands for the system's window-text colour.
class LineControl : public Control {
 public:
  LineControl(Form* parent, std::string name, int index, float x1, float y1, float x2, float y2,
              int64_t color, int width_pixels);
  float X1() const { return x1_; }
  float Y1() const { return y1_; }
  float X2() const { return x2_; }
  float Y2() const { return y2_; }
  int64_t Color() const { return color_; }
  int WidthPixels() const { return width_; }

 private:
  float x1_, y1_, x2_, y2_;
  int64_t color_;
  int width_;
};

class Image : public Control {
 public:
  Image(Form* parent, std::string name, Geometry g, const Picture* picture = nullptr,
        int index = -1);
  const Geometry& Place() const { return place_; }
  const Picture* GetPicture() const { return picture_; }

 private:
  Geometry place_;
  const Picture* picture_;
};

// ------------------------------------------------------------------- forms

struct FormDesign {
  std::string name;
  std::string caption;
  // Twips; for a form with a frame these are the inner area's size.
  float left = 0, top = 0, width = 4800, height = 3600;
  int border_style = 0;  // 0 none; 3 a fixed dialog frame with caption and close box
  bool show_in_taskbar = false;
  bool auto_redraw = false;
  COLORREF back_color = 0xF0F0F0;  // the button face grey
  COLORREF fore_color = 0;
  int start_up_position = 0;  // 0 manual, 2 centred on the screen, 3 the window system's choice
  bool control_box = true;    // the close box (for a form with a frame)
  const Picture* icon = nullptr;
  Font font;
};

class Form : public Target {
 public:
  explicit Form(FormDesign design);
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& Name() const { return design_.name; }
  const FormDesign& Design() const { return design_; }
  const std::string& Caption();
  void SetCaption(std::string caption);

  // Loading: creates the window (hidden) and its designed controls, then
  // raises Form_Load. Loading a loaded form does nothing.
  void Load();
  bool Loaded() const { return loaded_; }
  // Raises Form_QueryUnload and Form_Unload; unless one of them cancels,
  // destroys the window and every control added at run time and puts the
  // properties back to the design. Unloading an unloaded form does nothing,
  // and so does unloading a form from inside its own unload events.
  void Unload(int16_t unload_mode = vbFormCode);

  // Show puts the window on top of the others. Show(vbModal) returns only
  // when the form has been hidden or unloaded; meanwhile the program's other
  // windows take no input. A form designed with start_up_position 2 is
  // loaded centred on the screen, frame included.
  void Show(int modal = 0);
  void Hide();

  // Pops up the items of `menu` (a top-level item of any form) with its
  // top-left corner at the pointer. The chosen item's handler runs before
  // this returns; dismissing the menu runs nothing.
  void PopupMenu(MenuItem& menu);

  // Controls added at run time, found again by name.
  class ControlCollection {
   public:
    // Adds a picture box; throws std::invalid_argument when the form already
    // carries a control of that name.
    PictureBox& AddPictureBox(const std::string& name);
    // The control of that name (designed or added), or nullptr.
    Control* Find(const std::string& name);
    PictureBox* FindPictureBox(const std::string& name);

   private:
    friend class Form;
    friend struct detail::FormsAccess;
    explicit ControlCollection(Form* form) : form_(form) {}
    Form* form_;
    std::vector<std::unique_ptr<PictureBox>> added_;
    // The picture box found last: the canvas asks for its work picture at
    // every shape it adds. Names are unique in a form, so it is the one
    // while it lives.
    PictureBox* last_box_ = nullptr;
  };
  ControlCollection& Controls();

  // Designed controls in the order they were declared (back to front).
  const std::vector<Control*>& DesignedControls() const { return designed_; }
  // Picture boxes added at run time, in the order added.
  std::vector<PictureBox*> AddedPictureBoxes();

  // Events; a derived form overrides the ones it handles. Positions are
  // twips from the form's top-left corner.
  virtual void Form_Load() {}
  virtual void Form_MouseDown(int16_t button, int16_t shift, float x, float y) {}
  virtual void Form_MouseUp(int16_t button, int16_t shift, float x, float y) {}
  virtual void Form_MouseMove(int16_t button, int16_t shift, float x, float y) {}
  virtual void Form_QueryUnload(int16_t& cancel, int16_t unload_mode) {}
  virtual void Form_Unload(int16_t& cancel) {}

 protected:
  void Touch() override { Load(); }

 private:
  friend class Control;
  friend struct detail::FormsAccess;
  void Register(Control* c);
  void Unregister(Control* c);
  void ResetToDesign();

  FormDesign design_;
  bool loaded_ = false;
  bool unloading_ = false;          // inside Unload's events
  bool adding_at_run_time_ = false;  // a control being added is not designed
  std::vector<Control*> designed_;
  ControlCollection controls_{this};
};

}  // namespace platform
