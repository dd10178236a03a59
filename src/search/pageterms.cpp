#include "pageterms.h"

#include "textfold.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <unordered_set>

namespace tavenor::search {

namespace {

// The longest word the term generator keeps (its default), in bytes.
constexpr size_t kMaxWordBytes = 64;
// Words remembered with their terms; a course of endless distinct words starts again.
constexpr size_t kMaxKnownWords = 200000;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Calls `run(begin, end)` for each run of anything but white space, in order.
template <class Run>
void forEachRun(std::string_view utf8, Run &&run)
{
    const char *p = utf8.data();
    const char *const end = p + utf8.size();
    while (p < end) {
        while (p < end && isSpace(*p))
            ++p;
        const char *const begin = p;
        while (p < end && !isSpace(*p))
            ++p;
        if (begin != p)
            run(begin, p);
    }
}

bool isAsciiLetter(char c)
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

// Letters with marks below U+0250 (two UTF-8 bytes) whose lower case stays there: the lower
// case code point, or 0 for anything the quick path leaves to the generator.
constexpr char16_t kLetterTableSize = 0x0250;

const std::array<char16_t, kLetterTableSize> &lowerLetters()
{
    static const std::array<char16_t, kLetterTableSize> table = [] {
        std::array<char16_t, kLetterTableSize> t{};
        for (char16_t c = 0x80; c < kLetterTableSize; ++c) {
            const QChar ch(c);
            const char16_t lower = ch.toLower().unicode();
            // A capital Qt does not lower ("İ") is lowered by the generator its own way.
            const bool unlowered = lower == c && (ch.isUpper() || ch.isTitleCase());
            if (ch.isLetter() && lower < kLetterTableSize && !unlowered)
                t[c] = lower;
        }
        return t;
    }();
    return table;
}

void appendUtf8(char16_t c, std::string &out)
{
    if (c < 0x80) {
        out += char(c);
    } else {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
}

// A plain "-cion" or "-sion" is "-ción" or "-sión" written without its accent: the stemmer only
// knows the accented suffix. The same for "-logia(s)".
std::string withSuffixAccent(const std::string &word)
{
    static const std::array<std::pair<std::string_view, std::string_view>, 4> suffixes = {{
        {"cion", "ci\xc3\xb3n"}, {"sion", "si\xc3\xb3n"},
        {"logia", "log\xc3\xad" "a"}, {"logias", "log\xc3\xad" "as"},
    }};
    for (const auto &[plain, accented] : suffixes) {
        if (word.size() > plain.size() + 1 && std::string_view(word).substr(word.size() - plain.size()) == plain)
            return word.substr(0, word.size() - plain.size()) + std::string(accented);
    }
    return word;
}

// The Spanish stemmer on the word as written, then the fold; the answers remembered.
class StemThenFold final : public Xapian::StemImplementation {
public:
    std::string operator()(const std::string &word) override
    {
        if (const auto found = m_known.find(word); found != m_known.end())
            return found->second;
        std::string folded;
        appendFoldedUtf8(m_stem(withSuffixAccent(word)), folded);
        if (m_known.size() >= kMaxKnownWords)
            m_known.clear();
        m_known.emplace(word, folded);
        return folded;
    }
    std::string get_description() const override { return "fold(" + m_stem.get_description() + ")"; }

private:
    Xapian::Stem m_stem{kStemLanguage};
    std::unordered_map<std::string, std::string> m_known;
};

std::string foldedUtf8(std::string_view text)
{
    std::string out;
    appendFoldedUtf8(text, out);
    return out;
}

} // namespace

Xapian::Stem indexStemmer()
{
    return Xapian::Stem(new StemThenFold); // the handle owns it; its count of users is not atomic
}

const Xapian::Stopper &commonWords()
{
    static const Xapian::SimpleStopper stopper(stopWords().begin(), stopWords().end());
    return stopper;
}

PageTerms::PageTerms()
    : m_stem(indexStemmer())
{
    m_generator.set_stemmer(m_stem);
    m_generator.set_stemming_strategy(Xapian::TermGenerator::STEM_SOME);
    m_generator.set_stopper(&commonWords());
    m_generator.set_stopper_strategy(Xapian::TermGenerator::STOP_ALL);
}

void PageTerms::begin(Xapian::Document &doc)
{
    m_doc = doc;
    m_used.clear();
    m_pairs.clear();
    if (m_known.size() >= kMaxKnownWords)
        m_known.clear();
    if (m_formsNoted.size() >= kMaxKnownWords)
        m_formsNoted.clear();
    ++m_page;
}

void PageTerms::add(std::string_view utf8, Xapian::termcount weight)
{
    m_partHasWord = false; // a phrase never runs from one part into the next
    // Runs of anything but white space: the generator never joins words across white space.
    forEachRun(utf8, [&](const char *begin, const char *end) { addRun(begin, end, weight); });
}

// Whether a run is one plain word between punctuation (or punctuation only); `known` is then
// the word's terms (null for punctuation only).
bool PageTerms::plainWord(const char *begin, const char *end, Known *&known)
{
    known = nullptr;
    const auto &lower = lowerLetters();
    const char *p = begin;
    while (p < end && isPlainPunctuation(*p))
        ++p;
    m_word.clear();
    while (p < end) {
        if (isAsciiLetter(*p)) {
            m_word += char(*p | 0x20);
            ++p;
            continue;
        }
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0xC2 || b > 0xC9 || p + 1 >= end || (static_cast<unsigned char>(p[1]) & 0xC0) != 0x80)
            break;
        // Lead bytes up to 0xC9 reach U+027F: the table ends at U+024F.
        const char16_t c = char16_t(((b & 0x1F) << 6) | (static_cast<unsigned char>(p[1]) & 0x3F));
        if (c >= kLetterTableSize || !lower[c])
            break;
        appendUtf8(lower[c], m_word);
        p += 2;
    }
    while (p < end && isPlainPunctuation(*p))
        ++p;
    if (p != end || m_word.size() > kMaxWordBytes)
        return false;
    if (m_word.empty())
        return true; // punctuation only
    auto found = m_known.find(m_word);
    if (found == m_known.end())
        found = m_known.emplace(m_word, Known{foldedUtf8(m_word), stemTerm(m_word), commonWords()(m_word)}).first;
    if (found->second.hash == 0)
        found->second.hash = PairFilter::wordHash(found->second.exact);
    known = &found->second;
    return true;
}

void PageTerms::addRun(const char *begin, const char *end, Xapian::termcount weight)
{
    Known *known = nullptr;
    if (!plainWord(begin, end, known)) {
        addGenerated(std::string(begin, end), weight);
        return;
    }
    if (!known || known->common)
        return;
    notePair(known->hash);
    if (!known->formNoted) {
        known->formNoted = true;
        if (!known->stem.empty())
            m_newForms.emplace_back(known->stem, known->exact);
    }
    // Counted here and added once at the end: adding a term looks it up in the document.
    if (known->page != m_page) {
        known->page = m_page;
        known->wdf = 0;
        m_used.push_back(known);
    }
    known->wdf += weight;
}

void PageTerms::addGenerated(const std::string &run, Xapian::termcount weight)
{
    // The generator's words are in lower case, not folded: they are folded on the way over.
    generatedWords(run, [&](const std::string &lower, const std::string &stem) {
        const std::string exact = foldedUtf8(lower);
        notePair(PairFilter::wordHash(exact));
        m_doc.add_term(exact, weight);
        if (!stem.empty())
            noteForm(stem, exact);
    });
    for (const std::string &name : nameTerms(run))
        m_doc.add_term(name, weight);
}

void PageTerms::notePair(std::uint64_t wordHash)
{
    if (m_partHasWord)
        m_pairs.add(PairFilter::pairHash(m_lastWord, wordHash));
    m_lastWord = wordHash;
    m_partHasWord = true;
}

void PageTerms::noteForm(const std::string &stem, const std::string &exact)
{
    if (m_formsNoted.insert(stem + '\0' + exact).second)
        m_newForms.emplace_back(stem, exact);
}

void PageTerms::end()
{
    for (const Known *known : m_used)
        m_doc.add_term(known->exact, known->wdf);
    m_pairFilter = m_pairs.bytes();
    m_pairs.clear();
    m_used.clear();
    // Let go of the document: Xapian's handles count their users without atomics, and the
    // document goes on to another thread.
    m_doc = Xapian::Document();
}

std::string PageTerms::stemTerm(const std::string &lower)
{
    const std::string stem = m_stem(lower);
    return stem.empty() ? std::string() : kStemPrefix + stem;
}

void PageTerms::generatedWords(const std::string &run,
                               const std::function<void(const std::string &word, std::string stem)> &word)
{
    Xapian::Document words;
    m_generator.set_document(words);
    m_generator.set_termpos(0);
    m_generator.index_text(run);
    m_generator.set_document(Xapian::Document());
    std::vector<std::pair<Xapian::termpos, std::string>> inOrder;
    std::unordered_set<std::string> stems;
    for (auto t = words.termlist_begin(); t != words.termlist_end(); ++t) {
        if ((*t).front() == kStemPrefix)
            stems.insert(*t);
        for (auto pos = t.positionlist_begin(); pos != t.positionlist_end(); ++pos)
            inOrder.emplace_back(*pos, *t);
    }
    std::sort(inOrder.begin(), inOrder.end());
    for (const auto &[pos, lower] : inOrder) {
        std::string stem = stemTerm(lower);
        if (!stems.count(stem))
            stem.clear();
        word(lower, std::move(stem));
    }
}

std::vector<PageTerms::Word> PageTerms::words(std::string_view utf8)
{
    if (m_known.size() >= kMaxKnownWords)
        m_known.clear();
    std::vector<Word> out;
    forEachRun(utf8, [&](const char *run, const char *p) {
        if (Known *known = nullptr; plainWord(run, p, known)) {
            if (known)
                out.push_back({known->exact, known->stem, known->common});
            return;
        }
        generatedWords(std::string(run, p), [&](const std::string &lower, std::string stem) {
            out.push_back({foldedUtf8(lower), std::move(stem)});
        });
    });
    return out;
}

void PageTerms::forEachWord(std::string_view utf8, const std::function<void(const std::string &exact, bool common)> &word)
{
    if (m_known.size() >= kMaxKnownWords)
        m_known.clear();
    forEachRun(utf8, [&](const char *run, const char *p) {
        if (Known *known = nullptr; plainWord(run, p, known)) {
            if (known)
                word(known->exact, known->common);
            return;
        }
        generatedWords(std::string(run, p), [&](const std::string &lower, const std::string &) {
            word(foldedUtf8(lower), false);
        });
    });
}

namespace {

bool isAsciiWordChar(char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9');
}

// A name as the index keeps it: "N", then the name in lower case with its accents folded; "" when
// `name` has no joiner or no letter, or punctuation that is no joiner.
std::string nameOf(std::string_view name)
{
    if (name.size() > kMaxWordBytes)
        return {};
    bool joined = false;
    bool letter = false;
    for (char c : name) {
        if (c == '.' || c == '/' || c == '-' || c == '_')
            joined = true;
        else if (isAsciiLetter(c) || static_cast<unsigned char>(c) >= 0x80)
            letter = true;
        else if (!isAsciiWordChar(c))
            return {};
    }
    if (!joined || !letter)
        return {};
    std::string term(1, PageTerms::kNamePrefix);
    appendFoldedUtf8(name, term);
    for (size_t i = 1; i < term.size(); ++i) {
        if (term[i] >= 'A' && term[i] <= 'Z')
            term[i] = char(term[i] - 'A' + 'a');
    }
    return term;
}

// Punctuation around a name is not part of it: "(sources.list)," or "/etc/apt/".
std::string_view trimmedName(std::string_view utf8)
{
    size_t first = 0;
    size_t last = utf8.size();
    while (first < last && static_cast<unsigned char>(utf8[first]) < 0x80 && !isAsciiWordChar(utf8[first]))
        ++first;
    while (last > first && static_cast<unsigned char>(utf8[last - 1]) < 0x80 && !isAsciiWordChar(utf8[last - 1]))
        --last;
    return utf8.substr(first, last - first);
}

// A path is found by any run of its folders too: "/etc/apt" in "/etc/apt/sources.list".
constexpr size_t kMaxPathParts = 8;

} // namespace

std::string PageTerms::nameTerm(std::string_view utf8)
{
    return nameOf(trimmedName(utf8));
}

std::vector<std::string> PageTerms::nameTerms(std::string_view utf8)
{
    const std::string_view whole = trimmedName(utf8);
    std::vector<std::string> out;
    if (std::string name = nameOf(whole); !name.empty())
        out.push_back(std::move(name));
    else
        return out;
    std::vector<size_t> slashes;
    for (size_t i = 0; i < whole.size() && slashes.size() < kMaxPathParts; ++i) {
        if (whole[i] == '/')
            slashes.push_back(i);
    }
    if (slashes.empty())
        return out;
    // Part boundaries: the start, each slash, the end.
    std::vector<size_t> bounds{0};
    for (size_t s : slashes)
        bounds.push_back(s);
    bounds.push_back(whole.size());
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        for (size_t j = i + 1; j < bounds.size(); ++j) {
            if (i == 0 && j + 1 == bounds.size())
                continue; // the whole name
            const size_t from = i == 0 ? 0 : bounds[i] + 1;
            if (std::string name = nameOf(trimmedName(whole.substr(from, bounds[j] - from))); !name.empty())
                out.push_back(std::move(name));
        }
    }
    return out;
}

} // namespace tavenor::search
