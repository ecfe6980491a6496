// ScreenRecorder (gui_support.h): reads the X server's screen through Xlib, looked
// up at run time as GDK is, on a connection that only the recorder's thread uses.
#include "gui_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>

namespace veldrix::test {

namespace {

// Found with dlsym in whatever the process has loaded; usable only when all four are found.
struct Xlib {
  Display* (*open)(const char*) = nullptr;
  int (*close)(Display*) = nullptr;
  Window (*root)(Display*) = nullptr;
  XImage* (*read)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
  bool ok() const { return open && close && root && read; }
};

const Xlib& Functions() {
  // Looked up once, on first use.
  static const Xlib xlib = [] {
    Xlib found;
    found.open = reinterpret_cast<decltype(found.open)>(dlsym(RTLD_DEFAULT, "XOpenDisplay"));
    found.close = reinterpret_cast<decltype(found.close)>(dlsym(RTLD_DEFAULT, "XCloseDisplay"));
    found.root = reinterpret_cast<decltype(found.root)>(dlsym(RTLD_DEFAULT, "XDefaultRootWindow"));
    found.read = reinterpret_cast<decltype(found.read)>(dlsym(RTLD_DEFAULT, "XGetImage"));
    return found;
  }();
  return xlib;
}

// The byte of a 24-bit pixel under a channel's mask.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  while ((mask & 1) == 0) {
    mask >>= 1;
    pixel >>= 1;
  }
  return static_cast<unsigned char>(pixel & mask);
}

}  // namespace

ScreenRecorder::ScreenRecorder(const wxRect& rect) : rect_(rect) {
  const Xlib& xlib = Functions();
  // Without Xlib or with an empty rectangle no thread runs, and Stop returns no pictures.
  if (!xlib.ok() || rect.IsEmpty()) return;
  // The display is opened here, so that a recorder that could not read the screen
  // says so at once.
  display_ = xlib.open(std::getenv("DISPLAY"));
  if (!display_) return;
  thread_ = std::thread([this] {
    auto* display = static_cast<Display*>(display_);
    while (!stop_) {
      // About 25 reads a second; sleep_until makes the read's own time count toward the 40 ms.
      const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
      XImage* shot = Functions().read(display, Functions().root(display), rect_.x, rect_.y,
                                      static_cast<unsigned>(rect_.width), static_cast<unsigned>(rect_.height),
                                      AllPlanes, ZPixmap);
      if (shot) {
        std::vector<unsigned char> rgb;
        rgb.reserve(static_cast<size_t>(3 * rect_.width * rect_.height));
        for (int y = 0; y < rect_.height; ++y) {
          for (int x = 0; x < rect_.width; ++x) {
            // XGetPixel and XDestroyImage go through the image's own functions, so they need no
            // lookup.
            const unsigned long pixel = XGetPixel(shot, x, y);
            for (unsigned long mask : {shot->red_mask, shot->green_mask, shot->blue_mask}) {
              rgb.push_back(Channel(pixel, mask));
            }
          }
        }
        XDestroyImage(shot);
        std::lock_guard<std::mutex> guard(lock_);
        // A picture is kept only when it differs from the last one kept.
        if (shots_.empty() || shots_.back() != rgb) shots_.push_back(std::move(rgb));
      }
      std::this_thread::sleep_until(next);
    }
  });
}

ScreenRecorder::~ScreenRecorder() { Stop(); }

// Joins the thread before closing its display; a second call, as from the destructor, finds
// nothing and returns no pictures.
std::vector<wxImage> ScreenRecorder::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (display_) Functions().close(static_cast<Display*>(display_));
  display_ = nullptr;
  std::vector<wxImage> images;
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& rgb : shots_) {
    wxImage image(rect_.width, rect_.height, false);
    // Three bytes per pixel in red, green, blue order, as wxImage stores its data.
    std::copy(rgb.begin(), rgb.end(), image.GetData());
    images.push_back(image);
  }
  shots_.clear();
  return images;
}

}  // namespace veldrix::test
