#pragma once
// The program's screens with the main menu shown and the fonts ready, and screens of the
// tests' own that log when the dialog stack opens and closes them.

#include <string>
#include <vector>

#include "UnitsWindow/ScreenFrame.h"
#include "tests/support/screens/ScreensTestSupport.h"

// A 300 by 200 screen that writes "open NAME" and "close NAME" into Log.
class TLoggedScreen : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  void DesignLayout() { SetBounds(0, 0, 300, 200); }

  std::vector<std::string>* Log = nullptr;

protected:
  void OnOpening() override {
    if (Log) Log->push_back("open " + Name());
  }
  void OnClosing() override {
    if (Log) Log->push_back("close " + Name());
  }
};

class TMenuTest : public TScreensTest {
protected:
  explicit TMenuTest(const std::string& AUserSettings = {});

  // A logged screen of the main scene, owned by the test.
  TLoggedScreen* Screen(const std::string& AName);
  // The names of the scene's last children, the top last.
  std::vector<std::string> Top(std::size_t ACount) const;

  std::vector<std::string> Log;

private:
  std::unique_ptr<TComponent> FOwner = std::make_unique<TComponent>(nullptr);
};
