// Fuzzes the RTF reader: malformed input may only end in tavenor::Error, and
// a document that was read is written and read again with the same text and
// attributes. Run without a corpus directory, it seeds itself from the
// committed corpus (read-only, through -seed_inputs).

#include "error.h"
#include "rtf.h"
#include "rtfreader.h"
#include "rtftestutil.h"

#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Checks the reader in two stages: the parsed structure first, then a round trip through a text
// document and back. Input that parse refuses goes to load instead, where one particular error is
// acceptable. Each broken expectation ends in failure, which prints both texts and aborts so that
// the fuzzer records a crash. An exception other than tavenor::Error is not caught and ends the
// run as well.
[[noreturn]] void failure(const char *what, const QString &a = {}, const QString &b = {})
{
    std::fprintf(stderr, "%s\n--- first\n%s\n--- second\n%s\n", what, qPrintable(a), qPrintable(b));
    std::abort();
}

// Paragraphs must tile the runs, and runs must tile the text, without gaps or overlaps. With 3
// runs, paragraphs 0-2, 2-2 and 2-3 pass: a paragraph may be empty.
void checkShape(const tavenor::rtf::ParsedDocument &p)
{
    std::size_t run = 0;
    for (const auto &para : p.paragraphs) {
        if (para.firstRun != run || para.endRun < para.firstRun || para.endRun > p.runs.size())
            failure("paragraphs do not cover the runs in order");
        if (std::size_t(para.markFormat) >= p.formats.size())
            failure("paragraph mark format out of range");
        run = para.endRun;
    }
    // Even an empty text needs one paragraph.
    if (run != p.runs.size() || p.paragraphs.empty())
        failure("runs outside paragraphs");
    qsizetype at = 0;
    for (const auto &r : p.runs) {
        // Unlike a paragraph, a run may not be empty. For 9 characters, runs 0-4 and 4-9 pass,
        // while 0-4 and 5-9 fail at the second.
        if (r.begin != at || r.end <= r.begin || r.end > p.text.size()
            || std::size_t(r.format) >= p.formats.size())
            failure("run out of range");
        at = r.end;
    }
    if (at != p.text.size())
        failure("text outside runs");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    for (int i = 1; i < *argc; ++i) {
        if ((*argv)[i][0] != '-' || std::strncmp((*argv)[i], "-seed_inputs", 12) == 0)
            return 0; // a corpus or seeds of the caller's own
    }
    // Static, like args below, because argv keeps pointing into both after this function returns.
    static std::string seeds = "-seed_inputs=";
    std::error_code ec;
    bool first = true;
    for (const auto &entry : std::filesystem::directory_iterator(RTF_FUZZ_SEEDS, ec)) {
        if (!entry.is_regular_file())
            continue;
        seeds += (first ? "" : ",") + entry.path().string();
        first = false;
    }
    // An empty or unreadable seed folder leaves the command line as it was.
    if (first)
        return 0;
    static std::vector<char *> args;
    args.assign(*argv, *argv + *argc);
    args.push_back(seeds.data());
    // argv ends in a null pointer, which argc does not count, hence the minus one.
    args.push_back(nullptr);
    *argc = int(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    tavenor::rtf::ParsedDocument parsed;
    try {
        parsed = tavenor::rtf::parse(bytes);
    } catch (const tavenor::Error &) {
        // Refused as RTF: the loader falls back to plain text or fails cleanly.
        QTextDocument doc;
        try {
            tavenor::rtf::load(bytes, doc);
        } catch (const tavenor::Error &e) {
            if (e.message() != QLatin1StringView("Failed to Load Stream"))
                failure("unexpected load error", e.message());
        }
        return 0;
    }
    // Must come before build, so that a bad index is reported here and not met while building.
    checkShape(parsed);

    QTextDocument doc;
    tavenor::rtf::build(parsed, doc);
    const QByteArray written = tavenor::rtf::write(doc);
    QTextDocument again;
    try {
        tavenor::rtf::read(written, again);
    } catch (const tavenor::Error &e) {
        // Raw input may be refused, but the writer's own output may not.
        failure("written document refused", e.message(), QString::fromLatin1(written));
    }
    // Compares the two documents, not the RTF bytes, so the written form may differ from the
    // input.
    const QString first = rtftest::describe(doc);
    const QString second = rtftest::describe(again);
    if (first != second)
        failure("document changed by a write and read", first, second);
    return 0;
}
