/*
 * Searches the titles of the windows on an X display for one that a callback accepts.
 * AnyWindowTitle fetches the shared table of Xlib pointers, opens a connection and gives both to a
 * Desktop that lives for that one search. The Desktop picks a source of window ids, reads titles
 * through Title and Read, and stops at the first title accepted. The table lasts as long as the
 * process, while the connection and the replaced error handler last only for the call.
 */
#include "platform/desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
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
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XGetWindowProperty) getWindowProperty = nullptr;
  decltype(&XQueryTree) queryTree = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XSetErrorHandler) setErrorHandler = nullptr;
};

// The field passed in decides the type of the cast, so `name` must be that field's function: the
// compiler cannot check the pair.
template <typename Function>
bool Resolve(void* module, const char* name, Function& function) {
  function = reinterpret_cast<Function>(ModuleSymbol(module, name));
  return function != nullptr;
}

// The static initializer runs once, so a failure is remembered too: after one null result later
// calls return null without trying again.
const Xlib* LoadXlib() {
  static const Xlib* loaded = []() -> const Xlib* {
    static Xlib x;
    void* module = LoadModule("libX11.so.6");
    if (!module) return nullptr;
    // The chain stops at the first missing symbol, and a partly filled table is never handed out.
    const bool complete = Resolve(module, "XOpenDisplay", x.openDisplay) &&
                          Resolve(module, "XCloseDisplay", x.closeDisplay) &&
                          Resolve(module, "XDefaultRootWindow", x.defaultRootWindow) &&
                          Resolve(module, "XInternAtom", x.internAtom) &&
                          Resolve(module, "XGetWindowProperty", x.getWindowProperty) &&
                          Resolve(module, "XQueryTree", x.queryTree) &&
                          Resolve(module, "XFree", x.free) &&
                          Resolve(module, "XSetErrorHandler", x.setErrorHandler);
    return complete ? &x : nullptr;
  }();
  return loaded;
}

// A window can go away while the list is read; its errors are no reason to
// end the shell (Xlib's own handler would).
int IgnoreError(Display*, XErrorEvent*) { return 0; }

class Desktop {
 public:
  Desktop(const Xlib& x, Display* display) : x_(x), display_(display) {
    // The handler is process-wide and goes in before the first request, so that errors from these
    // requests reach it.
    previousHandler_ = x_.setErrorHandler(IgnoreError);
    netClientList_ = x_.internAtom(display_, "_NET_CLIENT_LIST", False);
    netWmName_ = x_.internAtom(display_, "_NET_WM_NAME", False);
    wmState_ = x_.internAtom(display_, "WM_STATE", False);
  }
  ~Desktop() {
    // Closing flushes the connection and can still deliver late errors, so the old handler comes
    // back only afterwards.
    x_.closeDisplay(display_);
    x_.setErrorHandler(previousHandler_);
  }

  bool Any(const std::function<bool(std::string_view)>& visit) {
    const Window root = x_.defaultRootWindow(display_);
    // A window manager that keeps the client list names the windows a user sees.
    if (const OwnedProperty clients = Read(root, netClientList_, 1 << 16);
        clients.data && clients.format == 32) {
      // Xlib returns items of format 32 as an array of longs, even where a long has 64 bits, which
      // is why the cast to Window fits. A list that is present but empty also ends the search
      // here.
      const Window* windows = reinterpret_cast<const Window*>(clients.data);
      for (unsigned long i = 0; i < clients.count; ++i)
        if (Visit(windows[i], visit)) return true;
      return false;
    }
    // Else the root's children; one a window manager made as a frame holds
    // the client one level down.
    Window rootReturn, parent, *children = nullptr;
    unsigned int count = 0;
    if (!x_.queryTree(display_, root, &rootReturn, &parent, &children, &count)) return false;
    bool found = false;
    // A match ends the loop instead of returning, so that the children are freed below.
    for (unsigned int i = 0; i < count && !found; ++i) {
      if (const std::string title = Title(children[i]); !title.empty())
        found = visit(title);
      else if (const Window client = FramedClient(children[i]); client != 0)
        found = Visit(client, visit);
    }
    if (children) x_.free(children);
    return found;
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

  // The UTF-8 title where the window has one, else its plain name.
  std::string Title(Window window) {
    // Rounds up to whole units: (127 + 3) / 4 = 32, or 128 bytes, so the copy below still cuts at
    // 127.
    const long longs = (kWindowTitleLimit + 3) / 4;
    for (const Atom name : {netWmName_, static_cast<Atom>(XA_WM_NAME)}) {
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
    Window client = 0;
    // Only the presence of the property matters, so its contents go unread.
    for (unsigned int i = 0; i < count && client == 0; ++i)
      if (Read(children[i], wmState_, 2).data) client = children[i];
    if (children) x_.free(children);
    return client;
  }

  bool Visit(Window window, const std::function<bool(std::string_view)>& visit) {
    const std::string title = Title(window);
    return !title.empty() && visit(title);
  }

  const Xlib& x_;
  Display* display_;
  XErrorHandler previousHandler_ = nullptr;
  Atom netClientList_ = None, netWmName_ = None, wmState_ = None;
};

}  // namespace

bool AnyWindowTitle(const std::function<bool(std::string_view)>& visit) {
  const Xlib* x = LoadXlib();
  if (!x) return false;
  Display* display = x->openDisplay(nullptr);
  if (!display) return false;
  // From here the Desktop owns the connection and closes it even if `visit` throws.
  Desktop desktop(*x, display);
  return desktop.Any(visit);
}

}  // namespace crvn::platform
