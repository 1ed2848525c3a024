// A test form that logs its events and lets a test hook each of them, and
// designs placed in whole pixels of the default 15-twips screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/numeric.h"

namespace platform_test {

inline platform::FormDesign PixelDesign(std::string name, int left, int top, int width,
                                        int height, platform::COLORREF back = 0xF0F0F0) {
  platform::FormDesign d;
  d.name = std::move(name);
  d.caption = d.name;
  d.left = left * 15.0f;
  d.top = top * 15.0f;
  d.width = width * 15.0f;
  d.height = height * 15.0f;
  d.back_color = back;
  return d;
}

class Probe : public platform::Form {
 public:
  explicit Probe(platform::FormDesign design) : Form(std::move(design)) {}

  // Every event as text: "Load", "QueryUnload 1", "Unload", "Down 1 150 300"
  // (button, then x and y in twips), "Up ...", "Move ...".
  std::vector<std::string> log;
  std::function<void()> on_load;
  std::function<void(int16_t& cancel, int16_t mode)> on_query_unload;
  std::function<void(int16_t& cancel)> on_unload;
  std::function<void(int16_t button)> on_down, on_up, on_move;

  void Form_Load() override {
    log.push_back("Load");
    if (on_load) on_load();
  }
  void Form_QueryUnload(int16_t& cancel, int16_t mode) override {
    log.push_back("QueryUnload " + platform::NumText(mode));
    if (on_query_unload) on_query_unload(cancel, mode);
  }
  void Form_Unload(int16_t& cancel) override {
    log.push_back("Unload");
    if (on_unload) on_unload(cancel);
  }
  void Form_MouseDown(int16_t button, int16_t, float x, float y) override {
    log.push_back(Mouse("Down", button, x, y));
    if (on_down) on_down(button);
  }
  void Form_MouseUp(int16_t button, int16_t, float x, float y) override {
    log.push_back(Mouse("Up", button, x, y));
    if (on_up) on_up(button);
  }
  void Form_MouseMove(int16_t button, int16_t, float x, float y) override {
    log.push_back(Mouse("Move", button, x, y));
    if (on_move) on_move(button);
  }

 private:
  static std::string Mouse(const char* what, int16_t button, float x, float y) {
    return std::string(what) + " " + platform::NumText(button) + " " +
           platform::NumText(platform::Round(x)) + " " + platform::NumText(platform::Round(y));
  }
};

}  // namespace platform_test
