// One pass of drawScreen on the recording device, and what the screen tests
// ask of what it drew and of the buttons it gave back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/painter.h"
#include "ui/recording_device.h"
#include "ui/screen.h"

namespace tv::test {

struct ScreenPass {
  explicit ScreenPass(const UIData& data, const ScreenView& view = {}) {
    Painter painter(dev, view.scale);
    buttons = drawScreen(painter, data, view);
  }

  // The first text drawn as s; nullptr when none was.
  const DrawOp* text(std::string_view s) const {
    for (const DrawOp& op : dev.ops) {
      if (op.kind == DrawOp::Kind::Text && op.text == s) return &op;
    }
    return nullptr;
  }
  bool shows(std::string_view s) const { return text(s) != nullptr; }
  std::vector<const DrawOp*> all(DrawOp::Kind kind) const {
    std::vector<const DrawOp*> out;
    for (const DrawOp& op : dev.ops) {
      if (op.kind == kind) out.push_back(&op);
    }
    return out;
  }
  const button* find(const std::string& id) const {
    for (const button& b : buttons) {
      if (b.id == id) return &b;
    }
    return nullptr;
  }
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const button& b : buttons) out.push_back(b.id);
    return out;
  }

  RecordingDevice dev;
  std::vector<button> buttons;
};

}  // namespace tv::test
