#include "tests/windows/host/windows_behaviour.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/scenarios/scenarios.h"
#include "tests/windows/host/descriptor.h"
#include "tests/windows/host/entry_calls.h"
#include "tests/windows/host/loaded_dll.h"
#include "tests/windows/host/record_layout.h"

namespace quarnel::windows_host {
namespace {

using ModuleEntry = BOOL(WINAPI *)(HINSTANCE, DWORD, LPVOID);

struct Context {
    const HostPaths &paths;
    std::string folder;
    Report &report;
    std::string file(const char *name) const { return joinPath(folder, name); }
    std::string fixture(const char *name) const {
        return readFile(joinPath(paths.fixtures, name)).value_or("");
    }
};

// A fresh load with its entry points behind the host's shims.
struct Load {
    explicit Load(const Context &context) : dll(context.paths.dll) {
        if (!dll.loaded()) context.report.fail(dll.loadError());
    }
    scenarios::Run run(const Context &context) const {
        return scenarios::Run(shimsFor(entryPointsIn(describedRecord(dll))), context.folder);
    }
    LoadedDll dll;
};

ModuleEntry moduleEntryOf(HMODULE module) {
    const auto *base = reinterpret_cast<const unsigned char *>(module);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    return reinterpret_cast<ModuleEntry>(
        const_cast<unsigned char *>(base + nt->OptionalHeader.AddressOfEntryPoint));
}

DWORD WINAPI threadThatEndsAtOnce(LPVOID) { return 0; }

void expectFile(const Context &context, const char *name, const std::string &expected,
                const std::string &what) {
    const std::optional<std::string> bytes = readFile(context.file(name));
    context.report.expect(bytes.has_value(), std::string(name) + " cannot be read");
    if (bytes && *bytes != expected)
        context.report.fail(std::string(name) + " holds " + std::to_string(bytes->size()) + " bytes, not " +
                            what);
}

// A thread started and ended during an export sends thread attach and detach
// notifications through the module entry; the export goes on unharmed, and
// the entry answers every notification with 1 and keeps the same handle.
void threadNotifications(const Context &context) {
    context.report.step("thread notifications");
    Load load(context);
    if (!load.dll.loaded()) return;
    scenarios::Run run = load.run(context);
    run.expectEqual(run.beginExport("thread-during-export.rwx"), 1, "MRBeginExport");
    HANDLE thread = CreateThread(nullptr, 0, threadThatEndsAtOnce, nullptr, 0, nullptr);
    context.report.expect(thread != nullptr, "CreateThread failed");
    if (thread != nullptr) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    run.layer(0, {scenarios::unitSquare()});
    run.expectEqual(run.endExport(), 0, "MREndExport");
    context.report.expectNoFailures(run.failures());
    expectFile(context, "thread-during-export.rwx", context.fixture("complete-file.rwx"),
               "the complete file");

    // The loader's own calls leave no trace to look at, so call the module's
    // entry point the way the loader does.
    const ModuleEntry entry = moduleEntryOf(load.dll.handle());
    for (DWORD reason : {DLL_THREAD_ATTACH, DLL_THREAD_DETACH})
        context.report.expect(
            entry(load.dll.handle(), reason, nullptr) == 1,
            "the module entry does not return 1 for notification " + std::to_string(reason));
    const Bytes record = describedRecord(load.dll);
    const void *handle;
    std::memcpy(&handle, record.data() + layout::kModuleHandle, sizeof handle);
    context.report.expect(handle == load.dll.handle(),
                          "the module handle changed after thread notifications");
}

// MRBeginExport into a folder that does not exist answers 0 and creates
// nothing; afterwards no file is open.
void missingFolder(const Context &context) {
    context.report.step("path in a missing folder");
    Load load(context);
    if (!load.dll.loaded()) return;
    scenarios::Run run = load.run(context);
    const std::string folder = context.file("missing-folder");
    run.expectEqual(run.beginExportAt(joinPath(folder, "model.rwx")), 0, "MRBeginExport in a missing folder");
    run.expectEqual(run.endExport(), -1, "MREndExport after a failed MRBeginExport");
    context.report.expectNoFailures(run.failures());
    context.report.expect(!exists(folder), "the missing folder was created");
}

// A file that another handle holds open without sharing cannot be opened:
// 0, and the file keeps its bytes. Once released, the same path exports.
void fileHeldWithoutSharing(const Context &context) {
    context.report.step("file held open without sharing");
    const std::string path = context.file("held.rwx");
    const std::string earlier = "bytes of an earlier model\r\n";
    writeFile(path, earlier);
    Load load(context);
    if (!load.dll.loaded()) return;
    scenarios::Run run = load.run(context);
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    context.report.expect(held != INVALID_HANDLE_VALUE, "the host cannot hold the file");
    run.expectEqual(run.beginExport("held.rwx"), 0, "MRBeginExport of a file held without sharing");
    CloseHandle(held);
    expectFile(context, "held.rwx", earlier, "its earlier bytes");
    run.expectEqual(run.endExport(), -1, "MREndExport after a failed MRBeginExport");
    run.expectEqual(run.beginExport("held.rwx"), 1, "MRBeginExport once the file is released");
    run.expectEqual(run.endExport(), 0, "MREndExport");
    context.report.expectNoFailures(run.failures());
    expectFile(context, "held.rwx", context.fixture("no-layer.rwx"), "a model without layers");
}

// The C library has a fixed number of streams for the whole process, and
// the module and this host share them. With none left the export cannot
// begin: 0, an existing file keeps its bytes and no new file is left behind.
void noStreamLeft(const Context &context) {
    context.report.step("no stream left in the C library");
    const std::string earlier = "bytes of an earlier model\r\n";
    writeFile(context.file("kept.rwx"), earlier);
    const std::string filler = context.file("filler.txt");
    writeFile(filler, "");
    Load load(context);
    if (!load.dll.loaded()) return;
    scenarios::Run run = load.run(context);
    constexpr std::size_t kMostStreams = 8192;
    std::vector<std::FILE *> taken;
    while (taken.size() < kMostStreams) {
        std::FILE *stream = std::fopen(filler.c_str(), "rb");
        if (stream == nullptr) break;
        taken.push_back(stream);
    }
    const std::int32_t existing = run.beginExport("kept.rwx");
    const std::int32_t fresh = run.beginExport("fresh.rwx");
    for (std::FILE *stream : taken) std::fclose(stream);
    context.report.expect(taken.size() < kMostStreams, "the C library has streams without end");
    run.expectEqual(existing, 0, "MRBeginExport of an existing file with no stream left");
    run.expectEqual(fresh, 0, "MRBeginExport of a new file with no stream left");
    run.expectEqual(run.endExport(), -1, "MREndExport after a failed MRBeginExport");
    expectFile(context, "kept.rwx", earlier, "its earlier bytes");
    context.report.expect(!exists(context.file("fresh.rwx")), "a new file was left behind");
    run.expectEqual(run.beginExport("kept.rwx"), 1, "MRBeginExport once streams are free again");
    run.expectEqual(run.endExport(), 0, "MREndExport");
    context.report.expectNoFailures(run.failures());
    expectFile(context, "kept.rwx", context.fixture("no-layer.rwx"), "a model without layers");
}

// While the export is open, other handles may open its file to read and to
// write; the export still finishes the whole file.
void fileSharedDuringExport(const Context &context) {
    context.report.step("file shared during an export");
    Load load(context);
    if (!load.dll.loaded()) return;
    scenarios::Run run = load.run(context);
    run.expectEqual(run.beginExport("shared.rwx"), 1, "MRBeginExport");
    run.layer(0, {scenarios::unitSquare()});
    const std::string path = context.file("shared.rwx");
    const DWORD everyShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, everyShare, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, everyShare, nullptr, OPEN_EXISTING, 0, nullptr);
    context.report.expect(reader != INVALID_HANDLE_VALUE, "another handle cannot read the open file (error " +
                                                              std::to_string(GetLastError()) + ")");
    context.report.expect(writer != INVALID_HANDLE_VALUE,
                          "another handle cannot open the open file for writing");
    const std::string complete = context.fixture("complete-file.rwx");
    if (reader != INVALID_HANDLE_VALUE) {
        char bytes[4096];
        DWORD read = 0;
        context.report.expect(ReadFile(reader, bytes, sizeof bytes, &read, nullptr) != 0, "ReadFile failed");
        context.report.expect(complete.compare(0, read, bytes, read) == 0,
                              "what another handle reads is not the start of the model");
    }
    run.expectEqual(run.endExport(), 0, "MREndExport while other handles hold the file");
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    context.report.expectNoFailures(run.failures());
    expectFile(context, "shared.rwx", complete, "the complete file");
}

// FreeLibrary in the middle of an export: the runtime's shutdown writes out
// and closes the file, which holds every line so far and no clump.
void unloadDuringExport(const Context &context) {
    context.report.step("FreeLibrary during an export");
    {
        Load load(context);
        if (!load.dll.loaded()) return;
        scenarios::Run run = load.run(context);
        run.expectEqual(run.beginExport("unloaded.rwx"), 1, "MRBeginExport");
        run.layer(0, {scenarios::unitSquare()});
        context.report.expectNoFailures(run.failures());
        load.dll.unload();
    }
    context.report.expect(!quarnelDllIsMapped(), "FreeLibrary left quarnel.dll mapped");
    const std::string complete = context.fixture("complete-file.rwx");
    expectFile(context, "unloaded.rwx", complete.substr(0, complete.find("\tclumpbegin")),
               "every line up to the clump");
    // The module's handle is closed: the file can now be held exclusively.
    HANDLE exclusive = CreateFileA(context.file("unloaded.rwx").c_str(), GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    context.report.expect(exclusive != INVALID_HANDLE_VALUE, "the unloaded module still holds the file open");
    if (exclusive != INVALID_HANDLE_VALUE) CloseHandle(exclusive);
}

// This host started again with `arguments`, inheriting every handle that
// may be inherited, as a host that starts a helper program does.
bool startChild(const std::string &arguments, PROCESS_INFORMATION *process) {
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return false;
    // Appended piece by piece: gcc 12 warns wrongly about "..." + string.
    std::string commandLine(1, '"');
    commandLine.append(self, length).append("\" ").append(arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    *process = PROCESS_INFORMATION{};
    return CreateProcessA(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          process) != 0;
}

void endChild(const PROCESS_INFORMATION &process) {
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// A child process started during an export does not inherit the module's
// handle: once MREndExport has closed it, the file can be renamed while the
// child still runs.
void childStartedDuringExport(const Context &context) {
    context.report.step("child process started during an export");
    Load load(context);
    if (!load.dll.loaded()) return;
    scenarios::Run run = load.run(context);
    run.expectEqual(run.beginExport("child.rwx"), 1, "MRBeginExport");
    PROCESS_INFORMATION child;
    const bool started = startChild(kChildWaits, &child);
    context.report.expect(started,
                          "cannot start a child process (error " + std::to_string(GetLastError()) + ")");
    run.layer(0, {scenarios::unitSquare()});
    run.expectEqual(run.endExport(), 0, "MREndExport");
    context.report.expectNoFailures(run.failures());
    const bool renamed =
        MoveFileA(context.file("child.rwx").c_str(), context.file("child-renamed.rwx").c_str()) != 0;
    context.report.expect(renamed, "the file cannot be renamed while the child runs (error " +
                                       std::to_string(GetLastError()) + "): the child inherited it");
    if (started) endChild(child);
    if (renamed)
        expectFile(context, "child-renamed.rwx", context.fixture("complete-file.rwx"), "the complete file");
}

constexpr DWORD kExitedDuringExport = 42;

// ExitProcess in the middle of an export, in a child process: the file holds
// every line so far and no clump, as after FreeLibrary.
void exitDuringExport(const Context &context) {
    context.report.step("ExitProcess during an export");
    const std::string path = context.file("exited.rwx");
    PROCESS_INFORMATION child;
    std::string arguments = kChildExitsDuringExport;
    arguments.append(" \"").append(context.paths.dll).append("\" \"").append(path).append("\"");
    if (!startChild(arguments, &child)) {
        context.report.fail("cannot start a child process (error " + std::to_string(GetLastError()) + ")");
        return;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(child.hProcess, &exitCode);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    context.report.expect(
        exitCode == kExitedDuringExport,
        "the child did not reach ExitProcess in the export (exit code " + std::to_string(exitCode) + ")");
    const std::string complete = context.fixture("complete-file.rwx");
    expectFile(context, "exited.rwx", complete.substr(0, complete.find("\tclumpbegin")),
               "every line up to the clump");
}

// The child's half of exitDuringExport: an export of one layer into `path`,
// then ExitProcess with no MREndExport.
int exitDuringExportInChild(const std::string &dll, const std::string &path) {
    LoadedDll loaded(dll);
    if (!loaded.loaded()) return 1;
    scenarios::Run run(shimsFor(entryPointsIn(describedRecord(loaded))), "");
    if (run.beginExportAt(path) != 1) return 1;
    run.layer(0, {scenarios::unitSquare()});
    if (!run.failures().empty()) return 1;
    ExitProcess(kExitedDuringExport);
    return 1;
}

}  // namespace

int runChild(int argc, char **argv) {
    const std::string mode = argv[1];
    if (mode == kChildWaits && argc == 2) {
        // Ended by the parent; the limit only keeps a lost child from
        // outliving the test run.
        Sleep(10 * 60 * 1000);
        return 0;
    }
    if (mode == kChildExitsDuringExport && argc == 4) return exitDuringExportInChild(argv[2], argv[3]);
    return 2;
}

void checkWindowsBehaviour(const HostPaths &paths, Report &report) {
    const Context context{paths, joinPath(paths.output, "windows"), report};
    makeFolder(context.folder);
    threadNotifications(context);
    missingFolder(context);
    fileHeldWithoutSharing(context);
    noStreamLeft(context);
    fileSharedDuringExport(context);
    unloadDuringExport(context);
    childStartedDuringExport(context);
    exitDuringExport(context);
}

}  // namespace quarnel::windows_host
