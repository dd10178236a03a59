#pragma once

// Adds the committed seed inputs to a fuzzer's command line when it was started without a
// corpus of its own, as "-seed_inputs=a,b,..." (read-only: nothing is written to the folder).

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// A fuzzer's own check: a failed one is a crash the fuzzer reports.
#define CHECK(cond)                                                                               \
    do {                                                                                          \
        if (!(cond))                                                                              \
            std::abort();                                                                         \
    } while (0)

namespace tavenor::fuzz {

inline void addSeedInputs(int *argc, char ***argv, const char *seedDir)
{
    for (int i = 1; i < *argc; ++i) {
        if ((*argv)[i][0] != '-' || std::strncmp((*argv)[i], "-seed_inputs", 12) == 0)
            return; // a corpus or seeds were given
    }
    std::string list;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(seedDir, ec)) {
        if (!entry.is_regular_file())
            continue;
        if (!list.empty())
            list += ',';
        list += entry.path().string();
    }
    if (list.empty())
        return;
    static std::string flag;
    static std::vector<char *> args;
    flag = "-seed_inputs=" + list;
    args.assign(*argv, *argv + *argc);
    args.push_back(flag.data());
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
}

} // namespace tavenor::fuzz
