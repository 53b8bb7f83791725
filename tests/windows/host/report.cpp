/*
 * Counts steps and failures and prints each failure with the current step's name, flushing at
 * once. A file-scope copy of the step name lets the unhandled-exception filter name the step when
 * the module crashes, then end the process with code 3.
 */
#include "tests/windows/host/report.h"

#include <windows.h>

#include <cstdio>

namespace quarnel::windows_host {
namespace {

std::string stepUnderWay;

LONG WINAPI printCrash(EXCEPTION_POINTERS *exception) {
    std::printf("FAIL [%s]: crashed with exception 0x%08lx at %p\n", stepUnderWay.c_str(),
                static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode),
                exception->ExceptionRecord->ExceptionAddress);
    std::fflush(stdout);
    // Because the filter ends the process itself, it never returns to the system's own crash
    // handling.
    ExitProcess(3);
}

}  // namespace

void Report::step(const std::string &name) {
    step_ = name;
    // The copy outside the object is what printCrash can reach, since the filter receives no
    // Report.
    stepUnderWay = name;
    ++stepCount_;
}

void Report::fail(const std::string &what) {
    ++failureCount_;
    std::printf("FAIL [%s]: %s\n", step_.c_str(), what.c_str());
    std::fflush(stdout);
}

void Report::expectNoFailures(const std::vector<std::string> &failures) {
    for (const std::string &failure : failures) fail(failure);
}

void reportCrashes() { SetUnhandledExceptionFilter(printCrash); }

}  // namespace quarnel::windows_host
