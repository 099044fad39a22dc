// A child process with modes, for tests of the runner and the interpreter:
//   testchild print TEXT     prints TEXT with \n, \r, \t, \0 and \xHH escapes decoded
//   testchild env NAME       prints NAME=value, or NAME unset
//   testchild bytes N        writes N bytes to stdout
//   testchild count          reads stdin to its end and prints how many bytes came
//   testchild exit N         exits with status N
//   testchild sleep MS       waits, then exits 0
//   testchild ppid           prints the parent process id (POSIX)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    const std::string arg = argc > 2 ? argv[2] : "";
    if (mode == "print") {
        std::string out;
        for (std::size_t i = 0; i < arg.size(); ++i) {
            if (arg[i] != '\\' || i + 1 == arg.size()) {
                out += arg[i];
                continue;
            }
            const char e = arg[++i];
            if (e == 'n')
                out += '\n';
            else if (e == 'r')
                out += '\r';
            else if (e == 't')
                out += '\t';
            else if (e == '0')
                out += '\0';
            else if (e == 'x' && i + 2 < arg.size() + 1) {
                out += static_cast<char>(std::strtol(arg.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            } else
                out += e;
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }
    if (mode == "env") {
        const char* v = std::getenv(arg.c_str());
        std::printf(v ? "%s=%s\n" : "%s unset\n", arg.c_str(), v ? v : "");
        return 0;
    }
    if (mode == "bytes") {
        long long n = std::atoll(arg.c_str());
        std::vector<char> buf(1 << 16, 'x');
        while (n > 0) {
            const auto chunk = static_cast<std::size_t>(std::min<long long>(n, 1 << 16));
            if (std::fwrite(buf.data(), 1, chunk, stdout) != chunk)
                return 1;
            n -= static_cast<long long>(chunk);
        }
        return 0;
    }
    if (mode == "count") {
        std::vector<char> buf(1 << 16);
        long long total = 0;
        std::size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), stdin)) > 0)
            total += static_cast<long long>(n);
        std::printf("%lld\n", total);
        return 0;
    }
#ifndef _WIN32
    if (mode == "ppid") {
        std::printf("%ld\n", static_cast<long>(getppid()));
        return 0;
    }
#endif
    if (mode == "exit")
        return std::atoi(arg.c_str());
    if (mode == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(arg.c_str())));
        return 0;
    }
    return 2;
}
