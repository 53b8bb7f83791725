#include "preview/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cleanup/pending_file.h"

namespace quarnel::preview {
namespace {

// A new file beside `path`, made with the permissions the umask gives any
// file the user writes (mkstemp would make it private), and removed if a
// signal ends the program before it is in place.
int createTemporary(const std::string &path, std::string *temporary, cleanup::PendingFile *pending) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        const int descriptor = pending->create(
            temporary, [](char *name) { return open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    return -1;
}

}  // namespace

bool writePng(const Image &image, const std::string &path, std::string *error) {
    const auto fail = [&](int code, const std::string &reason) {
        *error = "cannot write " + path + ": " + (code != 0 ? std::strerror(code) : reason);
        return false;
    };
    std::string temporary;
    cleanup::PendingFile pending;
    const int descriptor = createTemporary(path, &temporary, &pending);
    if (descriptor < 0) return fail(errno, "no free temporary name");
    std::FILE *file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        const int code = errno;
        close(descriptor);
        unlink(temporary.c_str());
        return fail(code, "");
    }

    png_image description{};
    description.version = PNG_IMAGE_VERSION;
    description.width = static_cast<png_uint_32>(image.width);
    description.height = static_cast<png_uint_32>(image.height);
    description.format = PNG_FORMAT_RGB;
    errno = 0;
    const bool encoded =
        png_image_write_to_stdio(&description, file, 0, image.pixels.data(), image.width * 3, nullptr) != 0;
    // A failed write shows in errno; libpng's own message is for the rest.
    int code = encoded ? 0 : errno;
    const std::string encoderMessage = std::string("libpng: ") + description.message;
    png_image_free(&description);
    const bool flushed = std::fflush(file) == 0;
    if (!flushed && code == 0) code = errno;
    const bool closed = std::fclose(file) == 0;
    if (!closed && code == 0) code = errno;
    if (!encoded || !flushed || !closed) {
        unlink(temporary.c_str());
        return fail(code, encoderMessage);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        code = errno;
        unlink(temporary.c_str());
        return fail(code, "");
    }
    return true;
}

}  // namespace quarnel::preview
