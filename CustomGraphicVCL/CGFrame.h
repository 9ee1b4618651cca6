#pragma once
// The designed screen container. A screen is a class derived from TCGFrame that declares its
// controls in C++:
//
//   class TMyScreen : public TCGFrame {
//   public:
//     using inherited = TCGFrame;         // the class whose layout runs first
//     using TCGFrame::TCGFrame;
//     void DesignLayout();                // public; this class's own controls
//   private:
//     void OkClick(TObject* Sender);
//     TCGButton* FOk = nullptr;
//   };
//
//   void TMyScreen::DesignLayout() {
//     FOk = Design<TCGButton>("ButtonOk", this);
//     FOk->SetBounds(10, 10, 120, 30);
//     FOk->SetFontGenerator(DesignReference<TCGFontGenerator>("fMain.FontNormal"));
//     FOk->OnClick = Handler(&TMyScreen::OkClick);
//   }
//
// CreateFrame<TMyScreen>(owner) constructs the whole object first, then runs the layouts of
// every class from the one above TCGFrame down to TMyScreen, with alignment suspended, so a
// derived layout finds its base's controls and every override is already in place. A class
// in that chain without its own DesignLayout raises EResNotFound "Resource %s not found".

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "CustomGraphicVCL/CGControls.h"
#include "core/SysUtils.h"

TV_DECLARE_EXCEPTION(EResNotFound, Exception);

class TCGFrame : public TCGWinControl {
public:
  explicit TCGFrame(TComponent* AOwner) : TCGWinControl(AOwner) {}

  // The frame's scene: set directly (a frame without a parent then goes onto the scene) or
  // taken from the container it is placed on.
  TCGScene* GetScene() const override { return FScene.Get(); }
  void SetScene(TCGScene* Value);
  // Called at the first drawing after the frame was placed on a scene whose rendering
  // context exists (every such move arms it again).
  TNotifyEvent OnCreateContext;

  void SceneChanged(TWinControl* AParent) override;
  void Render(TCGContextBase* Context) override;

protected:
  // A component of the layout, owned by the frame, named AName (unique among the frame's
  // components) and, for a control, placed on AParent.
  template <class T>
  T* Design(const std::string& AName, TWinControl* AParent = nullptr) {
    CheckDesignName(AName);
    auto* component = new T(this);
    component->SetName(AName);
    if constexpr (std::is_base_of_v<TControl, T>)
      if (AParent) component->SetParent(AParent);
    return component;
  }
  // A component the layout refers to: "Name" (the frame's own, else a global component) or
  // "Global.Name" (a component of a global component, such as the main window's fonts and
  // templates). Raises EInvalidOperation when there is none of that class.
  template <class T>
  T* DesignReference(const std::string& APath) const {
    auto* result = dynamic_cast<T*>(ResolveDesignReference(APath));
    if (!result) ThrowReferenceNotFound(APath);
    return result;
  }
  // A handler bound to a method of this frame (OnClick = Handler(&TMyScreen::OkClick)).
  template <class C, class R, class... A>
  std::function<R(A...)> Handler(R (C::*AMethod)(A...)) {
    C* self = dynamic_cast<C*>(this);
    TV_ASSERT(self, "A handler of another class");
    return [self, AMethod](A... AArgs) -> R { return (self->*AMethod)(std::forward<A>(AArgs)...); };
  }

private:
  void CheckDesignName(const std::string& AName) const;
  TComponent* ResolveDesignReference(const std::string& APath) const;
  [[noreturn]] static void ThrowReferenceNotFound(const std::string& APath);

  TComponentRef<TCGScene> FScene;
  bool FNeedInitContext = false;
  bool FChangingScene = false;  // SceneChanged stores the scene; the parent is changing already
};

// Raises EResNotFound "Resource <class> not found".
[[noreturn]] void ThrowLayoutNotFound(const std::type_info& AClass);

template <class T>
concept HasOwnDesignLayout =
    requires { &T::DesignLayout; } && std::is_same_v<decltype(&T::DesignLayout), void (T::*)()>;

// Runs the layouts of T's classes, the one right above TCGFrame first.
template <class T>
void RunDesignLayouts(T& AFrame) {
  if constexpr (!std::is_same_v<T, TCGFrame>) {
    static_assert(requires { typename T::inherited; }, "a designed frame names its base class as inherited");
    using TBase = typename T::inherited;
    static_assert(std::is_base_of_v<TCGFrame, TBase> && std::is_base_of_v<TBase, T>,
                  "inherited must be the frame's base class");
    RunDesignLayouts<TBase>(AFrame);
    if constexpr (HasOwnDesignLayout<T>) AFrame.T::DesignLayout();
    else ThrowLayoutNotFound(typeid(T));
  }
}

// Constructs a frame of class T, then builds its designed layouts, base class first.
template <class T, class... A>
T* CreateFrame(TComponent* AOwner, A&&... AArgs) {
  static_assert(std::is_base_of_v<TCGFrame, T>);
  std::unique_ptr<T> frame(new T(AOwner, std::forward<A>(AArgs)...));
  {
    TAlignSuspension suspended(*frame);
    RunDesignLayouts<T>(*frame);
  }
  return frame.release();
}
