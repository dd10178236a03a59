#include "pageterms.h"

#include "textfold.h"

namespace tavenor::search {

namespace {

// The longest word the term generator keeps (its default), in bytes.
constexpr size_t kMaxWordBytes = 64;
// Words remembered with their stems; a course of endless distinct words starts again.
constexpr size_t kMaxKnownWords = 200000;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// ASCII punctuation that never joins words for the generator. Left out: the underscore (a word
// character), the apostrophe and "&" (inside words), "+" and "#" (ending words: "C++", "C#").
// Digits are not letters, so the joining of "3,14" or "1.000" never reaches here.
bool isPlainPunctuation(char c)
{
    switch (c) {
    case '!': case '"': case '$': case '%': case '(': case ')': case '*': case ',': case '-':
    case '.': case '/': case ':': case ';': case '<': case '=': case '>': case '?': case '@':
    case '[': case '\\': case ']': case '^': case '`': case '{': case '|': case '}': case '~':
        return true;
    default:
        return false;
    }
}

// The stemmer's answers, remembered, for the words the generator stems.
class RememberingStemmer final : public Xapian::StemImplementation {
public:
    std::string operator()(const std::string &word) override
    {
        if (const auto found = m_known.find(word); found != m_known.end())
            return found->second;
        std::string stem = m_stem(word);
        if (m_known.size() >= kMaxKnownWords)
            m_known.clear();
        m_known.emplace(word, stem);
        return stem;
    }
    std::string get_description() const override { return m_stem.get_description(); }

private:
    Xapian::Stem m_stem{kStemLanguage};
    std::unordered_map<std::string, std::string> m_known;
};

} // namespace

PageTerms::PageTerms()
    : m_stem(new RememberingStemmer) // the handle owns it; its count of users is not atomic
{
    m_generator.set_stemmer(m_stem);
    m_generator.set_stemming_strategy(Xapian::TermGenerator::STEM_ALL);
}

void PageTerms::begin(Xapian::Document &doc)
{
    m_doc = doc;
    m_generator.set_document(doc);
    m_used.clear();
    if (m_known.size() >= kMaxKnownWords)
        m_known.clear();
    ++m_page;
}

void PageTerms::add(std::string_view utf8, Xapian::termcount weight)
{
    m_folded.clear();
    appendFoldedUtf8(utf8, m_folded);
    const char *p = m_folded.data();
    const char *const end = p + m_folded.size();
    // Runs of anything but white space: the generator never joins words across white space.
    while (p < end) {
        while (p < end && isSpace(*p))
            ++p;
        const char *const run = p;
        while (p < end && !isSpace(*p))
            ++p;
        if (run != p && !addPlain(run, p, weight))
            m_generator.index_text_without_positions(std::string(run, p), weight);
    }
}

bool PageTerms::addPlain(const char *begin, const char *end, Xapian::termcount weight)
{
    const char *p = begin;
    while (p < end && isPlainPunctuation(*p))
        ++p;
    const char *const word = p;
    while (p < end && isLetter(*p))
        ++p;
    const char *const wordEnd = p;
    while (p < end && isPlainPunctuation(*p))
        ++p;
    if (p != end || size_t(wordEnd - word) > kMaxWordBytes)
        return false;
    if (word == wordEnd)
        return true; // punctuation only
    m_word.assign(word, wordEnd);
    for (char &c : m_word) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    auto found = m_known.find(m_word);
    if (found == m_known.end())
        found = m_known.emplace(m_word, Known{m_stem(m_word)}).first;
    Known &known = found->second;
    if (known.stem.empty())
        return true; // the generator leaves such words out too
    if (known.page != m_page) {
        known.page = m_page;
        known.wdf = 0;
        m_used.push_back(&known);
    }
    known.wdf += weight;
    return true;
}

void PageTerms::end()
{
    for (const Known *known : m_used)
        m_doc.add_term(known->stem, known->wdf);
    m_used.clear();
    // Let go of the document: Xapian's handles count their users without atomics, and the
    // document goes on to another thread.
    m_generator.set_document(Xapian::Document());
    m_doc = Xapian::Document();
}

} // namespace tavenor::search
