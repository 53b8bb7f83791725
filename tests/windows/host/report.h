// What the Windows test host found wrong, printed as it goes so that a crash
// inside the module still leaves every earlier finding on the console.
#pragma once

#include <string>
#include <vector>

namespace quarnel::windows_host {

class Report {
  public:
    // Names the step under way; a crash is reported against it.
    void step(const std::string &name);
    void fail(const std::string &what);
    void expect(bool condition, const std::string &what) {
        if (!condition) fail(what);
    }
    void expectNoFailures(const std::vector<std::string> &failures);

    int failureCount() const { return failureCount_; }
    int stepCount() const { return stepCount_; }

  private:
    std::string step_;
    int failureCount_ = 0;
    int stepCount_ = 0;
};

// From now on a crash prints the step under way and the exception, then ends
// the process with exit code 3.
void reportCrashes();

}  // namespace quarnel::windows_host
