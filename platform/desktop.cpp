#include "platform/desktop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/module.h"

namespace crvn::platform {

namespace {

// The Xlib calls used, looked up when first needed (the shell is not linked
// with Xlib: most runs never ask for a window).
struct Xlib {
  decltype(&XOpenDisplay) openDisplay = nullptr;
  decltype(&XCloseDisplay) closeDisplay = nullptr;
  decltype(&XDefaultRootWindow) defaultRootWindow = nullptr;
  decltype(&XDefaultScreen) defaultScreen = nullptr;
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XGetWindowProperty) getWindowProperty = nullptr;
  decltype(&XQueryTree) queryTree = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XSetErrorHandler) setErrorHandler = nullptr;
  decltype(&XSendEvent) sendEvent = nullptr;
  decltype(&XIconifyWindow) iconifyWindow = nullptr;
  decltype(&XMapRaised) mapRaised = nullptr;
  decltype(&XSetInputFocus) setInputFocus = nullptr;
  decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XkbQueryExtension) xkbQueryExtension = nullptr;
  decltype(&XkbGetState) xkbGetState = nullptr;
  decltype(&XkbLockModifiers) xkbLockModifiers = nullptr;
  decltype(&XkbKeysymToModifiers) xkbKeysymToModifiers = nullptr;
  decltype(&XkbGetNamedIndicator) xkbGetNamedIndicator = nullptr;
  decltype(&XkbSetNamedIndicator) xkbSetNamedIndicator = nullptr;
};

const Xlib* LoadXlib() {
  static const Xlib* loaded = []() -> const Xlib* {
    static Xlib x;
    void* module = LoadModule("libX11.so.6");
    if (!module) return nullptr;
    const bool complete = ResolveSymbol(module, "XOpenDisplay", x.openDisplay) &&
                          ResolveSymbol(module, "XCloseDisplay", x.closeDisplay) &&
                          ResolveSymbol(module, "XDefaultRootWindow", x.defaultRootWindow) &&
                          ResolveSymbol(module, "XDefaultScreen", x.defaultScreen) &&
                          ResolveSymbol(module, "XInternAtom", x.internAtom) &&
                          ResolveSymbol(module, "XGetWindowProperty", x.getWindowProperty) &&
                          ResolveSymbol(module, "XQueryTree", x.queryTree) &&
                          ResolveSymbol(module, "XFree", x.free) &&
                          ResolveSymbol(module, "XSetErrorHandler", x.setErrorHandler) &&
                          ResolveSymbol(module, "XSendEvent", x.sendEvent) &&
                          ResolveSymbol(module, "XIconifyWindow", x.iconifyWindow) &&
                          ResolveSymbol(module, "XMapRaised", x.mapRaised) &&
                          ResolveSymbol(module, "XSetInputFocus", x.setInputFocus) &&
                          ResolveSymbol(module, "XGetWindowAttributes", x.getWindowAttributes) &&
                          ResolveSymbol(module, "XSync", x.sync) &&
                          ResolveSymbol(module, "XkbQueryExtension", x.xkbQueryExtension) &&
                          ResolveSymbol(module, "XkbGetState", x.xkbGetState) &&
                          ResolveSymbol(module, "XkbLockModifiers", x.xkbLockModifiers) &&
                          ResolveSymbol(module, "XkbKeysymToModifiers", x.xkbKeysymToModifiers) &&
                          ResolveSymbol(module, "XkbGetNamedIndicator", x.xkbGetNamedIndicator) &&
                          ResolveSymbol(module, "XkbSetNamedIndicator", x.xkbSetNamedIndicator);
    return complete ? &x : nullptr;
  }();
  return loaded;
}

// A window can go away while the list is read or a request is made; its
// errors are no reason to end the shell (Xlib's own handler would). The
// last one is kept for the request that caused it.
int gLastXError = 0;
int KeepError(Display*, XErrorEvent* event) {
  gLastXError = event->error_code;
  return 0;
}

// Why no X display could be opened.
DesktopResult Unreachable() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland && *wayland ? DesktopResult::kWaylandOnly : DesktopResult::kNoDisplay;
}

// An open display for the length of one question or request.
class XSession {
 public:
  explicit XSession(const Xlib& x) : x_(x), display_(x.openDisplay(nullptr)) {
    if (!display_) return;
    previousHandler_ = x_.setErrorHandler(KeepError);
    root_ = x_.defaultRootWindow(display_);
  }
  ~XSession() {
    if (!display_) return;
    x_.closeDisplay(display_);
    x_.setErrorHandler(previousHandler_);
  }
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool Open() const { return display_ != nullptr; }
  const Xlib& X() const { return x_; }
  Display* Dpy() const { return display_; }
  Window Root() const { return root_; }
  Atom AtomOf(const char* name) { return x_.internAtom(display_, name, False); }

  // Calls `visit` with each top-level window that has a title.
  bool Each(const std::function<bool(Window, std::string_view)>& visit) {
    // A window manager that keeps the client list names the windows a user sees.
    if (const OwnedProperty clients = Read(root_, AtomOf("_NET_CLIENT_LIST"), 1 << 16);
        clients.data && clients.format == 32) {
      const Window* windows = reinterpret_cast<const Window*>(clients.data);
      for (unsigned long i = 0; i < clients.count; ++i)
        if (Visit(windows[i], visit)) return true;
      return false;
    }
    // Else the root's children that can be seen (toolkits keep unmapped
    // helper windows with titles there, such as a selection owner); one a
    // window manager made as a frame holds the client one level down.
    Window rootReturn, parent, *children = nullptr;
    unsigned int count = 0;
    if (!x_.queryTree(display_, root_, &rootReturn, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      if (!x_.getWindowAttributes(display_, children[i], &attributes) ||
          attributes.map_state != IsViewable || attributes.override_redirect)
        continue;
      if (const std::string title = Title(children[i]); !title.empty())
        found = visit(children[i], title);
      else if (const Window client = FramedClient(children[i]); client != 0)
        found = Visit(client, visit);
    }
    if (children) x_.free(children);
    return found;
  }

  // A running window manager that says it takes the client message `name`
  // (one that ended may have left its list behind: its check window is
  // looked at too).
  bool ManagerSupports(const char* name) {
    if (!ManagerRunning()) return false;
    const Atom wanted = AtomOf(name);
    const OwnedProperty supported = Read(root_, AtomOf("_NET_SUPPORTED"), 1 << 12);
    if (!supported.data || supported.format != 32) return false;
    const Atom* atoms = reinterpret_cast<const Atom*>(supported.data);
    return std::find(atoms, atoms + supported.count, wanted) != atoms + supported.count;
  }

  // An EWMH request about `window`, sent to the root window as the
  // specification asks, so that the window manager receives it.
  void SendToManager(Window window, const char* type, long l0, long l1, long l2, long l3 = 0) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = AtomOf(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    x_.sendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  }

  // The window takes part in the WM_DELETE_WINDOW protocol.
  bool TakesDelete(Window window) {
    const Atom deleteWindow = AtomOf("WM_DELETE_WINDOW");
    const OwnedProperty protocols = Read(window, AtomOf("WM_PROTOCOLS"), 64);
    if (!protocols.data || protocols.format != 32) return false;
    const Atom* atoms = reinterpret_cast<const Atom*>(protocols.data);
    return std::find(atoms, atoms + protocols.count, deleteWindow) != atoms + protocols.count;
  }

  void SendDelete(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = AtomOf("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(AtomOf("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    x_.sendEvent(display_, window, False, NoEventMask, &event);
  }

  // Waits until the server has handled every request; false when one of
  // them failed.
  bool Sync() {
    gLastXError = 0;
    x_.sync(display_, False);
    return gLastXError == 0;
  }

 private:
  struct Property {
    unsigned char* data = nullptr;
    unsigned long count = 0;
    int format = 0;
  };
  // Owns what Xlib handed out.
  struct OwnedProperty : Property {
    const Xlib* x = nullptr;
    OwnedProperty() = default;
    OwnedProperty(const OwnedProperty&) = delete;
    // Read returns its result by value; clearing the source leaves one owner to free the data.
    OwnedProperty(OwnedProperty&& other) noexcept : Property(other), x(other.x) {
      other.data = nullptr;
    }
    ~OwnedProperty() {
      if (data) x->free(data);
    }
  };

  // `longs` counts 32-bit units. A property that is not there leaves `data` null, and since any
  // type is accepted, callers check `format` themselves.
  OwnedProperty Read(Window window, Atom property, long longs) {
    OwnedProperty result;
    result.x = &x_;
    if (property == None) return result;
    Atom type;
    unsigned long after;
    if (x_.getWindowProperty(display_, window, property, 0, longs, False, AnyPropertyType, &type,
                             &result.format, &result.count, &after, &result.data) != Success) {
      result.data = nullptr;
      result.count = 0;
    }
    return result;
  }

  // The window manager's check window names itself (EWMH): then it runs.
  bool ManagerRunning() {
    const Atom check = AtomOf("_NET_SUPPORTING_WM_CHECK");
    const OwnedProperty onRoot = Read(root_, check, 1);
    if (!onRoot.data || onRoot.format != 32 || onRoot.count != 1) return false;
    const Window manager = *reinterpret_cast<const Window*>(onRoot.data);
    const OwnedProperty onManager = Read(manager, check, 1);
    return onManager.data && onManager.format == 32 && onManager.count == 1 &&
           *reinterpret_cast<const Window*>(onManager.data) == manager;
  }

  // The UTF-8 title where the window has one, else its plain name.
  std::string Title(Window window) {
    const long longs = (kWindowTitleLimit + 3) / 4;
    for (const Atom name : {AtomOf("_NET_WM_NAME"), static_cast<Atom>(XA_WM_NAME)}) {
      const OwnedProperty title = Read(window, name, longs);
      if (title.data && title.format == 8 && title.count > 0)
        return std::string(reinterpret_cast<const char*>(title.data),
                           std::min<unsigned long>(title.count, kWindowTitleLimit));
    }
    return {};
  }

  Window FramedClient(Window frame) {
    Window rootReturn, parent, *children = nullptr;
    unsigned int count = 0;
    if (!x_.queryTree(display_, frame, &rootReturn, &parent, &children, &count)) return 0;
    const Atom wmState = AtomOf("WM_STATE");
    Window client = 0;
    for (unsigned int i = 0; i < count && client == 0; ++i)
      if (Read(children[i], wmState, 2).data) client = children[i];
    if (children) x_.free(children);
    return client;
  }

  bool Visit(Window window, const std::function<bool(Window, std::string_view)>& visit) {
    const std::string title = Title(window);
    return !title.empty() && visit(window, title);
  }

  const Xlib& x_;
  Display* display_;
  XErrorHandler previousHandler_ = nullptr;
  Window root_ = None;
};

// EWMH: a request made on the user's behalf, as a pager or task bar makes
// it (window managers do not hold it back as they may an application's).
constexpr long kSourceUser = 2;
constexpr long kStateRemove = 0, kStateAdd = 1;

// Raises the window and gives it the focus, as a window manager would: the
// way to activate a window where none runs.
bool RaiseAndFocus(XSession& session, Window window) {
  const Xlib& x = session.X();
  XWindowAttributes attributes;
  if (!x.getWindowAttributes(session.Dpy(), window, &attributes)) return false;
  x.mapRaised(session.Dpy(), window);
  x.setInputFocus(session.Dpy(), window, RevertToParent, CurrentTime);
  return session.Sync();
}

// The modifier that a lock key locks (0 when it locks none).
unsigned ModifierOf(XSession& session, KeySym key) {
  if (key == XK_Caps_Lock) return LockMask;
  return session.X().xkbKeysymToModifiers(session.Dpy(), key);
}

bool KeyboardExtension(XSession& session) {
  int opcode, event, error, major = XkbMajorVersion, minor = XkbMinorVersion;
  return session.X().xkbQueryExtension(session.Dpy(), &opcode, &event, &error, &major, &minor);
}

struct LockKey {
  KeySym key;
  const char* indicator;
  bool KeyboardLocks::*state;
};
constexpr LockKey kLockKeys[] = {
    {XK_Caps_Lock, "Caps Lock", &KeyboardLocks::caps},
    {XK_Num_Lock, "Num Lock", &KeyboardLocks::num},
    {XK_Scroll_Lock, "Scroll Lock", &KeyboardLocks::scroll},
};

}  // namespace

bool AnyWindowTitle(const std::function<bool(std::string_view)>& visit) {
  const Xlib* x = LoadXlib();
  if (!x) return false;
  XSession session(*x);
  if (!session.Open()) return false;
  return session.Each([&visit](Window, std::string_view title) { return visit(title); });
}

DesktopResult FindTopLevelWindow(const std::function<bool(std::string_view)>& matches,
                                 TopLevelWindow& found) {
  found = 0;
  const Xlib* x = LoadXlib();
  if (!x) return Unreachable();
  XSession session(*x);
  if (!session.Open()) return Unreachable();
  const bool any = session.Each([&](Window window, std::string_view title) {
    if (!matches(title)) return false;
    found = window;
    return true;
  });
  return any ? DesktopResult::kDone : DesktopResult::kNotFound;
}

DesktopResult SendWindowCommand(TopLevelWindow window, WindowCommand command) {
  const Xlib* x = LoadXlib();
  if (!x) return Unreachable();
  XSession session(*x);
  if (!session.Open()) return Unreachable();
  const Window target = static_cast<Window>(window);
  switch (command) {
    case WindowCommand::kActivate:
      if (!session.ManagerSupports("_NET_ACTIVE_WINDOW"))
        return RaiseAndFocus(session, target) ? DesktopResult::kDone : DesktopResult::kRefused;
      session.SendToManager(target, "_NET_ACTIVE_WINDOW", kSourceUser, CurrentTime, 0);
      break;
    case WindowCommand::kMinimize:
      // WM_CHANGE_STATE to the root window (ICCCM), which every window
      // manager takes.
      if (!x->iconifyWindow(session.Dpy(), target, x->defaultScreen(session.Dpy())))
        return DesktopResult::kRefused;
      break;
    case WindowCommand::kMaximize:
    case WindowCommand::kRestore:
      session.SendToManager(
          target, "_NET_WM_STATE", command == WindowCommand::kMaximize ? kStateAdd : kStateRemove,
          static_cast<long>(session.AtomOf("_NET_WM_STATE_MAXIMIZED_VERT")),
          static_cast<long>(session.AtomOf("_NET_WM_STATE_MAXIMIZED_HORZ")), kSourceUser);
      break;
    case WindowCommand::kClose:
      if (session.ManagerSupports("_NET_CLOSE_WINDOW")) {
        session.SendToManager(target, "_NET_CLOSE_WINDOW", CurrentTime, kSourceUser, 0);
      } else if (session.TakesDelete(target)) {
        // What a window manager sends for its close button.
        session.SendDelete(target);
      } else {
        return DesktopResult::kRefused;
      }
      break;
  }
  return session.Sync() ? DesktopResult::kDone : DesktopResult::kRefused;
}

DesktopResult ReadKeyboardLocks(KeyboardLocks& locks) {
  locks = {};
  const Xlib* x = LoadXlib();
  if (!x) return Unreachable();
  XSession session(*x);
  if (!session.Open()) return Unreachable();
  if (!KeyboardExtension(session)) return DesktopResult::kRefused;
  XkbStateRec state{};
  if (x->xkbGetState(session.Dpy(), XkbUseCoreKbd, &state) != Success)
    return DesktopResult::kRefused;
  for (const LockKey& lock : kLockKeys) {
    if (const unsigned modifier = ModifierOf(session, lock.key); modifier != 0) {
      locks.*lock.state = (state.locked_mods & modifier) != 0;
      continue;
    }
    Bool on = False;
    if (x->xkbGetNamedIndicator(session.Dpy(), session.AtomOf(lock.indicator), nullptr, &on,
                                nullptr, nullptr))
      locks.*lock.state = on;
  }
  return DesktopResult::kDone;
}

DesktopResult WriteKeyboardLocks(const KeyboardLocks& locks) {
  const Xlib* x = LoadXlib();
  if (!x) return Unreachable();
  XSession session(*x);
  if (!session.Open()) return Unreachable();
  if (!KeyboardExtension(session)) return DesktopResult::kRefused;
  unsigned affected = 0, values = 0;
  for (const LockKey& lock : kLockKeys) {
    if (const unsigned modifier = ModifierOf(session, lock.key); modifier != 0) {
      affected |= modifier;
      if (locks.*lock.state) values |= modifier;
      continue;
    }
    // A lock without a modifier (Scroll Lock, mostly): its light.
    if (!x->xkbSetNamedIndicator(session.Dpy(), session.AtomOf(lock.indicator), True,
                                 locks.*lock.state, False, nullptr))
      return DesktopResult::kRefused;
  }
  if (affected != 0 && !x->xkbLockModifiers(session.Dpy(), XkbUseCoreKbd, affected, values))
    return DesktopResult::kRefused;
  return session.Sync() ? DesktopResult::kDone : DesktopResult::kRefused;
}

}  // namespace crvn::platform
