// The page-list reader over an in-memory device. The first input byte picks how many bytes each
// read hands out, so that line ends and Ctrl-Z fall across reads; the result must not depend on it.

#include "error.h"
#include "pagelist.h"
#include "memoryfile.h"
#include "seeds.h"

#include <QBuffer>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace tavenor;
using namespace tavenor::course;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    tavenor::fuzz::addSeedInputs(argc, argv, TAVENOR_SEED_DIR);
    return 0;
}

namespace {

class ChunkedDevice : public QIODevice {
public:
    ChunkedDevice(QByteArray data, qint64 step) : m_data(std::move(data)), m_step(step)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *out, qint64 maxSize) override
    {
        const qint64 n = std::min({maxSize, m_step, qint64(m_data.size()) - m_pos});
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_step;
    qint64 m_pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qint64 step = 1 + data[0] % 16;
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    PageList wholeList;
    readPageList(buffer, wholeList);
    const QStringList whole = wholeList.toStringList();

    // Read in small pieces, with the names left in the file and read back from there.
    const auto file = tavenor::fuzz::fileHolding("paginas.txt", bytes.constData(), size_t(bytes.size()));
    ChunkedDevice chunked(bytes, step);
    PageList pieces;
    pieces.useFile(file);
    readPageList(chunked, pieces);
    CHECK(whole == pieces.toStringList());
    CHECK(pieces.encoding() == wholeList.encoding());
    // Names looked up one by one, last first, are the names listed in order; so are the names
    // walked from any point on.
    for (qsizetype i = wholeList.size() - 1; i >= 0; --i) {
        CHECK(wholeList.at(i) == whole.at(i));
        CHECK(pieces.at(i) == whole.at(i));
    }
    const qsizetype from = whole.isEmpty() ? 0 : qsizetype(data[0]) % whole.size();
    for (const PageList *list : {&wholeList, &pieces}) {
        qsizetype next = from;
        list->forEachFrom(from, [&](qsizetype i, const QByteArray &name) {
            CHECK(i == next++);
            CHECK(decodeAs(list->encoding(), name) == whole.at(i));
            return false;
        });
        CHECK(next == (whole.isEmpty() ? 0 : whole.size()));
    }

    // Entries hold no CR and no Ctrl-Z, and there are no more of them than line ends plus one.
    const qsizetype end = bytes.indexOf('\x1A') < 0 ? bytes.size() : bytes.indexOf('\x1A');
    const qsizetype crs = QByteArrayView(bytes).first(end).count('\r');
    CHECK(whole.size() <= crs + 1);
    qsizetype chars = 0;
    for (const QString &s : whole) {
        CHECK(!s.contains(u'\r') && !s.contains(QChar(0x1A)));
        chars += s.size();
    }
    CHECK(chars <= end);
    return 0;
}
