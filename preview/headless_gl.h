// An OpenGL ES 3 context with no window, no display server and no GPU:
// Mesa's software rasteriser through EGL. The context is current on the
// calling thread for the object's life; the display it is made on stays
// open for the process.
#pragma once

#include <memory>
#include <string>

namespace quarnel::preview {

class HeadlessGl {
  public:
    // Returns nothing, with the reason in *error, where no such context can
    // be made (no EGL library or vendor, no software device, no ES 3).
    static std::unique_ptr<HeadlessGl> start(std::string *error);
    ~HeadlessGl();
    HeadlessGl(const HeadlessGl &) = delete;
    HeadlessGl &operator=(const HeadlessGl &) = delete;

  private:
    HeadlessGl() = default;
    void *display_ = nullptr;
    void *context_ = nullptr;
    void *surface_ = nullptr;
};

}  // namespace quarnel::preview
