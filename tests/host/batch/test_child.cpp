// A child process that misbehaves on request, for the batch's runner tests,
// and a stand-in worker that crashes or hangs on files named for it and runs
// the export tool on every other file.
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void hang() {
    for (;;) pause();
}

}  // namespace

int main(int argc, char **argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "exit" && argc == 4) {  // exit CODE MESSAGE
        std::fprintf(stderr, "some chatter first\n%s\n", argv[3]);
        return std::atoi(argv[2]);
    }
    if (mode == "signal" && argc == 3) {  // signal NUMBER
        // Past any handler a sanitizer installed, as a real crash would be.
        signal(std::atoi(argv[2]), SIG_DFL);
        raise(std::atoi(argv[2]));
        return 99;
    }
    if (mode == "hang") hang();
    if (mode == "hang-silently") {  // closes its output first
        close(STDOUT_FILENO);
        close(STDERR_FILENO);
        hang();
    }
    if (mode == "grandchild" && argc == 4) {  // grandchild PIDFILE (hang|exit)
        const pid_t grandchild = fork();
        if (grandchild == 0) hang();
        if (FILE *file = std::fopen(argv[2], "w")) {
            std::fprintf(file, "%d\n", static_cast<int>(grandchild));
            std::fclose(file);
        }
        if (std::string(argv[3]) == "hang") hang();
        return 0;
    }
    if (mode == "flood" && argc == 3) {  // flood BYTES, then fails
        const std::string chunk(4095, 'x');
        for (long written = 0; written < std::atol(argv[2]); written += 4096)
            std::printf("%s\n", chunk.c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "tool: error: the reason after the flood\n");
        return 3;
    }
    if (mode == "worker" && argc >= 3) {  // worker IN ARGS...: the tool, unless IN's name says otherwise
        const std::string input = argv[2];
        const std::string name = input.substr(input.find_last_of('/') + 1);
        if (name.rfind("crash", 0) == 0) {
            signal(SIGSEGV, SIG_DFL);
            raise(SIGSEGV);
        }
        if (name.rfind("hang", 0) == 0) hang();
        std::vector<char *> arguments = {const_cast<char *>(QUARNEL_EXPORT_TOOL)};
        for (int i = 2; i <= argc; ++i) arguments.push_back(argv[i]);
        execv(QUARNEL_EXPORT_TOOL, arguments.data());
        std::fprintf(stderr, "worker: error: cannot run the export tool: %s\n", strerror(errno));
        return 5;
    }
    std::fprintf(stderr, "usage: %s exit|signal|hang|hang-silently|grandchild|flood|worker ...\n", argv[0]);
    return 2;
}
