/*
 * Reads the geometry of the screen and of this process's windows from the X server. open() makes
 * the connection, which the object holds until its destructor closes it, and the queries fetch
 * EWMH properties through longsOf(), where an empty vector stands for a missing one.
 * findOwnWindow() first asks hasWindowManager() which list of top-level windows to walk, then
 * narrows it by process id, title and map state. Windows that may vanish meanwhile are queried
 * inside an IgnoredXErrors scope.
 */
#include "x11_desktop.h"

#include <unistd.h>

#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A window can vanish between listing and asking, and Xlib's default
// handler would end the program for that; the toolkit's own handler stays.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Xlib keeps one error handler for the whole process, so this scope saves the handler it replaces
// and puts it back; nested scopes must end in reverse order.
class IgnoredXErrors {
 public:
  explicit IgnoredXErrors(Display* display)
      : display_(display), previous_(XSetErrorHandler(ignoreXError)) {}
  ~IgnoredXErrors() {
    // Errors come back asynchronously: the sync collects those of requests already sent while the
    // ignoring handler is still in place, as a later one would reach the restored handler.
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  IgnoredXErrors(const IgnoredXErrors&) = delete;
  IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;

 private:
  Display* display_;
  XErrorHandler previous_;
};

// A property of 32-bit items (CARDINAL or WINDOW); empty when it is missing.
std::vector<unsigned long> longsOf(Display* display, Window window, const char* name,
                                   Atom type) {
  // With True the atom is not created; None means that no client has interned the name, so no
  // window can carry the property.
  const Atom property = XInternAtom(display, name, True);
  if (property == None) return {};
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  // Reads at most 4096 items; a property of another type succeeds with a count of 0 and so gives
  // an empty vector too.
  if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format,
                         &count, &remaining, &data) == Success &&
      data != nullptr && format == 32) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);  // Xlib hands out longs
    values.assign(items, items + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

// With a window manager its list of managed windows, else the root's children.
std::vector<Window> topLevelWindows(Display* display, bool managed) {
  const Window root = DefaultRootWindow(display);
  if (managed) {
    // A reparenting window manager puts its own frames under the root, so the root's children
    // would not carry the program's titles and process ids.
    const std::vector<unsigned long> clients = longsOf(display, root, "_NET_CLIENT_LIST", XA_WINDOW);
    return {clients.begin(), clients.end()};
  }
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> windows;
  if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) && children != nullptr) {
    windows.assign(children, children + count);
    XFree(children);
  }
  return windows;
}

bool hasTitle(Display* display, Window window, const std::string& title) {
  char* name = nullptr;
  const bool same = XFetchName(display, window, &name) && name != nullptr && title == name;
  if (name != nullptr) XFree(name);
  return same;
}

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::open() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  return std::unique_ptr<X11Desktop>(new X11Desktop(display));
}

X11Desktop::~X11Desktop() { XCloseDisplay(display_); }

cv::Rect X11Desktop::workArea() const {
  const int screen = DefaultScreen(display_);
  const cv::Rect whole(0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen));
  const Window root = DefaultRootWindow(display_);
  const std::vector<unsigned long> current =
      longsOf(display_, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
  const size_t desktop = current.empty() ? 0 : current.front();
  const std::vector<unsigned long> areas = longsOf(display_, root, "_NET_WORKAREA", XA_CARDINAL);
  // The property holds x, y, width and height for one desktop after another: desktop 1 needs at
  // least 8 values and starts at index 4. A shorter list falls back to the whole screen.
  if (areas.size() < 4 * (desktop + 1)) return whole;
  const unsigned long* area = &areas[4 * desktop];
  const cv::Rect workArea = cv::Rect(static_cast<int>(area[0]), static_cast<int>(area[1]),
                                     static_cast<int>(area[2]), static_cast<int>(area[3])) &
                            whole;
  return workArea.empty() ? whole : workArea;
}

bool X11Desktop::hasWindowManager() const {
  IgnoredXErrors ignored(display_);
  const std::vector<unsigned long> check =
      longsOf(display_, DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.empty()) return false;
  // A window manager that has gone leaves the root's property behind, but
  // not its own window.
  const std::vector<unsigned long> own =
      longsOf(display_, check.front(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  return !own.empty() && own.front() == check.front();
}

std::optional<OwnWindowGeometry> X11Desktop::findOwnWindow(const std::string& title) const {
  const bool managed = hasWindowManager();
  IgnoredXErrors ignored(display_);
  for (const Window window : topLevelWindows(display_, managed)) {
    const std::vector<unsigned long> pid = longsOf(display_, window, "_NET_WM_PID", XA_CARDINAL);
    if (pid.empty() || pid.front() != static_cast<unsigned long>(getpid()) ||
        !hasTitle(display_, window, title))
      continue;
    XWindowAttributes attributes;
    // A window not yet on screen is passed over, so the result stays empty until it is mapped.
    if (!XGetWindowAttributes(display_, window, &attributes) ||
        attributes.map_state != IsViewable)
      continue;
    OwnWindowGeometry geometry;
    geometry.clientSize = {attributes.width, attributes.height};
    const std::vector<unsigned long> extents =
        longsOf(display_, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() == 4) {
      geometry.frame = {static_cast<int>(extents[0]), static_cast<int>(extents[1]),
                        static_cast<int>(extents[2]), static_cast<int>(extents[3])};
      geometry.framed = true;
    }
    return geometry;
  }
  return std::nullopt;
}
