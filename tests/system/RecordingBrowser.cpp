// A browser that records what it was started with, beside itself, in
// "record": its working folder, its open descriptors, what its standard
// input reads from and its environment, one per line, each block after a
// line naming it.
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

extern char** environ;

int main(int, char* argv[])
{
    std::string self = argv[0];
    const std::string folder = self.substr(0, self.rfind('/'));
    std::string record = "[folder]\n";
    char here[4096] = {};
    record += ::getcwd(here, sizeof here) ? here : "?";
    record += "\n[descriptors]\n";
    // Asked before anything is opened here, so every one found was inherited.
    for (int fd = 0; fd < 1024; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0)
            record += std::to_string(fd) + "\n";
    }
    record += "[stdin]\n";
    char input[4096] = {};
    const ssize_t length = ::readlink("/proc/self/fd/0", input, sizeof input - 1);
    record += length > 0 ? input : "?";
    record += "\n[environment]\n";
    for (char** variable = environ; *variable; ++variable)
        record += std::string(*variable) + "\n";
    // Written under another name, then renamed: once there, it is whole.
    const std::string partial = folder + "/record.partial";
    FILE* out = std::fopen(partial.c_str(), "w");
    if (!out)
        return 1;
    std::fwrite(record.data(), 1, record.size(), out);
    std::fclose(out);
    return std::rename(partial.c_str(), (folder + "/record").c_str()) == 0 ? 0 : 1;
}
