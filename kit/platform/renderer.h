#pragma once
// Shows the local screen to the sysop.

namespace vantrel {

class LocalScreen;

class Renderer {
 public:
  virtual ~Renderer() = default;
  // Brings the sysop's view up to date with the screen (only what changed).
  virtual void Present(const LocalScreen& screen) = 0;
  // Sounds the local bell.
  virtual void Beep() = 0;
  // Hands the terminal back (for the sysop's shell) and takes it again.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
};

// A renderer for a door without a sysop terminal: the screen lives in memory.
class NullRenderer : public Renderer {
 public:
  void Present(const LocalScreen&) override {}
  void Beep() override {}
  void Suspend() override {}
  void Resume() override {}
};

}  // namespace vantrel
