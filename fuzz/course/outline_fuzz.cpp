// The outline reader: cutting, tree building and the icon pass, with the tree's invariants
// checked on every input.

#include "coursetext.h"
#include "error.h"
#include "outline.h"
#include "memoryfile.h"
#include "seeds.h"

#include <algorithm>
#include <cstdlib>

using namespace tavenor;
using namespace tavenor::course;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    tavenor::fuzz::addSeedInputs(argc, argv, TAVENOR_SEED_DIR);
    return 0;
}

namespace {

// The entries must form a pre-order tree with consistent links, rows and child counts.
void checkTree(const std::vector<OutlineEntry> &entries)
{
    std::vector<int> children(entries.size(), 0);
    int top = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const OutlineEntry &e = entries[i];
        CHECK(e.parent >= -1 && e.parent < int(i));
        if (e.parent < 0) {
            CHECK(e.depth == 0);
            CHECK(e.row == top++);
        } else {
            CHECK(e.depth == entries[size_t(e.parent)].depth + 1);
            CHECK(e.row == children[size_t(e.parent)]++);
            // The parent is the previous entry or one of its ancestors.
            int a = int(i) - 1;
            while (a >= 0 && a != e.parent)
                a = entries[size_t(a)].parent;
            CHECK(a == e.parent);
        }
    }
    for (size_t i = 0; i < entries.size(); ++i)
        CHECK(entries[i].childCount == children[i]);
}

std::vector<OutlineEntry> entriesOf(const OutlineStore &store)
{
    return {store.begin(), store.end()};
}

// Every entry is found again as its parent's child at its row.
void checkChildren(const OutlineStore &store)
{
    for (int i = 0; i < store.size(); ++i)
        CHECK(store.childAt(store.parent(i), store.row(i)) == i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::vector<OutlineLine> lines = splitOutline(bytes);
    for (const OutlineLine &line : lines) {
        CHECK(line.depth >= 0);
        CHECK(!line.text.contains('\r') && !line.text.contains('\n') && !line.text.contains('\0'));
        CHECK(line.text.isEmpty() || (line.text[0] != ' ' && line.text[0] != '\t'));
    }

    OutlineStore viaLinesStore;
    bool failedViaLines = false;
    QString messageViaLines;
    try {
        buildOutline(lines, viaLinesStore);
        CHECK(size_t(viaLinesStore.size()) == lines.size());
    } catch (const Error &e) {
        failedViaLines = true;
        messageViaLines = e.message();
        CHECK(size_t(viaLinesStore.size()) < lines.size());
        CHECK(e.message().startsWith(QLatin1String("Invalid level (")));
    }
    const std::vector<OutlineEntry> viaLines = entriesOf(viaLinesStore);
    checkTree(viaLines);
    checkChildren(viaLinesStore);
    for (size_t i = 0; i < viaLines.size(); ++i) {
        if (i > 0)
            CHECK(viaLines[i].depth == lines[i].depth);
    }

    // The loader's direct path must agree with the line-by-line one.
    OutlineStore directStore;
    bool failedDirect = false;
    try {
        buildOutlineFromBytes(bytes, directStore);
    } catch (const Error &e) {
        failedDirect = true;
        CHECK(e.message() == messageViaLines);
    }
    CHECK(failedDirect == failedViaLines);
    const std::vector<OutlineEntry> direct = entriesOf(directStore);
    CHECK(direct.size() == viaLines.size());
    for (size_t i = 0; i < direct.size(); ++i) {
        CHECK(direct[i].text == viaLines[i].text);
        CHECK(direct[i].parent == viaLines[i].parent);
    }

    // Fed in small blocks (1-16 bytes, picked by the first byte), the stream builds the same,
    // with the texts left in the file and read back from there.
    if (size > 0) {
        const qsizetype step = 1 + data[0] % 16;
        const auto file = tavenor::fuzz::fileHolding("indices.dat", data, size);
        OutlineStore streamedStore;
        bool failedStreamed = false;
        try {
            OutlineStream stream(streamedStore, file);
            for (qsizetype at = 0; at < bytes.size(); at += step) {
                if (!stream.feed(bytes.sliced(at, std::min(step, bytes.size() - at))))
                    break;
            }
            stream.finish();
        } catch (const Error &e) {
            failedStreamed = true;
            CHECK(e.message() == messageViaLines);
        }
        CHECK(failedStreamed == failedViaLines);
        const std::vector<OutlineEntry> streamed = entriesOf(streamedStore);
        CHECK(streamed.size() == viaLines.size());
        for (size_t i = 0; i < streamed.size(); ++i) {
            CHECK(streamed[i].text == viaLines[i].text);
            CHECK(streamed[i].parent == viaLines[i].parent);
            CHECK(streamedStore.shownText(int(i)) == OutlineStore::shownText(streamed[i].text));
        }
    }

    assignIcons(directStore);
    for (const OutlineEntry &e : directStore)
        CHECK(e.image == (e.childCount > 0 ? 2 * e.depth : 8));
    // What the tree shows is the start of the whole text.
    for (int i = 0; i < directStore.size(); ++i)
        CHECK(directStore.shownText(i) == OutlineStore::shownText(directStore.text(i)));

    // Decoding never loses characters: UTF-8 round-trips, Windows-1252 gives one per byte.
    QString checked;
    CHECK(tryDecodeUtf8(bytes, checked) == isValidUtf8(bytes));
    const QString text = decodeCourseText(bytes);
    if (isValidUtf8(bytes))
        CHECK(text.toUtf8() == bytes);
    else
        CHECK(text.size() == bytes.size());
    return 0;
}
