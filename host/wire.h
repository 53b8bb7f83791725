// A plain byte encoding for results that a worker process sends back to
// the tool: numbers as 8 bytes, texts with their length before them. Both
// ends are this program, so the byte order is the machine's.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::host {

class WireWriter {
  public:
    void put(std::uint64_t value) { bytes_.append(reinterpret_cast<const char *>(&value), sizeof value); }
    void put(double value) { bytes_.append(reinterpret_cast<const char *>(&value), sizeof value); }
    void put(bool value) { put(std::uint64_t{value}); }
    void put(const std::string &text) {
        put(std::uint64_t{text.size()});
        bytes_ += text;
    }
    void put(const std::vector<std::string> &texts) {
        put(std::uint64_t{texts.size()});
        for (const std::string &text : texts) put(text);
    }
    const std::string &bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

// Reads what a WireWriter wrote; a short or damaged message reads as zeros
// and empty texts and marks the reader failed.
class WireReader {
  public:
    explicit WireReader(std::string_view bytes) : bytes_(bytes) {}

    void get(std::uint64_t &value) { value = raw<std::uint64_t>(); }
    void get(double &value) { value = raw<double>(); }
    void get(bool &value) { value = raw<std::uint64_t>() != 0; }
    void get(std::string &text) {
        const std::uint64_t size = raw<std::uint64_t>();
        if (size > bytes_.size()) {
            failed_ = true;
            bytes_ = {};
            return;
        }
        text.assign(bytes_.substr(0, size));
        bytes_.remove_prefix(size);
    }
    void get(std::vector<std::string> &texts) {
        const std::uint64_t count = raw<std::uint64_t>();
        texts.clear();
        for (std::uint64_t i = 0; i < count && !failed_; ++i) get(texts.emplace_back());
    }
    bool failed() const { return failed_; }

  private:
    template <typename T>
    T raw() {
        T value{};
        if (bytes_.size() < sizeof value) {
            failed_ = true;
            bytes_ = {};
            return value;
        }
        std::memcpy(&value, bytes_.data(), sizeof value);
        bytes_.remove_prefix(sizeof value);
        return value;
    }

    std::string_view bytes_;
    bool failed_ = false;
};

}  // namespace quarnel::host
